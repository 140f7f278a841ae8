#pragma once
// veltrano-cli: the calculation without the window, for scripts and other
// tools.
//
//   veltrano-cli [--data FILE] [--output FILE] [--no-report] [--json FILE]
//                [--csv FILE] [--method classic|precise] [--tolerance T]
//                [NAME=TEXT ...]
//
// Exit status: 0 converged; 2 usage error; 3 invalid input data; 4 the report
// (or a JSON or CSV file) cannot be written; 5 no convergence; 6 any other
// calculation error; 7 the data file cannot be read or is not a correct
// data file.

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

namespace veltrano {

enum ExitStatus {
  kExitConverged = 0,
  kExitUsage = 2,
  kExitInvalidInput = 3,
  kExitReportNotOpened = 4,
  kExitNotConverged = 5,
  kExitCalculationError = 6,
  kExitDataFile = 7,
  kExitInterrupted = 130,
};

struct CommandLineEnvironment {
  char decimalSeparator = '.';
  // Progress is drawn on the error stream only when it is a terminal.
  bool errorIsTerminal = false;
  // Set (by a signal handler) to stop the calculation.
  const std::atomic<bool>* cancel = nullptr;
};

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineEnvironment& environment);

}  // namespace veltrano
