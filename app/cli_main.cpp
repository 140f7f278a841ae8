// veltrano-cli: the headless program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  veltrano::CommandLineEnvironment environment;
  environment.decimalSeparator = veltrano::UserDecimalSeparator();
  environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
  return veltrano::RunCommandLine(args, std::cout, std::cerr, environment);
}
