#include "classic/classic_method.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "classic/exit_section.h"
#include "classic/grid.h"
#include "classic/inlet_iteration.h"
#include "model/arithmetic.h"

namespace veltrano {

namespace {

// The peak pressure and the largest shear from the stations of the accepted
// pass, read as the march left them: the classic numbers are those of its
// own 0.005 cm grid and 21 nodes.
void AddFlowExtremes(const SolverState& state, int lastStation, CalculationResult& result) {
  result.peakPressure = state.Pressure[0];
  result.maxShearRate = state.PeakShearRate[0];
  result.maxWallShearStress = -1;
  for (int k = 0; k <= lastStation; ++k) {
    result.peakPressure = std::max(result.peakPressure, state.Pressure[k]);
    result.maxShearRate = std::max(result.maxShearRate, state.PeakShearRate[k]);
    const double wallStress = std::fabs(state.StressField[k][kNodeCount - 1]);
    // The first station of the largest, as the report's table is read.
    if (wallStress > result.maxWallShearStress) {
      result.maxWallShearStress = wallStress;
      result.maxWallShearStressZ = state.AxialPosition[k];
    }
  }
  result.exitWallShearStress = std::fabs(state.StressField[lastStation][kNodeCount - 1]);
}

}  // namespace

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
  AddFlowExtremes(state, lastStation, result);
  return result;
}

}  // namespace veltrano
