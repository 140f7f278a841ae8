#pragma once
// veltrano-cli: the calculation without the window, for scripts and other
// tools.
//
//   veltrano-cli [--data FILE] [--output FILE] [--no-report] [--json FILE]
//                [--csv FILE] [--method classic|precise] [--tolerance T]
//                [NAME=TEXT ...]
//
// The exit statuses are those of cli/exit_status.h.

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace veltrano {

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
