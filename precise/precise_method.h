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

inline constexpr double kDefaultPreciseTolerance = 1e-10;

// Solves the context's inputs. Invalid inputs, a case with no flow rate in
// the admissible range (a coating of positive thickness) and searches that
// reach their caps leave as CalculationError naming the cause;
// cancellation as CalculationCancelled. The result is always converged.
CalculationResult SolvePrecise(CalculationContext& context, CalculationView& view);

}  // namespace veltrano
