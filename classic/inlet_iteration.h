#pragma once
// The outer iteration: moves the exit pressure gradient between passes of the
// march until the computed inlet pressure meets the given one, then derives
// the flow rate, coating thickness and wire tension.

#include "classic/classic_context.h"
#include "classic/solver_state.h"
#include "model/calculation_view.h"

namespace veltrano {

inline constexpr int kPassLimit = 300;  // the pass that would begin and is not run

// Sets state.RunConverged, and the three results when it is true.
void SolveInletPressure(ClassicContext& context, SolverState& state, CalculationView& view);

}  // namespace veltrano
