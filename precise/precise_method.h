#pragma once
// The precise method: the die's flow solved to a relative tolerance with no
// fixed grid. Each cross-section is solved exactly for its two stress
// constants at the current flow rate; the axial integrals are Gauss-Kronrod
// sums refined until their error estimate meets the tolerance; the flow
// rate is the root of inlet pressure minus Pin.

#include "model/calculation_context.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"

namespace veltrano {

// Solves the context's inputs to the context's relative tolerance t. The
// tolerance bounds the relative error of the flow rate (and with it of the
// coating thickness and the inlet pressure's balance) and the error of the
// wire tension relative to the integral of |wire stress| along the die;
// each cross-section is solved to about 1e-12 whatever t is, and the flow
// field is sampled from the converged solution. The result has no station
// table: AddStationTable samples it from the field when it is wanted.
// A case with no flow rate in the admissible range (a coating of positive
// thickness) is a result that did not converge, with the reason. Invalid
// inputs and searches that reach their caps leave as CalculationError
// naming the cause; cancellation as CalculationCancelled.
CalculationResult SolvePrecise(CalculationContext& context, CalculationView& view);

}  // namespace veltrano
