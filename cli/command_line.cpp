#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <variant>

#include "cli/cli_support.h"
#include "cli/documents.h"
#include "cli/fit_command.h"
#include "cli/study_commands.h"
#include "command/calculation_command.h"
#include "command/data_file.h"
#include "command/materials.h"
#include "command/terminal_text.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/melt_json.h"
#include "report/report_text.h"
#include "report/result_data.h"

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
      "Studies: veltrano-cli sweep --help, veltrano-cli target --help. Fitting a melt to\n"
      "rheometer data: veltrano-cli fit --help. The materials library: veltrano-cli materials.\n\n"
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
      "The wire tension is positive when the melt holds the wire back, negative\n"
      "when it pulls the wire along; the report shows its magnitude.\n"
      "\n" +
      ExitStatusHelp();
  return text;
}

// What the command line says.
struct Options {
  std::string dataFile;
  std::string outputFile = "Result.txt";
  std::string jsonFile;
  std::string csvFile;
  MethodChoice method{"classic", std::nullopt};
  MeltChoice melt;
  bool noReport = false;
  std::vector<std::string> assignments;
};

void DefineOptions(CLI::App& app, Options& options) {
  app.set_version_flag("--version", "");
  app.add_option("--data", options.dataFile, "take the eight geometry and process inputs from a data file")
      ->type_name("FILE");
  app.add_option("--output", options.outputFile, "the text report (default Result.txt)")->type_name("FILE");
  app.add_flag("--no-report", options.noReport, "write no text report");
  app.add_option("--json", options.jsonFile, "write the result as JSON (- for standard output)")->type_name("FILE");
  app.add_option("--csv", options.csvFile, "write the station table as CSV (- for standard output)")->type_name("FILE");
  AddMethodOptions(app, options.method,
                   "classic (default, the report-exact method), precise, or thermal (with the heat in the melt)");
  AddMeltOptions(app, options.melt);
  app.add_option("assignments", options.assignments, "set one input text, e.g. Pin=2e5")->type_name("NAME=TEXT");
  app.footer(HelpFooter());
}

CommandOutcome Usage(std::ostream& err, const std::string& problem) {
  err << "veltrano-cli: " << problem << "\nRun veltrano-cli --help for the options and inputs.\n";
  return CommandOutcome::UsageError;
}

// Parsing: the options, or how the command ended (help or version shown, a
// usage error reported).
std::variant<Options, CommandOutcome> ParseOptions(const std::vector<std::string>& args, std::ostream& out,
                                                   std::ostream& err) {
  CLI::App app("Calculates a pressure-type wire-coating die and writes its report.", "veltrano-cli");
  Options options;
  DefineOptions(app, options);
  const auto usage = [&err](const std::string& problem) { return Usage(err, problem); };
  if (const std::optional<CommandOutcome> ended = ParseArguments(app, args, out, usage)) return *ended;
  for (const auto& [option, value] :
       {std::pair{"--data", &options.dataFile}, std::pair{"--output", &options.outputFile},
        std::pair{"--json", &options.jsonFile}, std::pair{"--csv", &options.csvFile},
        std::pair{"--melt", &options.melt.source}}) {
    if (app.count(option) > 0 && value->empty()) return Usage(err, std::string(option) + " needs a file name");
  }
  return options;
}

// The request: the input texts (the defaults, the data file's, then the
// assignments), the report and how to solve; or how the command ended.
std::variant<CalculationRequest, CommandOutcome> BuildRequest(Options& options,
                                                              const CommandLineEnvironment& environment,
                                                              std::ostream& err) {
  Assignments assignments;
  if (const std::optional<std::string> problem = ParseAssignments(options.assignments, assignments)) {
    return Usage(err, *problem);
  }
  CalculationRequest request;
  if (const std::optional<std::string> problem = ApplyMethodChoice(options.method, request.solve)) {
    return Usage(err, *problem);
  }
  if (const std::optional<CommandOutcome> ended =
          ResolveMelt(options.melt, assignments, request.solve.method, request.melt, err)) {
    return *ended;
  }
  request.meltTemperature = options.melt.temperature;
  request.dieTemperature = options.melt.die;
  request.wireTemperature = options.melt.wire;
  request.solve.cancel = environment.cancel;
  request.inputTexts = DefaultParameterTexts(environment.decimalSeparator);
  request.reportName = options.outputFile;
  request.writeReport = !options.noReport;
  request.decimalSeparator = environment.decimalSeparator;

  if (!options.dataFile.empty()) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(options.dataFile, ignored);
    const std::string fullPath = absolute.empty() ? options.dataFile : absolute.string();
    const std::optional<DataLines> lines = ReadDataLines(fullPath);
    if (!lines) {
      err << kDataFileCannotOpenMessage << '\n';
      return CommandOutcome::DataFileError;
    }
    const std::optional<ParameterTexts> values = DataFileValues(*lines);
    if (!values) {
      err << EscapeControlCharacters(NotACorrectDataFileMessage(fullPath)) << '\n'
          << DataFileProblem(*lines).value_or("") << '\n';
      return CommandOutcome::DataFileError;
    }
    // As in the window: the fluid constants stay at their defaults.
    for (int row = 0; row < kEditableParameterCount; ++row) request.inputTexts[row] = (*values)[row];
  }
  for (const auto& [row, text] : assignments) request.inputTexts[row] = text;
  return request;
}

// How each ending of the calculation command ends the program, before its
// documents are written.
CommandOutcome OutcomeOf(CalculationOutcome outcome) {
  switch (outcome) {
    case CalculationOutcome::InvalidInput:
      return CommandOutcome::InvalidInput;
    case CalculationOutcome::ReportNotCreated:
    case CalculationOutcome::ResultsNotWritten:
      return CommandOutcome::OutputNotWritten;
    case CalculationOutcome::NotConverged:
      return CommandOutcome::NotConverged;
    case CalculationOutcome::Completed:
      break;
  }
  return CommandOutcome::Done;
}

// The outcome: the calculation, then its documents, then its lines on
// standard output.
CommandOutcome RunRequest(const CalculationRequest& request, Documents& documents, std::ostream& out, std::ostream& err,
                          const CommandLineEnvironment& environment) {
  CalculationSession session;
  CommandLineHost host(err, environment.errorIsTerminal);
  CalculationOutcome outcome;
  try {
    outcome = RunCalculation(session, request, host);
  } catch (const CalculationCancelled&) {
    host.ClearLine();
    err << "veltrano-cli: interrupted\n";
    return CommandOutcome::Interrupted;
  } catch (const std::exception& error) {
    host.ClearLine();
    err << error.what() << '\n';
    return CommandOutcome::CalculationError;
  }
  if (outcome == CalculationOutcome::InvalidInput) {
    // A broken rule has said which input it is.
    const int row = *session.InvalidRow;
    if (!session.RuleBroken) {
      err << InvalidInputLine(row, request.inputTexts[row], request.decimalSeparator) << '\n';
    }
    return CommandOutcome::InvalidInput;
  }
  if (outcome == CalculationOutcome::ReportNotCreated) return CommandOutcome::OutputNotWritten;

  const CalculationResult& result = *session.Result;
  bool written = true;
  if (documents.Has("--json")) written = documents.WriteWhole("--json", ResultJson(result), err) && written;
  if (documents.Has("--csv")) written = documents.WriteWhole("--csv", ResultCsv(result), err) && written;
  if (outcome == CalculationOutcome::NotConverged) return FinishOutput(out, err, CommandOutcome::NotConverged);
  // Standard output carries only the document when one is written there.
  if (!documents.OnStandardOutput()) {
    out << CompletionText(result) << '\n';
    for (const std::string& line : ResultLines(result, request.decimalSeparator)) out << line << '\n';
  }
  for (const ResultWarning& warning : result.warnings) err << WarningLine(warning) << '\n';
  // The calculation converged, but the report or a document may lack its results.
  return FinishOutput(out, err, written ? OutcomeOf(outcome) : CommandOutcome::OutputNotWritten);
}

CommandOutcome RunCalculationCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                     const CommandLineEnvironment& environment) {
  std::variant<Options, CommandOutcome> parsed = ParseOptions(args, out, err);
  if (const CommandOutcome* ended = std::get_if<CommandOutcome>(&parsed)) return *ended;
  Options& options = std::get<Options>(parsed);

  Documents documents(out);
  if (!options.noReport) documents.Reserve("--output", options.outputFile);
  documents.Add("--json", options.jsonFile);
  documents.Add("--csv", options.csvFile);
  if (const std::optional<std::string> clash = documents.Clash()) return Usage(err, *clash);

  std::variant<CalculationRequest, CommandOutcome> request = BuildRequest(options, environment, err);
  if (const CommandOutcome* ended = std::get_if<CommandOutcome>(&request)) return *ended;
  CalculationRequest& calculation = std::get<CalculationRequest>(request);
  calculation.stationTable = !options.noReport || documents.Has("--json") || documents.Has("--csv");
  if (!documents.Claim(err)) return CommandOutcome::OutputNotWritten;
  return RunRequest(calculation, documents, out, err, environment);
}

// veltrano-cli materials [--json FILE|-]: the library, one material a
// paragraph, or as JSON data.
CommandOutcome RunMaterialsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app("Lists the materials library: each melt's name, model, temperature range and source.",
               "veltrano-cli materials");
  std::string jsonFile;
  app.add_option("--json", jsonFile, "write the list as JSON (- for standard output)")->type_name("FILE");
  const auto usage = [&err](const std::string& problem) { return Usage(err, problem); };
  if (const std::optional<CommandOutcome> ended = ParseArguments(app, args, out, usage)) return *ended;
  if (app.count("--json") > 0 && jsonFile.empty()) return Usage(err, "--json needs a file name");

  std::vector<Material> materials;
  try {
    if (const std::optional<std::filesystem::path> folder = MaterialsFolder()) materials = LoadMaterials(*folder);
  } catch (const MeltDescriptionError& error) {
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::InvalidInput;
  }
  Documents documents(out);
  documents.Add("--json", jsonFile);
  if (!documents.Claim(err)) return CommandOutcome::OutputNotWritten;
  if (documents.Has("--json")) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Material& material : materials) {
      nlohmann::ordered_json entry = {{"key", material.key}};
      entry.update(MeltToJson(material.melt));
      list.push_back(std::move(entry));
    }
    if (!documents.WriteWhole("--json", list.dump(1) + "\n", err)) return CommandOutcome::OutputNotWritten;
  }
  if (!documents.OnStandardOutput()) {
    if (materials.empty()) out << "The materials library is empty or not installed.\n";
    for (const Material& material : materials) {
      const MeltDescription& melt = material.melt;
      out << material.key << '\n' << "  name: " << melt.name << '\n' << "  model: " << InfoOf(melt.model).name << '\n';
      if (melt.temperatureRange) {
        out << "  temperature range: " << SixDigitText((*melt.temperatureRange)[0]) << " to "
            << SixDigitText((*melt.temperatureRange)[1]) << " degC\n";
      }
      if (melt.source) out << "  source: " << *melt.source << '\n';
    }
  }
  return FinishOutput(out, err, CommandOutcome::Done);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineEnvironment& environment) {
  if (!args.empty() && args.front() == "sweep") {
    return ExitStatusOf(RunSweepCommand({args.begin() + 1, args.end()}, out, err, environment));
  }
  if (!args.empty() && args.front() == "materials") {
    return ExitStatusOf(RunMaterialsCommand({args.begin() + 1, args.end()}, out, err));
  }
  if (!args.empty() && args.front() == "target") {
    return ExitStatusOf(RunTargetCommand({args.begin() + 1, args.end()}, out, err, environment));
  }
  if (!args.empty() && args.front() == "fit")
    return ExitStatusOf(RunFitCommand({args.begin() + 1, args.end()}, out, err, environment));
  return ExitStatusOf(RunCalculationCommand(args, out, err, environment));
}

}  // namespace veltrano
