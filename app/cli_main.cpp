// Headless driver: calculates the default inputs and prints the results.
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/parameters.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/viscosity.h"
#include "solver/exit_section.h"
#include "solver/grid.h"
#include "solver/inlet_iteration.h"

namespace {

class StderrView : public veltrano::CalculationView {
 public:
  void ShowLoopCaption(const std::string&) override {}
  void SetProgressPosition(int) override {}
  void StepProgress() override {}
  void ShowMessage(const std::string& message) override { std::cerr << message << '\n'; }
};

}  // namespace

int main() {
  using namespace veltrano;
  StderrView view;
  ParameterSet params;
  auto state = std::make_unique<SolverState>();
  ClearSolverState(*state);
  if (!ReadParameters(FixedParameterTexts(DefaultParameterTexts()), '.', params, view)) return 3;
  try {
    ClearArithmeticFaults();
    BuildGrid(params, *state);
    StartExitSection(params, *state);
    SolveInletPressure(params, *state, view);
  } catch (const CalculationError& error) {
    std::cerr << error.what() << '\n';
    return 6;
  }
  if (!state->RunConverged) return 5;
  std::printf("StepCount %d\nLoopCount %d\nFlowRate %.17g\nCoatingThickness %.17g\nWireTension %.17g\nViscosityAt calls %llu\n",
              state->StepCount, state->LoopCount, state->FinalFlowRate, state->CoatingThickness, state->WireTension,
              static_cast<unsigned long long>(ViscosityCallCount()));
  return 0;
}
