#pragma once
// How a command ends, and the one table that maps each ending to the
// program's exit status and its meaning (for --help and the manual).

#include <span>
#include <string>
#include <string_view>

namespace veltrano {

enum class CommandOutcome {
  Done,              // converged, or help, version or a count shown
  UsageError,        // the command line is not one the program takes
  InvalidInput,      // an input is not a number, or no die can have it
  OutputNotWritten,  // the report, a JSON or CSV file cannot be written
  NotConverged,      // no convergence, or no solution in a target's range
  CalculationError,  // any other calculation error, or standard output not written
  DataFileError,     // the data file cannot be read or is not a correct data file
  Interrupted,       // Ctrl+C
};

struct ExitStatusInfo {
  CommandOutcome outcome;
  int status;
  std::string_view meaning;  // for --help
};

std::span<const ExitStatusInfo> ExitStatuses();

constexpr int ExitStatusOf(CommandOutcome outcome);

// "Exit status: 0 converged, 2 usage error, ...", wrapped for --help.
std::string ExitStatusHelp();

// The table itself, so that the statuses are constants the tests can name.
inline constexpr ExitStatusInfo kExitStatuses[] = {
    {CommandOutcome::Done, 0, "converged"},
    {CommandOutcome::UsageError, 2, "usage error"},
    {CommandOutcome::InvalidInput, 3, "invalid input data"},
    {CommandOutcome::OutputNotWritten, 4, "a report, JSON or CSV file cannot be written"},
    {CommandOutcome::NotConverged, 5, "no convergence (or no solution in a target's range)"},
    {CommandOutcome::CalculationError, 6, "calculation error"},
    {CommandOutcome::DataFileError, 7, "bad data file"},
    {CommandOutcome::Interrupted, 130, "interrupted"},
};

constexpr int ExitStatusOf(CommandOutcome outcome) {
  for (const ExitStatusInfo& info : kExitStatuses) {
    if (info.outcome == outcome) return info.status;
  }
  return kExitStatuses[5].status;
}

inline constexpr int kExitConverged = ExitStatusOf(CommandOutcome::Done);
inline constexpr int kExitUsage = ExitStatusOf(CommandOutcome::UsageError);
inline constexpr int kExitInvalidInput = ExitStatusOf(CommandOutcome::InvalidInput);
inline constexpr int kExitReportNotOpened = ExitStatusOf(CommandOutcome::OutputNotWritten);
inline constexpr int kExitNotConverged = ExitStatusOf(CommandOutcome::NotConverged);
inline constexpr int kExitCalculationError = ExitStatusOf(CommandOutcome::CalculationError);
inline constexpr int kExitDataFile = ExitStatusOf(CommandOutcome::DataFileError);
inline constexpr int kExitInterrupted = ExitStatusOf(CommandOutcome::Interrupted);

}  // namespace veltrano
