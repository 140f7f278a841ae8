#include "solver/inlet_iteration.h"

#include <cmath>

#include "model/arithmetic.h"
#include "report/number_format.h"
#include "solver/march.h"

namespace veltrano {

std::string LoopCaption(int loopCount) { return "LOOP : " + FormatInteger(loopCount); }

namespace {

void ComputeResults(const ParameterSet& params, SolverState& state) {
  const int exit = state.StepCount;
  const Real R = params.WireRadius;
  state.FinalFlowRate = state.FlowRate[exit];
  state.CoatingThickness =
      static_cast<double>(std::sqrt(R * R + state.FinalFlowRate / (kPi * params.WireSpeed)) - R);
  state.WireTension = 0;
  for (int k = exit; k >= 1; --k) {
    state.WireTension = static_cast<double>(static_cast<Real>(state.WireTension) -
                                            ((2.0L * kPi * R) * state.StressField[k][0]) * 0.005L);
  }
  state.WireTension = static_cast<double>(static_cast<Real>(state.WireTension) / 10000.0L);
  CheckArithmeticFaults("the results (flow rate, coating thickness, wire tension)");
}

}  // namespace

void SolveInletPressure(const ParameterSet& params, SolverState& state, CalculationView& view) {
  const int exit = state.StepCount;
  const Real inletPressure = params.InletPressure;
  BracketedSecantSearch& search = state.Inlet;
  search.Reset();
  state.LoopCount = 0;
  state.RunConverged = true;
  int secantCount = 0;
  state.ExitGradientStep = state.FirstExitGradientStep;

  for (;;) {
    if (secantCount > 2) {
      search.Reset();
      secantCount = 0;
    }
    ++state.LoopCount;
    {
      ForeignCallGuard guard;
      view.ShowLoopCaption(LoopCaption(state.LoopCount));
    }
    if (state.LoopCount == 100) {
      state.PressureTolerance = static_cast<double>(3.0L * state.PressureTolerance);
    } else if (state.LoopCount == 200) {
      state.PressureTolerance = static_cast<double>(3.0L * state.PressureTolerance);
    } else if (state.LoopCount >= kPassLimit) {
      {
        ForeignCallGuard guard;
        view.ShowMessage(kNotConvergedMessage);
      }
      state.RunConverged = false;
      return;
    }

    MarchUpstream(params, state, view);

    state.PressureResidual = static_cast<double>(static_cast<Real>(state.Pressure[0]) - inletPressure);
    CheckArithmeticFaults("the inlet-pressure iteration");
    if (std::fabs(static_cast<Real>(state.PressureResidual)) <= state.PressureTolerance) break;
    // Pin lies between the pressures one step either side of the inlet.
    if ((state.Pressure[1] - inletPressure) * (state.Pressure[-1] - inletPressure) <= 0) break;

    if (search.Update(state.PressureGradient[exit], state.PressureResidual, state.ExitGradientStep,
                      -state.ExitGradientStep)) {
      state.ExitGradientStep = state.LaterExitGradientStep;
      ++secantCount;
    }
    CheckArithmeticFaults("the inlet-pressure iteration");
  }
  ComputeResults(params, state);
}

}  // namespace veltrano
