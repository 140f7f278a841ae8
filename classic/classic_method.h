#pragma once
// The classic method as one call: grid, exit start-up and inlet iteration
// from cleared arrays, its outcome as a result value.

#include "classic/classic_context.h"
#include "classic/solver_state.h"
#include "model/calculation_context.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"

namespace veltrano {

inline constexpr const char* kNotConvergedMessage = "Sorry, this case does not converge!";

// Runs the classic method on the context's inputs. A case that does not
// converge is a result with converged false; errors (arithmetic faults,
// capped searches, a die too long, cancellation) leave as CalculationError.
CalculationResult SolveClassic(CalculationContext& calculation, CalculationView& view);

// The stages from cleared arrays: grid, exit start-up, inlet iteration.
void RunClassicStages(ClassicContext& context, SolverState& state, CalculationView& view);

// The result value of a finished run of the stages.
CalculationResult ClassicResult(const ClassicContext& context, const SolverState& state);

}  // namespace veltrano
