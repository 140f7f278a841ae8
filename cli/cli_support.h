#pragma once
// Pieces the command line's commands share: parsing with the usage errors,
// the method options, NAME=TEXT assignments, the invalid-input line, and
// flushing standard output.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calculation/solve.h"
#include "cli/exit_status.h"
#include "model/melt.h"
#include "model/parameters.h"

namespace CLI {
class App;
}

namespace veltrano {

// Parses `args`; nothing when the command is to go on, else how it ended
// (help or version shown, or a usage error reported by `usage`).
std::optional<CommandOutcome> ParseArguments(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                                             const std::function<CommandOutcome(const std::string&)>& usage);

// --method and --tolerance as given.
struct MethodChoice {
  std::string name;
  std::optional<double> tolerance;
};
void AddMethodOptions(CLI::App& app, MethodChoice& choice, const char* methodHelp);
// Sets the method and tolerance of `options`; the usage problem when the
// tolerance is not one the method takes (by the methods' own rules).
std::optional<std::string> ApplyMethodChoice(const MethodChoice& choice, SolveOptions& options);

// The rows and texts of NAME=TEXT arguments, in order; on a malformed one,
// the usage problem to report (its name escaped for the terminal).
using Assignments = std::vector<std::pair<int, std::string>>;
std::optional<std::string> ParseAssignments(const std::vector<std::string>& args, Assignments& assignments);

// --melt and --melt-temperature as given.
struct MeltChoice {
  std::string source;  // a description file, or a library material's name
  std::optional<double> temperature;
  // The thermal method's walls: a temperature in degC or "adiabatic".
  std::optional<std::string> dieTemperature, wireTemperature;
  // As read by ResolveMelt.
  std::optional<BoundaryTemperature> die, wire;
};
void AddMeltOptions(CLI::App& app, MeltChoice& choice);

// The melt and temperature of a case. A melt replaces the four melt
// constants, so that assigning one of them with --melt is a usage error,
// as is a source that is neither a file nor a library material; the
// classic method refuses a melt it does not know (usage error too). A
// description that breaks a rule is invalid input. Nothing when the
// choice holds; else how the command ends, with its message on `err`.
std::optional<CommandOutcome> ResolveMelt(MeltChoice& choice, const Assignments& assignments, Method method,
                                          std::shared_ptr<const MeltDescription>& melt, std::ostream& err);

// The line after "Invalid input data!" that names the input and its text.
std::string InvalidInputLine(int row, const std::string& text, char decimalSeparator);

// Flushes standard output: `outcome`, or a calculation error after
// reporting that it could not be written.
CommandOutcome FinishOutput(std::ostream& out, std::ostream& err, CommandOutcome outcome);

}  // namespace veltrano
