#pragma once
// The command line's study commands:
//   veltrano-cli sweep --vary NAME=START:STOP:COUNT[:log] [--vary ...] ...
//   veltrano-cli target --coating-thickness D --vary NAME=LOW:HIGH ...

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace veltrano {

// `args` without the command's own name.
CommandOutcome RunSweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                               const CommandLineEnvironment& environment);
CommandOutcome RunTargetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                const CommandLineEnvironment& environment);

}  // namespace veltrano
