#pragma once
// The one calculation command behind the window's OK button and the command
// line: the stages of a calculation in their fixed order.

#include <memory>
#include <string>

#include "app/parameters.h"
#include "solver/calculation_view.h"
#include "solver/solver_state.h"

namespace veltrano {

// The values that live as long as the program: the inputs as last converted,
// the solver state, the report's name and the stages' flags.
struct CalculationSession {
  ParameterSet Parameters;
  std::unique_ptr<SolverState> State = std::make_unique<SolverState>();
  std::string ResultFileName;
  bool InputsOk = false;
  bool EchoOk = false;
};

// What the command shows beyond the calculation's own view.
class CalculationHost : public CalculationView {
 public:
  // The modal completion dialog; returns once it is closed.
  virtual void ShowCompletion(int loopCount) = 0;
  // The report is listed where the user looks for it.
  virtual void RefreshFileList() = 0;
};

enum class CalculationOutcome {
  Completed,          // report complete, completion shown
  InvalidInput,       // "Invalid input data!" shown
  ReportNotCreated,   // "File can not open!" shown
  NotConverged,       // "Sorry, this case does not converge!" shown
  ResultsNotWritten,  // "Result file can not open!" shown, completion shown all the same
};

// Runs one calculation. Errors that no stage reports itself (arithmetic
// faults, capped searches, a die too long, report write errors) leave as
// CalculationError exceptions; the caller shows them.
CalculationOutcome RunCalculation(CalculationSession& session, const ParameterTextSource& inputTexts,
                                  const std::string& resultFileName, char decimalSeparator, CalculationHost& host);

// "[ Converged at LOOP N ]", the completion dialog's line.
std::string CompletionText(int loopCount);

}  // namespace veltrano
