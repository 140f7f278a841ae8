#include "cli/study_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "calculation/station_table.h"
#include "cli/cli_support.h"
#include "cli/documents.h"
#include "command/calculation_command.h"
#include "command/terminal_text.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/report_text.h"
#include "report/result_data.h"
#include "study/sweep.h"
#include "study/target.h"

namespace veltrano {

namespace {

// Standard output that no longer takes what is written.
struct StandardOutputError {};

// The study commands read and write every number with "." as the decimal
// point, whatever the locale: their axes list values with ",", and their
// documents are data.
constexpr char kStudyDecimalSeparator = '.';

// The value found, the others that meet the target, the parts of the range
// that could not be calculated, and the calculation at the value found.
std::string TargetJson(const TargetRequest& request, const TargetSolution& solution) {
  using Json = nlohmann::ordered_json;
  Json document;
  document["name"] = std::string(StudyInputs()[request.input].name);
  document["value"] = solution.value;
  document["others"] = solution.others;
  Json unsolved = Json::array();
  for (const UnsolvedPart& part : solution.unsolved) {
    unsolved.push_back(Json{{"from", part.from}, {"to", part.to}, {"reason", part.reason}});
  }
  document["unsolved"] = std::move(unsolved);
  document["solve"] = Json::parse(ResultJson(solution.result));
  return document.dump(1) + "\n";
}

CommandOutcome Usage(std::ostream& err, const std::string& command, const std::string& problem) {
  err << "veltrano-cli " << command << ": " << problem << "\nRun veltrano-cli " << command
      << " --help for its options.\n";
  return CommandOutcome::UsageError;
}

// The base case: the defaults, then the NAME=TEXT assignments, solved as
// --method and --tolerance say. Nothing after reporting a problem;
// `ended` says how the command ends.
std::optional<CalculationCase> BaseCase(const std::vector<std::string>& assignments, const MethodChoice& method,
                                        MeltChoice& melt, const CommandLineEnvironment& environment,
                                        const std::string& command, std::ostream& err, CommandOutcome& ended) {
  CalculationCase base;
  if (const std::optional<std::string> problem = ApplyMethodChoice(method, base.solve)) {
    ended = Usage(err, command, *problem);
    return std::nullopt;
  }
  base.solve.cancel = environment.cancel;
  Assignments parsed;
  if (const std::optional<std::string> problem = ParseAssignments(assignments, parsed)) {
    ended = Usage(err, command, *problem);
    return std::nullopt;
  }
  if (const std::optional<CommandOutcome> refused = ResolveMelt(melt, parsed, base.solve.method, base.melt, err)) {
    ended = *refused;
    return std::nullopt;
  }
  base.meltTemperature = melt.temperature;
  base.dieTemperature = melt.die;
  base.wireTemperature = melt.wire;
  const char separator = kStudyDecimalSeparator;
  ParameterTexts texts = DefaultParameterTexts(separator);
  for (const auto& [row, text] : parsed) texts[row] = text;
  if (const std::optional<int> row = ReadParameters(texts, separator, base.params)) {
    err << kInvalidInputMessage << '\n' << InvalidInputLine(*row, texts[*row], separator) << '\n';
    ended = CommandOutcome::InvalidInput;
    return std::nullopt;
  }
  return base;
}

// A melt constant that breaks the law's rules and that no point changes
// fails every point alike: it is invalid input (exit 3), refused before any
// point runs with the message a single calculation gives.
std::optional<CommandOutcome> FixedMeltProblem(const CalculationCase& calculation, const std::vector<int>& variedInputs,
                                               std::ostream& err) {
  const std::optional<InputProblem> problem = MeltConstantsProblem(calculation.params);
  if (!problem) return std::nullopt;
  for (int input : variedInputs) {
    if (ParameterRow(StudyInputs()[input].name) == problem->row) return std::nullopt;
  }
  err << EscapeControlCharacters(problem->message) << '\n';
  return CommandOutcome::InvalidInput;
}

// "I:J" of point indices, 0-based, J excluded.
bool ParsePoints(const std::string& text, std::size_t& first, std::size_t& last) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const auto number = [](std::string_view digits, std::size_t& value) {
    const auto end = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && end.ec == std::errc() && end.ptr == digits.data() + digits.size();
  };
  return number(std::string_view(text).substr(0, colon), first) &&
         number(std::string_view(text).substr(colon + 1), last) && first <= last;
}

// Solves the sweep's points and writes each row as it comes, so that an
// interrupted sweep leaves a complete prefix and memory stays bounded.
CommandOutcome WriteSweep(const SweepPlan& plan, std::size_t first, std::size_t last, bool header, Documents& documents,
                          std::ostream& out, std::ostream& err, const CommandLineEnvironment& environment) {
  SweepJsonWriter json(plan);
  const bool csv = documents.Has("--csv"), toJson = documents.Has("--json");
  std::size_t handed = 0;
  bool drawn = false;
  const auto progress = [&] {
    if (!environment.errorIsTerminal) return;
    const std::size_t filled = handed * 30 / (last - first);
    err << "\rsweep [" << std::string(filled, '#') << std::string(30 - filled, ' ') << "] " << handed << "/"
        << last - first << std::flush;
    drawn = true;
  };
  try {
    documents.Begin("--csv");
    documents.Begin("--json");
    if (csv && header) documents.Write("--csv", SweepCsvHeader(plan));
    handed = StreamSweep(plan, first, last, [&](const SweepPoint& point) {
      if (csv) documents.Write("--csv", SweepCsvRow(plan, point));
      if (toJson) documents.Write("--json", json.Row(point));
      // A reader that has gone (a closed pipe) ends the sweep.
      if (out.fail()) throw StandardOutputError();
      ++handed;
      progress();
    });
    if (toJson) documents.Write("--json", json.End());
    documents.Commit("--csv");
    documents.Commit("--json");
  } catch (const ReportWriteError& error) {
    if (drawn) err << "\r\033[K";
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::OutputNotWritten;
  } catch (const StandardOutputError&) {
    if (drawn) err << "\r\033[K";
    return FinishOutput(out, err, CommandOutcome::Done);
  }
  if (drawn) err << "\r\033[K" << std::flush;
  if (handed < last - first) {
    err << "veltrano-cli: interrupted\n";
    return FinishOutput(out, err, CommandOutcome::Interrupted);
  }
  return FinishOutput(out, err, CommandOutcome::Done);
}

}  // namespace

CommandOutcome RunSweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                               const CommandLineEnvironment& environment) {
  CLI::App app("Solves the die at every point of a sweep of one or two inputs.", "veltrano-cli sweep");
  std::vector<std::string> varies, assignments;
  std::string csvFile, jsonFile, points;
  MethodChoice method{"classic", std::nullopt};
  MeltChoice melt;
  int jobs = 0;
  bool noHeader = false, countOnly = false;
  app.add_option("--vary", varies,
                 "an input and its values: NAME=START:STOP:COUNT, NAME=START:STOP:COUNT:log or NAME=V1,V2,... "
                 "(NAME one of " +
                     StudyInputNames(false) + ")")
      ->type_name("AXIS")
      ->allow_extra_args(false)  // one axis per --vary; NAME=TEXT after it stays an assignment
      ->required();
  AddMethodOptions(app, method, "classic (default) or precise");
  AddMeltOptions(app, melt);
  app.add_option("--jobs", jobs, "threads (default: one per core; at most four per core)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  app.add_option("--csv", csvFile, "the points as CSV (default: standard output)")->type_name("FILE");
  app.add_option("--json", jsonFile, "the points as JSON (- for standard output)")->type_name("FILE");
  app.add_option("--points", points, "only points I to J-1 (from 0), for split runs")->type_name("I:J");
  app.add_flag("--no-header", noHeader, "CSV without its header line, for the later parts of a split run");
  app.add_flag("--count", countOnly, "print the number of points and stop (for splitting a sweep)");
  app.add_option("assignments", assignments, "fixed inputs, e.g. R3=0.12")->type_name("NAME=TEXT");
  app.footer(
      "Points run in order, the last --vary fastest. Each row: the varied inputs, status\n"
      "(converged, not_converged, error), flow_rate (cm3/s), coating_thickness (cm),\n"
      "wire_tension (N, positive when the melt holds the wire back), passes, error.\n"
      "Every number (axes and NAME=TEXT) uses \".\" as the decimal point, whatever\n"
      "the locale.");
  const auto usage = [&err](const std::string& problem) { return Usage(err, "sweep", problem); };
  if (const std::optional<CommandOutcome> ended = ParseArguments(app, args, out, usage)) return *ended;

  if (varies.size() > 2) return usage("at most two inputs can be varied");
  if (csvFile.empty() && jsonFile.empty()) csvFile = "-";
  Documents documents(out);
  documents.Add("--csv", csvFile);
  documents.Add("--json", jsonFile);
  if (const std::optional<std::string> clash = documents.Clash()) return usage(*clash);

  CommandOutcome ended = CommandOutcome::Done;
  const std::optional<CalculationCase> base = BaseCase(assignments, method, melt, environment, "sweep", err, ended);
  if (!base) return ended;
  SweepPlan plan;
  plan.base = *base;
  plan.jobs = jobs;
  try {
    for (const std::string& vary : varies) plan.axes.push_back(ParseSweepAxis(vary));
  } catch (const std::invalid_argument& problem) {
    return usage(EscapeControlCharacters(problem.what()));
  }
  if (plan.axes.size() == 2 && plan.axes[0].input == plan.axes[1].input) {
    return usage("the two varied inputs must differ");
  }
  std::size_t total = 0;
  try {
    total = SweepPointCount(plan);
  } catch (const std::invalid_argument& problem) {
    return usage(EscapeControlCharacters(problem.what()));
  }
  if (countOnly) {
    out << total << '\n';
    return FinishOutput(out, err, CommandOutcome::Done);
  }
  std::size_t first = 0, last = total;
  if (!points.empty() && !ParsePoints(points, first, last)) {
    return usage("--points takes I:J, whole numbers with I <= J");
  }
  if (last > total) {
    return usage("--points " + EscapeControlCharacters(points) + " reaches past the sweep's " + std::to_string(total) +
                 " points (numbered from 0; J at most " + std::to_string(total) + ")");
  }
  std::vector<int> varied;
  for (const SweepAxis& axis : plan.axes) varied.push_back(axis.input);
  if (first < last) {
    if (const std::optional<CommandOutcome> refused = FixedMeltProblem(SweepPointCase(plan, first), varied, err)) {
      return *refused;
    }
  }
  if (!documents.Claim(err)) return CommandOutcome::OutputNotWritten;
  return WriteSweep(plan, first, last, !noHeader, documents, out, err, environment);
}

CommandOutcome RunTargetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                const CommandLineEnvironment& environment) {
  CLI::App app("Finds the value of one input for which a result meets a target.", "veltrano-cli target");
  // One option per result a target may aim at: --coating-thickness, ...
  std::map<ResultQuantity, std::optional<double>> targets;
  std::string vary, jsonFile;
  std::vector<std::string> assignments;
  MethodChoice method{"precise", std::nullopt};
  MeltChoice melt;
  auto* group = app.add_option_group("target", "the result to meet (one of)");
  for (const ResultQuantityInfo& info : ResultQuantities()) {
    if (!info.target) continue;
    std::string option = "--" + std::string(info.name);
    std::replace(option.begin(), option.end(), '_', '-');
    const std::string sign = info.sign.empty() ? "" : " (" + std::string(info.sign) + ")";
    group
        ->add_option(option, targets[info.quantity],
                     "the " + std::string(info.words) + ", " + std::string(info.unit) + sign)
        ->type_name("VALUE");
  }
  group->require_option(1);
  app.add_option("--vary", vary, "the input to adjust and its range, NAME=LOW:HIGH (" + StudyInputNames(true) + ")")
      ->type_name("NAME=LOW:HIGH")
      ->required();
  AddMethodOptions(app, method, "precise (default) or classic");
  AddMeltOptions(app, melt);
  app.add_option("--json", jsonFile, "the input found and its calculation as JSON (- for standard output)")
      ->type_name("FILE");
  app.add_option("assignments", assignments, "fixed inputs, e.g. U=1500")->type_name("NAME=TEXT");
  app.footer(
      "The range is sampled, more closely where the result turns and where the\n"
      "calculation stops working; every value that meets the target is found. The one\n"
      "nearest the input's present value is printed; the others, and the parts of the\n"
      "range that could not be calculated, are named on standard error (and in the\n"
      "JSON: others, unsolved). Every number uses \".\" as the decimal point, whatever\n"
      "the locale.");
  const auto usage = [&err](const std::string& problem) { return Usage(err, "target", problem); };
  if (const std::optional<CommandOutcome> ended = ParseArguments(app, args, out, usage)) return *ended;

  Documents documents(out);
  documents.Add("--json", jsonFile);
  CommandOutcome ended = CommandOutcome::Done;
  const std::optional<CalculationCase> base = BaseCase(assignments, method, melt, environment, "target", err, ended);
  if (!base) return ended;
  TargetRequest request;
  request.base = *base;
  for (const auto& [quantity, value] : targets) {
    if (!value) continue;
    request.quantity = quantity;
    request.target = *value;
  }
  if (!std::isfinite(request.target)) return usage("the target must be a finite number");
  try {
    ParseTargetRange(vary, request);
  } catch (const std::invalid_argument& problem) {
    return usage(EscapeControlCharacters(problem.what()));
  }
  if (const std::optional<CommandOutcome> refused = FixedMeltProblem(request.base, {request.input}, err)) {
    return *refused;
  }
  if (!documents.Claim(err)) return CommandOutcome::OutputNotWritten;

  TargetSolution solution;
  try {
    solution = SolveTarget(request);
    if (documents.Has("--json")) {
      SilentView view;
      AddStationTable(solution.result, view, request.base.solve);
    }
  } catch (const CalculationCancelled&) {
    err << "veltrano-cli: interrupted\n";
    return CommandOutcome::Interrupted;
  } catch (const NoSolution& error) {
    err << error.what() << '\n';
    return CommandOutcome::NotConverged;
  } catch (const CalculationError& error) {
    err << error.what() << '\n';
    return CommandOutcome::CalculationError;
  }
  for (const std::string& note : TargetNotes(request, solution)) err << note << '\n';
  for (const ResultWarning& warning : solution.result.warnings) err << WarningLine(warning) << '\n';
  const bool written = !documents.Has("--json") || documents.WriteWhole("--json", TargetJson(request, solution), err);
  // Standard output carries only the document when it is written there.
  if (documents.OnStandardOutput()) return FinishOutput(out, err, CommandOutcome::Done);
  const StudyInput& input = StudyInputs()[request.input];
  out << input.name << " = " << RoundTripText(solution.value) << " " << input.unit << '\n';
  for (const std::string& line : ResultLines(solution.result, kStudyDecimalSeparator)) out << line << '\n';
  return FinishOutput(out, err, written ? CommandOutcome::Done : CommandOutcome::OutputNotWritten);
}

}  // namespace veltrano
