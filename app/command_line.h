#pragma once
// veltrano-cli: the calculation without the window, for scripts and other
// tools.
//
//   veltrano-cli [--data FILE] [--output FILE] [NAME=TEXT ...]
//
// Exit status: 0 converged; 2 usage error; 3 invalid input data; 4 the report
// cannot be opened; 5 no convergence; 6 any other calculation error; 7 the
// data file cannot be read or is not a correct data file.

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
};

struct CommandLineEnvironment {
  char decimalSeparator = '.';
  // Progress is drawn on the error stream only when it is a terminal.
  bool errorIsTerminal = false;
};

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineEnvironment& environment);

// The first character of the user's decimal symbol (LC_NUMERIC), "." when
// there is none.
char UserDecimalSeparator();

}  // namespace veltrano
