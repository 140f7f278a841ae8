#include "app/calculation_command.h"

#include "model/arithmetic.h"
#include "report/number_format.h"
#include "report/report_file.h"
#include "solver/exit_section.h"
#include "solver/grid.h"
#include "solver/inlet_iteration.h"

namespace veltrano {

std::string CompletionText(int loopCount) { return "[ Converged at LOOP " + FormatInteger(loopCount) + " ]"; }

CalculationOutcome RunCalculation(CalculationSession& session, const ParameterTextSource& inputTexts,
                                  const std::string& resultFileName, char decimalSeparator, CalculationHost& host) {
  SolverState& state = *session.State;
  // Cleared before any input is looked at, so even a run that stops at the
  // inputs leaves no arrays of the previous run behind.
  ClearSolverState(state);
  session.ResultFileName = resultFileName;

  session.InputsOk = ReadParameters(inputTexts, decimalSeparator, session.Parameters, host);
  if (!session.InputsOk) return CalculationOutcome::InvalidInput;

  session.EchoOk = WriteInputEcho(session.ResultFileName, session.Parameters, decimalSeparator, host);
  if (!session.EchoOk) return CalculationOutcome::ReportNotCreated;

  // Faults raised before this point (by the toolkit, or while the inputs
  // were converted) are not the calculation's.
  ClearArithmeticFaults();
  BuildGrid(session.Parameters, state);
  StartExitSection(session.Parameters, state);
  SolveInletPressure(session.Parameters, state, host);
  if (!state.RunConverged) return CalculationOutcome::NotConverged;

  const bool resultsWritten = WriteResults(session.ResultFileName, state, decimalSeparator, host);
  host.ShowCompletion(state.LoopCount);
  host.RefreshFileList();
  return resultsWritten ? CalculationOutcome::Completed : CalculationOutcome::ResultsNotWritten;
}

}  // namespace veltrano
