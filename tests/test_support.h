#pragma once
// Shared pieces of the tests: a view that records what a calculation shows,
// and the engine run on a parameter set.

#include <memory>
#include <string>
#include <vector>

#include "model/parameters.h"
#include "model/arithmetic.h"
#include "model/calculation_view.h"
#include "solver/exit_section.h"
#include "solver/grid.h"
#include "solver/inlet_iteration.h"
#include "solver/solver_state.h"

namespace veltrano::testing {

class RecordingView : public CalculationView {
 public:
  void ShowLoopCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetProgressPosition(int position) override {
    bar.Set(position);
    ++positionSets;
  }
  void StepProgress() override {
    bar.Step();
    ++steps;
  }
  void ShowMessage(const std::string& message) override { messages.push_back(message); }

  std::vector<std::string> captions;
  std::vector<std::string> messages;
  ProgressBarModel bar;
  int positionSets = 0;
  int steps = 0;
};

inline ParameterSet DefaultParameters() {
  ParameterSet p;
  p.WireRadius = 0.05;
  p.DieRadius1 = 0.3;
  p.DieRadius2 = 0.15;
  p.DieRadius3 = 0.15;
  p.DieLength1 = 1.5;
  p.DieLength2 = 0.5;
  p.WireSpeed = 2000;
  p.InletPressure = 100000;
  p.Eta0 = 100;
  p.Gamma0 = 10;
  p.GammaCr = 10;
  p.PowerIndex = 0.5;
  return p;
}

// The solver stages of one calculation, from a cleared state.
inline std::unique_ptr<SolverState> SolveCase(const ParameterSet& params, CalculationView& view) {
  auto state = std::make_unique<SolverState>();
  ClearSolverState(*state);
  ClearArithmeticFaults();
  BuildGrid(params, *state);
  StartExitSection(params, *state);
  SolveInletPressure(params, *state, view);
  return state;
}

}  // namespace veltrano::testing
