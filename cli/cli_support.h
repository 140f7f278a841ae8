#pragma once
// Pieces the command line's commands share: the method options, NAME=TEXT
// assignments, the invalid-input line, and writing a document to a file or
// to standard output.

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/parameters.h"

namespace CLI {
class App;
}

namespace veltrano {

// --method (classic or precise) and --tolerance.
void AddMethodOptions(CLI::App& app, std::string& methodName, double& tolerance, const char* methodHelp);

// The rows and texts of NAME=TEXT arguments, in order; on a malformed one,
// the usage problem to report (its name escaped for the terminal).
using Assignments = std::vector<std::pair<int, std::string>>;
std::optional<std::string> ParseAssignments(const std::vector<std::string>& args, Assignments& assignments);

// The line after "Invalid input data!" that names the input and its text.
std::string InvalidInputLine(int row, const std::string& text, char decimalSeparator);

// Writes `text` to standard output for "-", else to the file (whole or not
// at all). False after reporting a file that cannot be written.
bool WriteDocument(const std::string& file, const std::string& text, std::ostream& out, std::ostream& err);

// Flushes standard output: `status`, or exit 6 after reporting that it could
// not be written.
int FinishOutput(std::ostream& out, std::ostream& err, int status);

}  // namespace veltrano
