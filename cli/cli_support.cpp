#include "cli/cli_support.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/command_line.h"
#include "command/terminal_text.h"
#include "model/errors.h"
#include "report/text_file.h"

namespace veltrano {

void AddMethodOptions(CLI::App& app, std::string& methodName, double& tolerance, const char* methodHelp) {
  app.add_option("--method", methodName, methodHelp)->type_name("METHOD")->check(CLI::IsMember({"classic", "precise"}));
  app.add_option("--tolerance", tolerance, "relative tolerance of the precise method (default 1e-10)")
      ->type_name("T")
      ->check(CLI::Range(1e-14, 1e-2));
}

std::optional<std::string> ParseAssignments(const std::vector<std::string>& args, Assignments& assignments) {
  for (const std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) return "unknown argument \"" + EscapeControlCharacters(arg) + "\"";
    const int row = ParameterRow(arg.substr(0, equals));
    if (row < 0) return "unknown input name \"" + EscapeControlCharacters(arg.substr(0, equals)) + "\"";
    assignments.emplace_back(row, arg.substr(equals + 1));
  }
  return std::nullopt;
}

std::string InvalidInputLine(int row, const std::string& text, char decimalSeparator) {
  return "The input " + std::string(kParameters[row].name) + " = \"" + EscapeControlCharacters(text) +
         "\" is not a number (with \"" + decimalSeparator + "\" as the decimal symbol) within the range of a double.";
}

bool WriteDocument(const std::string& file, const std::string& text, std::ostream& out, std::ostream& err) {
  if (file == "-") {
    out << text;
    return true;
  }
  try {
    WriteTextFileAtomically(file, text);
    return true;
  } catch (const ReportWriteError& error) {
    err << EscapeControlCharacters(error.what()) << '\n';
    return false;
  }
}

int FinishOutput(std::ostream& out, std::ostream& err, int status) {
  out.flush();
  if (!out.fail()) return status;
  err << "veltrano-cli: error writing standard output\n";
  return kExitCalculationError;
}

}  // namespace veltrano
