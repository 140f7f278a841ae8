#include "classic/solver_state.h"

namespace veltrano {

void ClearSolverState(SolverState& state) {
  for (StationValues* values : {&state.Pressure, &state.PressureGradient, &state.RadiusRatio, &state.AxialPosition,
                                &state.DieRadius, &state.StressConstant, &state.FlowRate, &state.PeakShearRate}) {
    values->Fill(0.0);
  }
  state.VelocityField.Fill(NodeArray{});
  state.StressField.Fill(NodeArray{});
}

}  // namespace veltrano
