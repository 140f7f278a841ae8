#include "command/calculation_command.h"

#include "calculation/station_table.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/number_format.h"
#include "report/report_file.h"

namespace veltrano {

std::string LoopCaption(int pass) { return "LOOP : " + FormatInteger(pass); }

std::string CompletionText(int loopCount) { return "[ Converged at LOOP " + FormatInteger(loopCount) + " ]"; }

std::string CompletionText(const CalculationResult& result) {
  if (result.method == Method::Classic) return CompletionText(result.passes);
  std::string name(MethodName(result.method));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "[ " + name + " method converged ]";
}

std::string WarningLine(const ResultWarning& warning) { return "Warning: " + warning.message; }

namespace {

// Shows a message with the calculation's floating-point flags kept intact.
void Show(CalculationHost& host, const std::string& message) {
  ForeignCallGuard guard;
  host.ShowMessage(message);
}

}  // namespace

CalculationOutcome RunCalculation(CalculationSession& session, const CalculationRequest& request,
                                  CalculationHost& host) {
  const char decimalSeparator = request.decimalSeparator;
  session.ResultFileName = request.reportName;
  session.Result.reset();
  session.RuleBroken = false;

  session.InvalidRow = ReadParameters(request.inputTexts, decimalSeparator, session.Parameters);
  session.InputsOk = !session.InvalidRow.has_value();
  if (!session.InputsOk) {
    Show(host, std::string(kInvalidInputMessage));
    return CalculationOutcome::InvalidInput;
  }
  // Inputs that break a rule (a die no one can build, a melt constant that
  // is not positive) are turned away before the report is touched.
  CaseInputs inputs(session.Parameters, request.melt, request.meltTemperature);
  inputs.dieTemperature = request.dieTemperature;
  inputs.wireTemperature = request.wireTemperature;
  std::optional<InputProblem> problem = CaseProblem(inputs);
  if (!problem && request.solve.method == Method::Thermal) problem = ThermalInputProblem(inputs);
  if (problem) {
    session.InputsOk = false;
    session.InvalidRow = problem->row;
    session.RuleBroken = true;
    Show(host, problem->message);
    return CalculationOutcome::InvalidInput;
  }

  // The name is held from the input section to the results, so that no
  // other calculation can mix its report into this one.
  std::unique_ptr<ReportFile> report;
  if (request.writeReport) {
    report = ReportFile::Claim(session.ResultFileName);
    session.EchoOk = report != nullptr;
    if (!session.EchoOk) {
      Show(host, kFileCannotOpenMessage);
      return CalculationOutcome::ReportNotCreated;
    }
    report->WriteInputEcho(EchoedParameters(inputs), decimalSeparator);
  } else {
    session.EchoOk = true;
  }

  session.Result = Solve(inputs, host, request.solve);
  const CalculationResult& result = *session.Result;
  if (!result.converged) {
    // The classic method's "Sorry, this case does not converge!", or why the
    // precise method found no solution.
    Show(host, result.failure);
    return CalculationOutcome::NotConverged;
  }
  if (request.stationTable) AddStationTable(*session.Result, host, request.solve);

  const bool resultsWritten = !report || report->WriteResults(result, decimalSeparator);
  report.reset();
  if (!resultsWritten) Show(host, kResultFileCannotOpenMessage);
  {
    ForeignCallGuard guard;
    host.ShowCompletion(result);
    host.RefreshFileList();
  }
  return resultsWritten ? CalculationOutcome::Completed : CalculationOutcome::ResultsNotWritten;
}

}  // namespace veltrano
