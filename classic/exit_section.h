#pragma once
// Start-up at the die exit: the exit section for drag flow and for 5 % more,
// and from them every step size and the tolerance of the later searches.

#include "classic/classic_context.h"
#include "classic/solver_state.h"

namespace veltrano {

// Also starts the calculation's work limit.
void StartExitSection(ClassicContext& context, SolverState& state);

}  // namespace veltrano
