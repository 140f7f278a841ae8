#pragma once
// The one calculation command behind the window's OK button and the command
// line: the stages of a calculation in their fixed order, and the one place
// that shows their messages.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "calculation/solve.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"
#include "model/case_inputs.h"
#include "model/parameters.h"

namespace veltrano {

// What the command shows beyond the calculation's own view.
class CalculationHost : public CalculationView {
 public:
  // A modal message with one OK button; returns once it is closed.
  virtual void ShowMessage(const std::string& message) = 0;
  // The modal completion dialog; returns once it is closed.
  virtual void ShowCompletion(const CalculationResult& result) = 0;
  // The report is listed where the user looks for it.
  virtual void RefreshFileList() = 0;
};

// A host that shows nothing: for benchmarks, tests and batch runs.
class SilentHost : public CalculationHost {
 public:
  void ShowPass(int) override {}
  void SetProgressPosition(int) override {}
  void StepProgress() override {}
  void ShowMessage(const std::string&) override {}
  void ShowCompletion(const CalculationResult&) override {}
  void RefreshFileList() override {}
};

// What one run of the command leaves behind: the inputs as last converted,
// the report's name, the stages' flags and the result.
struct CalculationSession {
  ParameterSet Parameters;
  std::string ResultFileName;
  bool InputsOk = false;
  bool EchoOk = false;
  std::optional<int> InvalidRow;  // the first input not converted, or the one that breaks a rule (-1: the melt)
  bool RuleBroken = false;        // InvalidRow was converted but breaks a rule, whose message was shown
  std::optional<CalculationResult> Result;  // once the calculation has run
};

enum class CalculationOutcome {
  Completed,          // report complete, completion shown
  InvalidInput,       // "Invalid input data!", or the rule an input breaks, shown
  ReportNotCreated,   // "File can not open!" shown
  NotConverged,       // "Sorry, this case does not converge!" (or the precise method's reason) shown
  ResultsNotWritten,  // "Result file can not open!" shown, completion shown all the same
};

// One press of OK, or one run of the command line.
struct CalculationRequest {
  ParameterTexts inputTexts;
  std::string reportName = "Result.txt";
  bool writeReport = true;
  // The station table (AddStationTable): for the report, the JSON and CSV
  // documents and the profiles; without them only the results are needed.
  bool stationTable = true;
  char decimalSeparator = '.';
  // The melt and its temperature; none: the truncated power law of the
  // texts' four melt constants.
  std::shared_ptr<const MeltDescription> melt;
  std::optional<double> meltTemperature;
  // The thermal method's die wall and wire; none: the melt temperature.
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
  SolveOptions solve;
};

// Runs one calculation. Errors (arithmetic faults, capped searches, a die
// too long, report write errors, cancellation) leave as CalculationError
// exceptions; the caller shows them.
CalculationOutcome RunCalculation(CalculationSession& session, const CalculationRequest& request,
                                  CalculationHost& host);

// "LOOP : N", the pass counter's caption.
std::string LoopCaption(int pass);

// "[ Converged at LOOP N ]", the completion dialog's line.
std::string CompletionText(int loopCount);
// The completion line of a result: the line above for the classic method,
// "[ Precise method converged ]" for the precise one.
std::string CompletionText(const CalculationResult& result);

// A warning of a result as one line: "Warning: Melt fracture: ...".
std::string WarningLine(const ResultWarning& warning);

}  // namespace veltrano
