#pragma once
// One pass of the axial solution: the exit section at the current exit
// pressure gradient sets the flow rate, every station upstream is fitted to
// it, and the pressure is integrated from the exit back to the inlet.

#include "classic/classic_context.h"
#include "classic/solver_state.h"
#include "model/calculation_view.h"

namespace veltrano {

void MarchUpstream(ClassicContext& context, SolverState& state, CalculationView& view);

// Trials of the per-station gradient search before it gives up. Measured:
// at most 30 on the default die, about 530 on a short die at Pin = 1e6 Pa.
inline constexpr int kStationTrialCap = 50000;

}  // namespace veltrano
