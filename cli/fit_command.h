#pragma once
// The command line's fit of a melt to rheometer data:
//   veltrano-cli fit --model MODEL [--shift KIND] [--reference-temperature T]
//                    [--gamma0 RATE] [--eta-inf] [--name TEXT] DATA.csv
//                    [--json FILE|-]
// It writes the fitted melt description, with its fit section, as JSON (to
// standard output by default) and a short summary: on standard error when
// the JSON goes to standard output, else on standard output. Its progress
// is drawn on standard error when that is a terminal; Ctrl+C stops it with
// nothing written.

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace veltrano {

// `args` without the command's own name.
CommandOutcome RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                             const CommandLineEnvironment& environment);

}  // namespace veltrano
