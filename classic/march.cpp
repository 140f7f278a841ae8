#include "classic/march.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "classic/bracketed_secant_search.h"
#include "classic/grid.h"
#include "classic/searches.h"
#include "model/arithmetic.h"
#include "model/errors.h"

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

// The largest |value| of a section's nodes: kept per station for the
// result's largest shear rate, which the station table does not hold.
double LargestMagnitude(const NodeArray& values) {
  double largest = 0;
  for (double value : values) largest = std::max(largest, std::fabs(value));
  return largest;
}

// The station search's own values, kept from one station to the next.
struct MarchWork {
  SectionNodes section;          // the section solved at the station
  double exitFlowRate = 0;       // cm3/s
  BracketedSecantSearch search;  // its points: (dP/dz, flow residual)
};

void SolveStation(int k, ClassicContext& context, SolverState& state, MarchWork& work) {
  const ParameterSet& params = context.Params();
  const int exit = state.StepCount;
  const double R = params.WireRadius;
  const double U = params.WireSpeed;
  BracketedSecantSearch& search = work.search;
  search.Reset();
  int secantCount = 0;
  double gradientStep = state.FirstGradientStep;

  for (int trials = 1;; ++trials) {
    // As in the inlet iteration, a stalled false position restarts, here
    // after the sixth secant step: a station's flow residual is smoother.
    if (secantCount > 5) {
      search.Reset();
      secantCount = 0;
    }
    SolveStressConstant(R, U, state.RadiusRatio[k], state.PressureGradient[k], state.StressConstant[k], work.section,
                        state.StressConstantStep, context);
    state.StressConstant[k - 1] = state.StressConstant[k];
    state.FlowRate[k] = SectionFlowRate(work.section.NodeVelocity, R, state.RadiusRatio[k]);
    if (k == exit) {
      work.exitFlowRate = state.FlowRate[k];
      SearchUsage::Note(context.Usage().stationTrials, trials);
      return;
    }
    const double flowResidual = Store(static_cast<Real>(state.FlowRate[k]) - work.exitFlowRate);
    CheckArithmeticFaults("the upstream march");
    if (work.exitFlowRate == 0) {
      throw ArithmeticFault("Floating point division by zero in the upstream march: the exit flow rate is zero.");
    }
    if (std::fabs(static_cast<Real>(flowResidual) / work.exitFlowRate) <= 0.002L) {
      state.PressureGradient[k - 1] = state.PressureGradient[k];
      SearchUsage::Note(context.Usage().stationTrials, trials);
      return;
    }
    if (trials >= kStationTrialCap) {
      throw SearchLimitReached("The upstream march found no pressure gradient for station " + std::to_string(k) +
                               " (z = " + SixDigitText(state.AxialPosition[k]) + " cm) within " +
                               std::to_string(kStationTrialCap) + " trials.");
    }
    if (search.Update(state.PressureGradient[k], flowResidual, gradientStep, -gradientStep)) {
      gradientStep = state.LaterGradientStep;
      ++secantCount;
    }
  }
}

}  // namespace

void MarchUpstream(ClassicContext& context, SolverState& state, CalculationView& view) {
  const int exit = state.StepCount;
  MarchWork work;
  double runningPressure = 0;
  state.Pressure[exit] = 0;
  const int progressInterval = static_cast<int>(RoundHalfEven(static_cast<Real>(exit) / 100.0L));
  for (int k = exit; k >= -1; --k) {
    ShowProgress(k, exit, progressInterval, view);
    SolveStation(k, context, state, work);
    state.VelocityField[k] = work.section.NodeVelocity;
    state.StressField[k] = work.section.NodeStress;
    state.PeakShearRate[k] = LargestMagnitude(work.section.NodeShearRate);
  }
  for (int k = exit; k >= -1; --k) {
    runningPressure = Store(static_cast<Real>(runningPressure) - kStationSpacing * state.PressureGradient[k]);
    state.Pressure[k - 1] = runningPressure;
  }
  CheckArithmeticFaults("the pressure integration");
  ForeignCallGuard guard;
  view.SetProgressPosition(0);
}

}  // namespace veltrano
