#include "cli/cli_support.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <tuple>

#include "command/materials.h"
#include "command/terminal_text.h"
#include "model/arithmetic.h"
#include "model/case_inputs.h"
#include "model/errors.h"
#include "model/input_rules.h"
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
    // "--output: 1 required FILE missing": an option without its value, or
    // one given twice.
    const std::string what = error.what();
    const std::string option = what.substr(0, what.find(':'));
    const CLI::Option* defined = option.rfind("--", 0) == 0 ? app.get_option_no_throw(option) : nullptr;
    if (defined != nullptr) {
      const auto given = std::count_if(args.begin(), args.end(), [&option](const std::string& arg) {
        return arg == option || arg.rfind(option + "=", 0) == 0;
      });
      if (given > 1) return usage(option + " is given more than once");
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

void AddMeltOptions(CLI::App& app, MeltChoice& choice) {
  app.add_option("--melt", choice.source,
                 "the melt: a description file, or a material of the library (veltrano-cli materials); "
                 "its law replaces the melt constants eta0, gamma0, gammacr and n")
      ->type_name("FILE|NAME");
  app.add_option("--melt-temperature", choice.temperature,
                 "the melt temperature in degC (default: the melt's reference temperature)")
      ->type_name("T");
  app.add_option("--die-temperature", choice.dieTemperature,
                 "the thermal method's die wall: held at T degC, or adiabatic (default: the melt temperature)")
      ->type_name("T|adiabatic");
  app.add_option("--wire-temperature", choice.wireTemperature,
                 "the thermal method's wire: held at T degC, or adiabatic (default: the melt temperature)")
      ->type_name("T|adiabatic");
}

std::optional<CommandOutcome> ResolveMelt(MeltChoice& choice, const Assignments& assignments, Method method,
                                          std::shared_ptr<const MeltDescription>& melt, std::ostream& err) {
  const auto usage = [&err](const std::string& problem) {
    err << "veltrano-cli: " << problem << "\nRun veltrano-cli --help for the options and inputs.\n";
    return CommandOutcome::UsageError;
  };
  melt.reset();
  if (!choice.source.empty()) {
    for (const auto& [row, text] : assignments) {
      if (row >= kEditableParameterCount) {
        return usage("--melt gives the melt's law: the melt constant " + std::string(kParameters[row].name) +
                     " cannot be set with it");
      }
    }
    try {
      std::error_code ignored;
      if (std::filesystem::is_regular_file(choice.source, ignored)) {
        melt = std::make_shared<const MeltDescription>(ReadMeltFile(choice.source));
      } else if (std::optional<Material> material = FindMaterial(choice.source)) {
        melt = std::make_shared<const MeltDescription>(std::move(material->melt));
      } else {
        return usage("--melt: \"" + EscapeControlCharacters(choice.source) +
                     "\" is neither a file nor a material of the library (veltrano-cli materials lists it)");
      }
    } catch (const MeltDescriptionError& error) {
      err << EscapeControlCharacters(error.what()) << '\n';
      return CommandOutcome::InvalidInput;
    }
  }
  for (const auto& [option, text, boundary] :
       {std::tuple{"--die-temperature", &choice.dieTemperature, &choice.die},
        std::tuple{"--wire-temperature", &choice.wireTemperature, &choice.wire}}) {
    boundary->reset();
    if (!*text) continue;
    *boundary = ParseBoundaryTemperature(**text);
    if (!*boundary) {
      return usage(std::string(option) + " takes a temperature in degC or \"adiabatic\", not \"" +
                   EscapeControlCharacters(**text) + "\"");
    }
  }
  CaseInputs inputs({}, melt, choice.temperature);
  inputs.dieTemperature = choice.die;
  inputs.wireTemperature = choice.wire;
  if (const std::optional<std::string> problem = MethodProblem(method, inputs)) return usage(*problem);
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
