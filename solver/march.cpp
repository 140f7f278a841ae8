#include "solver/march.h"

#include <cmath>
#include <string>

#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/search_usage.h"
#include "model/searches.h"

namespace veltrano {

namespace {

// Moves the progress bar: reset at the exit, then one step every `interval`
// stations. Dies of up to 50 steps have an interval of 0 and leave the bar
// alone.
void ShowProgress(int k, int stepCount, int interval, CalculationView& view) {
  if (k == stepCount) {
    ForeignCallGuard guard;
    view.SetProgressPosition(0);
  } else if (interval != 0 && (stepCount - k) % interval == 0) {
    ForeignCallGuard guard;
    view.StepProgress();
  }
}

void SolveStation(int k, const ParameterSet& params, SolverState& state) {
  const int exit = state.StepCount;
  const double R = params.WireRadius;
  const double U = params.WireSpeed;
  BracketedSecantSearch& search = state.March;
  search.Reset();
  int secantCount = 0;
  state.GradientStep = state.FirstGradientStep;

  for (int trials = 1;; ++trials) {
    if (secantCount > 5) {
      search.Reset();
      secantCount = 0;
    }
    SolveStressConstant(R, U, state.RadiusRatio[k], state.PressureGradient[k], state.StressConstant[k], state.Work,
                        state.StressConstantStep, params);
    state.StressConstant[k - 1] = state.StressConstant[k];
    state.FlowRate[k] = SectionFlowRate(state.Work.NodeVelocity, R, state.RadiusRatio[k]);
    if (k == exit) {
      state.ExitFlowRate = state.FlowRate[k];
      NoteUsage(MaxSearchUsage().stationTrials, trials);
      return;
    }
    state.FlowResidual = static_cast<double>(static_cast<Real>(state.FlowRate[k]) - state.ExitFlowRate);
    CheckArithmeticFaults("the upstream march");
    if (state.ExitFlowRate == 0) {
      throw ArithmeticFault("Floating point division by zero in the upstream march: the exit flow rate is zero.");
    }
    if (std::fabs(static_cast<Real>(state.FlowResidual) / state.ExitFlowRate) <= 0.002L) {
      state.PressureGradient[k - 1] = state.PressureGradient[k];
      NoteUsage(MaxSearchUsage().stationTrials, trials);
      return;
    }
    if (trials >= kStationTrialCap) {
      throw SearchLimitReached("The upstream march found no pressure gradient for station " + std::to_string(k) +
                               " (z = " + ShortNumber(state.AxialPosition[k]) + " cm) within " +
                               std::to_string(kStationTrialCap) + " trials.");
    }
    if (search.Update(state.PressureGradient[k], state.FlowResidual, state.GradientStep, -state.GradientStep)) {
      state.GradientStep = state.LaterGradientStep;
      ++secantCount;
    }
  }
}

}  // namespace

void MarchUpstream(const ParameterSet& params, SolverState& state, CalculationView& view) {
  const int exit = state.StepCount;
  state.RunningPressure = 0;
  state.Pressure[exit] = 0;
  const int progressInterval = static_cast<int>(RoundHalfEven(static_cast<Real>(exit) / 100.0L));
  for (int k = exit; k >= -1; --k) {
    ShowProgress(k, exit, progressInterval, view);
    SolveStation(k, params, state);
    state.VelocityField[k] = state.Work.NodeVelocity;
    state.StressField[k] = state.Work.NodeStress;
  }
  for (int k = exit; k >= -1; --k) {
    state.RunningPressure =
        static_cast<double>(static_cast<Real>(state.RunningPressure) - 0.005L * state.PressureGradient[k]);
    state.Pressure[k - 1] = state.RunningPressure;
  }
  CheckArithmeticFaults("the pressure integration");
  ForeignCallGuard guard;
  view.SetProgressPosition(0);
}

}  // namespace veltrano
