// veltrano-cli: the headless program.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "command/decimal_symbol.h"

namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C stops the calculation cleanly at its next check, so the report is
  // left as after any failed calculation.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A file-size limit must end in a write error with a message, not a
  // silent death halfway through the report.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string> args(argv + 1, argv + argc);
  veltrano::CommandLineEnvironment environment;
  environment.decimalSeparator = veltrano::UserDecimalSeparator();
  environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
  environment.cancel = &interrupted;
  return veltrano::RunCommandLine(args, std::cout, std::cerr, environment);
}
