#include "classic/inlet_iteration.h"

#include <cmath>

#include "classic/bracketed_secant_search.h"
#include "classic/grid.h"
#include "classic/march.h"
#include "model/arithmetic.h"

namespace veltrano {

namespace {

void ComputeResults(const ParameterSet& params, SolverState& state) {
  const int exit = state.StepCount;
  const Real R = params.WireRadius;
  state.FinalFlowRate = state.FlowRate[exit];
  state.CoatingThickness = Store(std::sqrt(R * R + state.FinalFlowRate / (kPi * params.WireSpeed)) - R);
  state.WireTension = 0;
  for (int k = exit; k >= 1; --k) {
    state.WireTension =
        Store(static_cast<Real>(state.WireTension) - ((2.0L * kPi * R) * state.StressField[k][0]) * kStationSpacing);
  }
  state.WireTension = Store(static_cast<Real>(state.WireTension) / 10000.0L);
  CheckArithmeticFaults("the results (flow rate, coating thickness, wire tension)");
}

}  // namespace

void SolveInletPressure(ClassicContext& context, SolverState& state, CalculationView& view) {
  const ParameterSet& params = context.Params();
  const int exit = state.StepCount;
  const Real inletPressure = params.InletPressure;
  BracketedSecantSearch search;  // its points: (exit dP/dz, pressure residual)
  state.LoopCount = 0;
  state.RunConverged = true;
  int secantCount = 0;
  double exitGradientStep = state.FirstExitGradientStep;

  for (;;) {
    // False position stalls when one remembered point stays put for many
    // steps; forgetting both after the third secant step restarts the
    // bracketing from the newest estimate.
    if (secantCount > 2) {
      search.Reset();
      secantCount = 0;
    }
    ++state.LoopCount;
    {
      ForeignCallGuard guard;
      view.ShowPass(state.LoopCount);
    }
    // A case that has not settled by pass 100 (and again by pass 200) is
    // judged by a looser inlet-pressure mismatch rather than given up.
    if (state.LoopCount == 100 || state.LoopCount == 200) {
      state.PressureTolerance = Store(3.0L * state.PressureTolerance);
    } else if (state.LoopCount >= kPassLimit) {
      state.RunConverged = false;
      return;
    }

    MarchUpstream(context, state, view);

    const double pressureResidual = Store(static_cast<Real>(state.Pressure[0]) - inletPressure);
    CheckArithmeticFaults("the inlet-pressure iteration");
    if (std::fabs(static_cast<Real>(pressureResidual)) <= state.PressureTolerance) break;
    // Pin lies between the pressures one step either side of the inlet.
    if ((state.Pressure[1] - inletPressure) * (state.Pressure[-1] - inletPressure) <= 0) break;

    if (search.Update(state.PressureGradient[exit], pressureResidual, exitGradientStep, -exitGradientStep)) {
      exitGradientStep = state.LaterExitGradientStep;
      ++secantCount;
    }
    CheckArithmeticFaults("the inlet-pressure iteration");
  }
  ComputeResults(params, state);
}

}  // namespace veltrano
