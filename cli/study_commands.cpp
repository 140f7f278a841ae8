#include "cli/study_commands.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "cli/cli_support.h"
#include "command/terminal_text.h"
#include "model/errors.h"
#include "report/report_text.h"
#include "report/result_data.h"
#include "study/sweep.h"
#include "study/target.h"

#ifndef VELTRANO_VERSION
#define VELTRANO_VERSION "unknown"
#endif

namespace veltrano {

namespace {

int Usage(std::ostream& err, const std::string& command, const std::string& problem) {
  err << "veltrano-cli " << command << ": " << problem << "\nRun veltrano-cli " << command
      << " --help for its options.\n";
  return kExitUsage;
}

// Parses the arguments; nothing when the command is to go on, else the exit
// status (help shown, or a usage error reported).
std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, const std::string& command,
                         std::ostream& out, std::ostream& err) {
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    out.flush();
    return out.fail() ? kExitUsage : kExitConverged;
  } catch (const CLI::ParseError& error) {
    return Usage(err, command, EscapeControlCharacters(error.what()));
  }
  return std::nullopt;
}

// The base inputs: the defaults, then the NAME=TEXT assignments. Nothing
// after reporting a problem; `status` says which.
std::optional<ParameterSet> BaseInputs(const std::vector<std::string>& assignments, char separator,
                                       const std::string& command, std::ostream& err, int& status) {
  Assignments parsed;
  if (const std::optional<std::string> problem = ParseAssignments(assignments, parsed)) {
    status = Usage(err, command, *problem);
    return std::nullopt;
  }
  ParameterTexts texts = DefaultParameterTexts(separator);
  for (const auto& [row, text] : parsed) texts[row] = text;
  ParameterSet params;
  if (const std::optional<int> row = ReadParameters(texts, separator, params)) {
    err << kInvalidInputMessage << '\n' << InvalidInputLine(*row, texts[*row], separator) << '\n';
    status = kExitInvalidInput;
    return std::nullopt;
  }
  return params;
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

}  // namespace

int RunSweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CommandLineEnvironment& environment) {
  CLI::App app("Solves the die at every point of a sweep of one or two inputs.", "veltrano-cli sweep");
  std::vector<std::string> varies, assignments;
  std::string methodName = "classic", csvFile, jsonFile, points;
  double tolerance = 1e-10;
  int jobs = 0;
  bool noHeader = false, countOnly = false;
  app.add_option("--vary", varies,
                 "an input and its values: NAME=START:STOP:COUNT, NAME=START:STOP:COUNT:log or NAME=V1,V2,...")
      ->type_name("AXIS")
      ->allow_extra_args(false)  // one axis per --vary; NAME=TEXT after it stays an assignment
      ->required();
  AddMethodOptions(app, methodName, tolerance, "classic (default) or precise");
  app.add_option("--jobs", jobs, "threads (default: one per core)")->type_name("N")->check(CLI::Range(1, 1024));
  app.add_option("--csv", csvFile, "the points as CSV (default: standard output)")->type_name("FILE");
  app.add_option("--json", jsonFile, "the points as JSON (- for standard output)")->type_name("FILE");
  app.add_option("--points", points, "only points I to J-1 (from 0), for split runs")->type_name("I:J");
  app.add_flag("--no-header", noHeader, "CSV without its header line, for the later parts of a split run");
  app.add_flag("--count", countOnly, "print the number of points and stop (for splitting a sweep)");
  app.add_option("assignments", assignments, "fixed inputs, e.g. R3=0.12")->type_name("NAME=TEXT");
  app.footer(
      "Points run in order, the last --vary fastest. Each row: the varied inputs, status\n"
      "(converged, not_converged, error), flow_rate (cm3/s), coating_thickness (cm),\n"
      "wire_tension (N), passes, error. Axis numbers use \".\" as the decimal point.");
  if (const std::optional<int> status = Parse(app, args, "sweep", out, err)) return *status;

  if (varies.size() > 2) return Usage(err, "sweep", "at most two inputs can be varied");
  if (csvFile == "-" && jsonFile == "-") return Usage(err, "sweep", "only one of --csv and --json can be -");
  if (csvFile.empty() && jsonFile.empty()) csvFile = "-";
  SweepSpec spec;
  int status = 0;
  const std::optional<ParameterSet> base = BaseInputs(assignments, environment.decimalSeparator, "sweep", err, status);
  if (!base) return status;
  spec.base = *base;
  try {
    for (const std::string& vary : varies) spec.axes.push_back(ParseSweepAxis(vary));
  } catch (const std::invalid_argument& problem) {
    return Usage(err, "sweep", EscapeControlCharacters(problem.what()));
  }
  if (spec.axes.size() == 2 && spec.axes[0].row == spec.axes[1].row) {
    return Usage(err, "sweep", "the two varied inputs must differ");
  }
  spec.solve.method = *MethodFromName(methodName);
  spec.solve.tolerance = tolerance;
  spec.solve.cancel = environment.cancel;
  spec.jobs = jobs;
  std::size_t total = 0;
  try {
    total = SweepPointCount(spec);
  } catch (const std::invalid_argument& problem) {
    return Usage(err, "sweep", EscapeControlCharacters(problem.what()));
  }
  if (countOnly) {
    out << total << '\n';
    return FinishOutput(out, err, kExitConverged);
  }
  std::size_t first = 0, last = total;
  if (!points.empty() && !ParsePoints(points, first, last)) {
    return Usage(err, "sweep", "--points takes I:J, whole numbers with I <= J");
  }
  last = std::min(last, total);
  first = std::min(first, last);

  bool drawn = false;
  const auto progress = [&](std::size_t done, std::size_t count) {
    if (!environment.errorIsTerminal) return;
    const std::size_t filled = done * 30 / count;
    err << "\rsweep [" << std::string(filled, '#') << std::string(30 - filled, ' ') << "] " << done << "/" << count
        << std::flush;
    drawn = true;
  };
  const std::vector<SweepPoint> results = RunSweep(spec, first, last, progress);
  if (drawn) err << "\r\033[K" << std::flush;
  if (results.size() < last - first) {
    err << "veltrano-cli: interrupted\n";
    return kExitInterrupted;
  }
  bool written = true;
  if (!csvFile.empty()) written = WriteDocument(csvFile, SweepCsv(spec, results, !noHeader), out, err) && written;
  if (!jsonFile.empty()) written = WriteDocument(jsonFile, SweepJson(spec, results), out, err) && written;
  return FinishOutput(out, err, written ? kExitConverged : kExitReportNotOpened);
}

int RunTargetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const CommandLineEnvironment& environment) {
  CLI::App app("Finds the value of one input for which a result meets a target.", "veltrano-cli target");
  std::optional<double> thickness, flowRate, tension;
  std::string vary, methodName = "precise", jsonFile;
  std::vector<std::string> assignments;
  double tolerance = 1e-10;
  auto* group = app.add_option_group("target", "the result to meet (one of)");
  group->add_option("--coating-thickness", thickness, "the coating thickness, cm")->type_name("D");
  group->add_option("--flow-rate", flowRate, "the flow rate, cm3/s")->type_name("Q");
  group->add_option("--wire-tension", tension, "the wire tension, N")->type_name("F");
  group->require_option(1);
  app.add_option("--vary", vary, "the input to adjust and its range, NAME=LOW:HIGH (Pin, U, R3, R2, L1, L2 or R)")
      ->type_name("NAME=LOW:HIGH")
      ->required();
  AddMethodOptions(app, methodName, tolerance, "precise (default) or classic");
  app.add_option("--json", jsonFile, "the input found and its calculation as JSON (- for standard output)")
      ->type_name("FILE");
  app.add_option("assignments", assignments, "fixed inputs, e.g. U=1500")->type_name("NAME=TEXT");
  if (const std::optional<int> status = Parse(app, args, "target", out, err)) return *status;

  int status = 0;
  const std::optional<ParameterSet> base = BaseInputs(assignments, environment.decimalSeparator, "target", err, status);
  if (!base) return status;
  TargetSpec spec;
  spec.base = *base;
  spec.solve.method = *MethodFromName(methodName);
  spec.solve.tolerance = tolerance;
  spec.solve.cancel = environment.cancel;
  spec.quantity = thickness ? TargetQuantity::CoatingThickness
                            : (flowRate ? TargetQuantity::FlowRate : TargetQuantity::WireTension);
  spec.target = thickness ? *thickness : (flowRate ? *flowRate : *tension);
  try {
    const SweepAxis range = ParseSweepAxis(vary.find(':') == std::string::npos ? vary : vary + ":2");
    if (!IsTargetInput(range.row)) return Usage(err, "target", "--vary adjusts Pin, U, R3, R2, L1, L2 or R");
    spec.row = range.row;
    spec.low = range.values.front();
    spec.high = range.values.back();
  } catch (const std::invalid_argument& problem) {
    return Usage(err, "target", EscapeControlCharacters(problem.what()));
  }
  if (!(spec.low < spec.high)) return Usage(err, "target", "--vary needs LOW < HIGH");

  TargetSolution solution;
  try {
    solution = SolveTarget(spec);
  } catch (const CalculationCancelled&) {
    err << "veltrano-cli: interrupted\n";
    return kExitInterrupted;
  } catch (const NoSolution& error) {
    err << error.what() << '\n';
    return kExitNotConverged;
  } catch (const CalculationError& error) {
    err << error.what() << '\n';
    return kExitCalculationError;
  }
  const std::string name(kParameters[spec.row].name);
  const bool written =
      jsonFile.empty() || WriteDocument(jsonFile,
                                        "{\"name\": \"" + name + "\", \"value\": " + RoundTripText(solution.value) +
                                            ", \"solve\": " + ResultJson(solution.result) + "}\n",
                                        out, err);
  // Standard output carries only the document when it is written there.
  if (jsonFile == "-") return FinishOutput(out, err, kExitConverged);
  out << name << " = " << RoundTripText(solution.value) << " " << kParameters[spec.row].unit << '\n';
  for (const std::string& line : ResultLines(solution.result, environment.decimalSeparator)) out << line << '\n';
  return FinishOutput(out, err, written ? kExitConverged : kExitReportNotOpened);
}

}  // namespace veltrano
