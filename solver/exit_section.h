#pragma once
// Start-up at the die exit: the exit section for drag flow and for 5 % more,
// and from them every step size and the tolerance of the later searches.

#include "app/parameters.h"
#include "solver/solver_state.h"

namespace veltrano {

void StartExitSection(const ParameterSet& params, SolverState& state);

}  // namespace veltrano
