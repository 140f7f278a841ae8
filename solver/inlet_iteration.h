#pragma once
// The outer iteration: moves the exit pressure gradient between passes of the
// march until the computed inlet pressure meets the given one, then derives
// the flow rate, coating thickness and wire tension.

#include <string>

#include "app/parameters.h"
#include "solver/calculation_view.h"
#include "solver/solver_state.h"

namespace veltrano {

inline constexpr int kPassLimit = 300;  // the pass that would begin and is not run
inline constexpr const char* kNotConvergedMessage = "Sorry, this case does not converge!";

// The pass counter's caption.
std::string LoopCaption(int loopCount);

// Sets state.RunConverged; on giving up shows kNotConvergedMessage.
void SolveInletPressure(const ParameterSet& params, SolverState& state, CalculationView& view);

}  // namespace veltrano
