#include "classic/classic_method.h"

#include <algorithm>
#include <memory>

#include "classic/exit_section.h"
#include "classic/grid.h"
#include "classic/inlet_iteration.h"
#include "model/arithmetic.h"

namespace veltrano {

CalculationResult SolveClassic(CalculationContext& calculation, CalculationView& view) {
  ClassicContext context(calculation);
  // About 0.7 MB of station arrays: on the heap, so that calculations on
  // worker threads with small stacks are safe.
  auto state = std::make_unique<SolverState>();
  RunClassicStages(context, *state, view);
  return ClassicResult(context, *state);
}

void RunClassicStages(ClassicContext& context, SolverState& state, CalculationView& view) {
  ClearSolverState(state);
  // Faults raised before this point (by the toolkit, or while the inputs
  // were converted) are not the calculation's.
  ClearArithmeticFaults();
  BuildGrid(context.Params(), state);
  StartExitSection(context, state);
  SolveInletPressure(context, state, view);
}

CalculationResult ClassicResult(const ClassicContext& context, const SolverState& state) {
  CalculationResult result;
  result.inputs = context.Params();
  result.method = Method::Classic;
  result.converged = state.RunConverged;
  result.passes = state.LoopCount;
  result.viscosityEvaluations = context.ViscosityCalls();
  if (!state.RunConverged) {
    result.failure = kNotConvergedMessage;
    return result;
  }
  result.flowRate = state.FinalFlowRate;
  result.coatingThickness = state.CoatingThickness;
  result.wireTension = state.WireTension;
  result.inletPressure = state.Pressure[0];
  // The inlet's station is there even for a die of no length, whose report
  // still shows its row.
  const int lastStation = std::max(std::min(state.StepCount, kLastStation), 0);
  result.stations.reserve(static_cast<std::size_t>(lastStation) + 1);
  for (int k = 0; k <= lastStation; ++k) {
    Station station;
    station.z = state.AxialPosition[k];
    station.rd = state.DieRadius[k];
    station.p = state.Pressure[k];
    station.dpdz = state.PressureGradient[k];
    station.u = state.VelocityField[k];
    station.tauWire = state.StressField[k][0];
    station.tauWall = state.StressField[k][kNodeCount - 1];
    result.stations.push_back(station);
  }
  return result;
}

}  // namespace veltrano
