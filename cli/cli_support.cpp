#include "cli/cli_support.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#include "command/terminal_text.h"
#include "model/arithmetic.h"
#include "model/method.h"

#ifndef VELTRANO_VERSION
#define VELTRANO_VERSION "unknown"
#endif

namespace veltrano {

std::optional<CommandOutcome> ParseArguments(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                                             const std::function<CommandOutcome(const std::string&)>& usage) {
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    out.flush();
    return out.fail() ? CommandOutcome::UsageError : CommandOutcome::Done;
  } catch (const CLI::CallForVersion&) {
    out << "veltrano-cli " << VELTRANO_VERSION << '\n';
    out.flush();
    return out.fail() ? CommandOutcome::UsageError : CommandOutcome::Done;
  } catch (const CLI::ExtrasError&) {
    // The first argument that is neither an option nor NAME=TEXT.
    const std::vector<std::string> extras = app.remaining();
    return usage("unknown argument \"" + EscapeControlCharacters(extras.empty() ? "" : extras.front()) + "\"");
  } catch (const CLI::ArgumentMismatch& error) {
    // "--output: 1 required FILE missing": an option without its value.
    const std::string what = error.what();
    const std::string option = what.substr(0, what.find(':'));
    const CLI::Option* defined = option.rfind("--", 0) == 0 ? app.get_option_no_throw(option) : nullptr;
    if (defined != nullptr) {
      return usage(option + (defined->get_type_name() == "FILE" ? " needs a file name" : " needs a value"));
    }
    return usage(EscapeControlCharacters(what));
  } catch (const CLI::ParseError& error) {
    return usage(EscapeControlCharacters(error.what()));
  }
  return std::nullopt;
}

void AddMethodOptions(CLI::App& app, MethodChoice& choice, const char* methodHelp) {
  std::string methods;
  std::string toleranceHelp = "the relative tolerance";
  for (const MethodInfo& info : Methods()) {
    methods += methods.empty() ? "" : ", ";
    methods += info.name;
    if (info.tolerance) {
      toleranceHelp += " of the " + std::string(info.name) + " method (default " +
                       SixDigitText(info.tolerance->defaultValue) + ", from " + SixDigitText(info.tolerance->smallest) +
                       " to " + SixDigitText(info.tolerance->largest) + ")";
    }
  }
  app.add_option("--method", choice.name, methodHelp)->type_name("METHOD");
  app.add_option("--tolerance", choice.tolerance, toleranceHelp)->type_name("T");
}

std::optional<std::string> ApplyMethodChoice(const MethodChoice& choice, SolveOptions& options) {
  const std::optional<Method> method = MethodFromName(choice.name);
  if (!method) {
    std::string names;
    for (const MethodInfo& info : Methods()) names += (names.empty() ? "" : " or ") + std::string(info.name);
    return "--method takes " + names + ", not \"" + EscapeControlCharacters(choice.name) + "\"";
  }
  options.method = *method;
  options.tolerance = choice.tolerance;
  if (choice.tolerance) {
    if (const std::optional<std::string> problem = ToleranceProblem(*method, *choice.tolerance)) return *problem;
  }
  return std::nullopt;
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

CommandOutcome FinishOutput(std::ostream& out, std::ostream& err, CommandOutcome outcome) {
  out.flush();
  if (!out.fail()) return outcome;
  err << "veltrano-cli: error writing standard output\n";
  return CommandOutcome::CalculationError;
}

}  // namespace veltrano
