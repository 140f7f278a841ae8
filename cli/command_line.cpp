#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <ostream>

#include "cli/cli_support.h"
#include "cli/study_commands.h"
#include "command/calculation_command.h"
#include "command/data_file.h"
#include "command/terminal_text.h"
#include "model/errors.h"
#include "report/report_text.h"
#include "report/result_data.h"

#ifndef VELTRANO_VERSION
#define VELTRANO_VERSION "unknown"
#endif

namespace veltrano {

namespace {

class CommandLineHost : public CalculationHost {
 public:
  CommandLineHost(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

  void ShowPass(int pass) override {
    caption_ = LoopCaption(pass);
    Draw();
  }
  void SetProgressPosition(int position) override {
    bar_.Set(position);
    Draw();
  }
  void StepProgress() override {
    bar_.Step();
    Draw();
  }
  void ShowMessage(const std::string& message) override {
    ClearLine();
    err_ << message << '\n' << std::flush;
  }
  void ShowCompletion(const CalculationResult&) override { ClearLine(); }
  void RefreshFileList() override {}

  void ClearLine() {
    if (!drawn_) return;
    err_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  void Draw() {
    if (!showProgress_) return;
    const int filled = bar_.position / ProgressBarModel::kStep;
    err_ << '\r' << caption_ << "  [" << std::string(filled, '#')
         << std::string(ProgressBarModel::kMax / ProgressBarModel::kStep - filled, ' ') << ']' << std::flush;
    drawn_ = true;
  }

  std::ostream& err_;
  bool showProgress_;
  bool drawn_ = false;
  std::string caption_;
  ProgressBarModel bar_;
};

// The inputs and exit statuses, below the options in --help.
std::string HelpFooter() {
  std::string text =
      "Studies: veltrano-cli sweep --help, veltrano-cli target --help.\n\n"
      "Inputs (NAME=TEXT; default, unit, meaning):\n";
  for (const ParameterInfo& info : kParameters) {
    std::string line = "  " + std::string(info.name);
    line.resize(11, ' ');
    line += std::string(info.defaultText);
    line.resize(22, ' ');
    line += std::string(info.unit);
    line.resize(30, ' ');
    text += line + std::string(info.description) + "\n";
  }
  text +=
      "Numbers use the decimal symbol of the locale. --data takes the first eight\n"
      "inputs from a data file of twelve \"label = value\" lines; NAME=TEXT\n"
      "assignments apply after it, in order.\n"
      "\n"
      "Exit status: 0 converged, 2 usage error, 3 invalid input data, 4 a report,\n"
      "JSON or CSV file cannot be written, 5 no convergence, 6 calculation error,\n"
      "7 bad data file, 130 interrupted.\n";
  return text;
}

struct Options {
  std::string dataFile;
  std::string outputFile = "Result.txt";
  std::string jsonFile;
  std::string csvFile;
  std::string methodName = "classic";
  double tolerance = 1e-10;
  bool noReport = false;
  std::vector<std::string> assignments;
};

void DefineOptions(CLI::App& app, Options& options) {
  app.set_version_flag("--version", std::string("veltrano-cli ") + VELTRANO_VERSION);
  app.add_option("--data", options.dataFile, "take the eight geometry and process inputs from a data file")
      ->type_name("FILE");
  app.add_option("--output", options.outputFile, "the text report (default Result.txt)")->type_name("FILE");
  app.add_flag("--no-report", options.noReport, "write no text report");
  app.add_option("--json", options.jsonFile, "write the result as JSON (- for standard output)")->type_name("FILE");
  app.add_option("--csv", options.csvFile, "write the station table as CSV (- for standard output)")->type_name("FILE");
  AddMethodOptions(app, options.methodName, options.tolerance, "classic (default, the report-exact method) or precise");
  app.add_option("assignments", options.assignments, "set one input text, e.g. Pin=2e5")->type_name("NAME=TEXT");
  app.footer(HelpFooter());
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "veltrano-cli: " << problem << "\nRun veltrano-cli --help for the options and inputs.\n";
  return kExitUsage;
}

// Flushes standard output and says whether everything written reached it.
bool OutputReached(std::ostream& out) {
  out.flush();
  return !out.fail();
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineEnvironment& environment) {
  if (!args.empty() && (args.front() == "sweep" || args.front() == "target")) {
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    return args.front() == "sweep" ? RunSweepCommand(rest, out, err, environment)
                                   : RunTargetCommand(rest, out, err, environment);
  }
  CLI::App app("Calculates a pressure-type wire-coating die and writes its report.", "veltrano-cli");
  Options options;
  DefineOptions(app, options);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return OutputReached(out) ? kExitConverged : kExitUsage;
  } catch (const CLI::CallForVersion&) {
    out << "veltrano-cli " << VELTRANO_VERSION << '\n';
    return OutputReached(out) ? kExitConverged : kExitUsage;
  } catch (const CLI::ExtrasError& error) {
    // The first argument that is neither an option nor NAME=TEXT.
    const std::vector<std::string> extras = app.remaining();
    return Usage(err, "unknown argument \"" + EscapeControlCharacters(extras.empty() ? "" : extras.front()) + "\"");
  } catch (const CLI::ArgumentMismatch& error) {
    // "--output: 1 required FILE missing": an option without its value.
    const std::string what = error.what();
    const std::string option = what.substr(0, what.find(':'));
    const CLI::Option* defined = option.rfind("--", 0) == 0 ? app.get_option_no_throw(option) : nullptr;
    if (defined != nullptr) {
      return Usage(err, option + (defined->get_type_name() == "FILE" ? " needs a file name" : " needs a value"));
    }
    return Usage(err, EscapeControlCharacters(what));
  } catch (const CLI::ParseError& error) {
    return Usage(err, EscapeControlCharacters(error.what()));
  }

  if (app.count("--data") > 0 && options.dataFile.empty()) return Usage(err, "--data needs a file name");
  if (app.count("--output") > 0 && options.outputFile.empty()) return Usage(err, "--output needs a file name");
  if (app.count("--json") > 0 && options.jsonFile.empty()) return Usage(err, "--json needs a file name");
  if (app.count("--csv") > 0 && options.csvFile.empty()) return Usage(err, "--csv needs a file name");
  if (options.jsonFile == "-" && options.csvFile == "-") {
    return Usage(err, "only one of --json and --csv can write to standard output");
  }
  Assignments assignments;
  if (const std::optional<std::string> problem = ParseAssignments(options.assignments, assignments)) {
    return Usage(err, *problem);
  }

  CalculationRequest request;
  request.inputTexts = DefaultParameterTexts(environment.decimalSeparator);
  request.reportName = options.outputFile;
  request.writeReport = !options.noReport;
  request.decimalSeparator = environment.decimalSeparator;
  request.solve.method = *MethodFromName(options.methodName);
  request.solve.tolerance = options.tolerance;
  request.solve.cancel = environment.cancel;

  if (!options.dataFile.empty()) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(options.dataFile, ignored);
    const std::string fullPath = absolute.empty() ? options.dataFile : absolute.string();
    const std::optional<DataLines> lines = ReadDataLines(fullPath);
    if (!lines) {
      err << kDataFileCannotOpenMessage << '\n';
      return kExitDataFile;
    }
    const std::optional<ParameterTexts> values = DataFileValues(*lines);
    if (!values) {
      err << EscapeControlCharacters(NotACorrectDataFileMessage(fullPath)) << '\n'
          << DataFileProblem(*lines).value_or("") << '\n';
      return kExitDataFile;
    }
    // As in the window: the fluid constants stay at their defaults.
    for (int row = 0; row < kEditableParameterCount; ++row) request.inputTexts[row] = (*values)[row];
  }
  for (const auto& [row, text] : assignments) request.inputTexts[row] = text;

  CalculationSession session;
  CommandLineHost host(err, environment.errorIsTerminal);
  CalculationOutcome outcome;
  try {
    outcome = RunCalculation(session, request, host);
  } catch (const CalculationCancelled&) {
    host.ClearLine();
    err << "veltrano-cli: interrupted\n";
    return kExitInterrupted;
  } catch (const std::exception& error) {
    host.ClearLine();
    err << error.what() << '\n';
    return kExitCalculationError;
  }
  switch (outcome) {
    case CalculationOutcome::InvalidInput: {
      const int row = *session.InvalidRow;
      // A broken rule has said which input it is.
      if (session.RuleBroken) return kExitInvalidInput;
      err << InvalidInputLine(row, request.inputTexts[row], environment.decimalSeparator) << '\n';
      return kExitInvalidInput;
    }
    case CalculationOutcome::ReportNotCreated:
      return kExitReportNotOpened;
    case CalculationOutcome::NotConverged:
    case CalculationOutcome::Completed:
    case CalculationOutcome::ResultsNotWritten:
      break;
  }

  const CalculationResult& result = *session.Result;
  bool dataWritten = true;
  const bool documentOnStandardOutput = options.jsonFile == "-" || options.csvFile == "-";
  for (const auto& [file, text] : {std::pair{options.jsonFile, options.jsonFile.empty() ? "" : ResultJson(result)},
                                   std::pair{options.csvFile, options.csvFile.empty() ? "" : ResultCsv(result)}}) {
    if (!file.empty()) dataWritten = WriteDocument(file, text, out, err) && dataWritten;
  }

  if (outcome == CalculationOutcome::NotConverged) return FinishOutput(out, err, kExitNotConverged);
  if (!documentOnStandardOutput) {
    out << CompletionText(result) << '\n';
    for (const std::string& line : ResultLines(result, environment.decimalSeparator)) out << line << '\n';
  }
  // The calculation converged, but the report or a data file lacks its results.
  return FinishOutput(
      out, err,
      outcome == CalculationOutcome::ResultsNotWritten || !dataWritten ? kExitReportNotOpened : kExitConverged);
}

}  // namespace veltrano
