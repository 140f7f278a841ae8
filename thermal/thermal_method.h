#pragma once
// The thermal method: the die's lubrication flow with the viscosity varying
// across the gap and along the die through the melt's temperature shift,
// coupled with the energy equation of the melt (thermal/energy_march.h).
// The flow at the current temperature field (continuum/die_flow.h), the
// energy march on that flow, and again, until the flow rate and the field
// settle to the tolerance.

#include "continuum/die_flow.h"
#include "model/calculation_context.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"

namespace veltrano {

// The energy equation's grid: rings across the gap (graded toward the wire
// and the bore) and slabs along the die (shared among the tapers by their
// lengths). Its error in the temperatures falls as the square of the cell
// widths and slab lengths (docs/thermal.md).
struct ThermalGrid {
  int cells = 16;
  int slabs = 48;
  double grading = 0.8;  // GradedFaces' a
  // The flow's axial rule on each slab once the melt varies along the die:
  // short slabs need no more than the 7-point rule (the long one is for
  // tests that check it).
  continuum::AxialRule axialRule = continuum::AxialRule::Short;
};

// Solves the context's inputs to its relative tolerance t on the default
// grid, or the one given. t bounds the flow on the temperature field (as
// in the precise method) and the change of the flow rate and of the field
// (relative to its rise) between the last two coupling iterations. The
// melt needs its thermal properties and a melt temperature (the front ends
// check with ThermalInputProblem first). A case with no admissible flow rate
// is a result that did not converge; searches and a coupling that does not
// settle leave as CalculationError naming the cause.
CalculationResult SolveThermal(CalculationContext& context, CalculationView& view);
CalculationResult SolveThermal(CalculationContext& context, CalculationView& view, const ThermalGrid& grid);

}  // namespace veltrano
