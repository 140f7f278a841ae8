#include "cli/fit_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/cli_support.h"
#include "cli/documents.h"
#include "command/terminal_text.h"
#include "fit/melt_fit.h"
#include "model/arithmetic.h"
#include "model/melt_json.h"

namespace veltrano {

namespace {

CommandOutcome Usage(std::ostream& err, const std::string& problem) {
  err << "veltrano-cli fit: " << problem << "\nRun veltrano-cli fit --help for its options.\n";
  return CommandOutcome::UsageError;
}

template <class Info>
std::string NamesOf(std::span<const Info> infos) {
  std::string names;
  for (const Info& info : infos) names += (names.empty() ? "" : ", ") + std::string(info.name);
  return names;
}

// A standard error to two significant digits: what it tells.
std::string ErrorText(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", error);
  return text;
}

// One line per number: its value, and its standard error when fitted.
void WriteLine(std::ostream& stream, const std::string& name, double value, std::string_view unit,
               const FitSummary& fit) {
  std::string line = "  " + name;
  line.resize(std::max<std::size_t>(line.size() + 1, 26), ' ');
  line += "= " + SixDigitText(value);
  const auto error = fit.standardErrors.find(name);
  line += error != fit.standardErrors.end() ? " +- " + ErrorText(error->second) : "";
  if (unit != "-") line += " " + std::string(unit);
  if (error == fit.standardErrors.end()) line += " (not fitted)";
  stream << line << '\n';
}

void WriteSummary(std::ostream& stream, const FitOutcome& outcome) {
  const MeltDescription& melt = outcome.melt;
  const FitSummary& fit = *melt.fit;
  stream << "Fitted the " << InfoOf(melt.model).name << " model";
  if (melt.shift.kind != ShiftKind::None) stream << " with the " << InfoOf(melt.shift.kind).name << " shift";
  stream << " to " << fit.points << " points (" << SixDigitText((*melt.temperatureRange)[0]);
  if ((*melt.temperatureRange)[1] > (*melt.temperatureRange)[0]) {
    stream << " to " << SixDigitText((*melt.temperatureRange)[1]);
  }
  stream << " degC):\n";
  for (const QuantityRule& rule : InfoOf(melt.model).parameters) {
    const auto value = melt.parameters.find(rule.name);
    if (value != melt.parameters.end()) WriteLine(stream, value->first, value->second, rule.unit, fit);
  }
  for (const QuantityRule& rule : InfoOf(melt.shift.kind).fields) {
    const auto value = melt.shift.values.find(rule.name);
    if (value != melt.shift.values.end()) WriteLine(stream, value->first, value->second, rule.unit, fit);
  }
  stream << "RMS error in ln(viscosity): " << SixDigitText(fit.rmsLogError) << " (about "
         << SixDigitText(std::round(std::expm1(fit.rmsLogError) * 1000) / 10) << " %)\n";
  for (const std::string& note : outcome.notes) stream << "Note: " << note << '\n';
}

struct FitOptions {
  std::string model, shift, dataFile, jsonFile = "-", name;
  std::optional<double> referenceTemperature, standardShearRate;
  bool infiniteShearViscosity = false;
};

// The request the options make, or the usage problem.
std::optional<std::string> RequestOf(const FitOptions& options, FitRequest& request) {
  const std::optional<ViscosityModel> model = ViscosityModelFromName(options.model);
  if (!model) {
    return "--model takes " + NamesOf(ViscosityModels()) + ", not \"" + EscapeControlCharacters(options.model) + "\"";
  }
  request.model = *model;
  if (!options.shift.empty()) {
    const std::optional<ShiftKind> shift = ShiftKindFromName(options.shift);
    if (!shift) {
      return "--shift takes " + NamesOf(ShiftKinds()) + ", not \"" + EscapeControlCharacters(options.shift) + "\"";
    }
    request.shift = *shift;
  }
  const bool smooth = *model == ViscosityModel::CarreauYasuda || *model == ViscosityModel::Cross;
  if (options.infiniteShearViscosity && !smooth) return "--eta-inf is for the carreau-yasuda and cross models";
  if (options.standardShearRate && *model != ViscosityModel::TruncatedPowerLaw) {
    return "--gamma0 is for the truncated-power-law model";
  }
  request.referenceTemperature = options.referenceTemperature;
  request.standardShearRate = options.standardShearRate;
  request.fitInfiniteShearViscosity = options.infiniteShearViscosity;
  const std::string file = std::filesystem::path(options.dataFile).filename().string();
  request.name = options.name.empty() ? "fit of " + file : options.name;
  request.source = "veltrano-cli fit of the rheometer data " + file;
  return std::nullopt;
}

// The fit's progress on one line of a terminal, redrawn at most ten times a
// second: a fit of many points runs for a minute.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  void Show(const FitProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    err_ << "\r\033[Kfit: ";
    if (progress.stage == FitProgress::Stage::Reading) {
      err_ << "reading line " << progress.lines;
    } else {
      err_ << "search " << progress.start << " of " << progress.starts << ", " << progress.evaluations
           << " evaluations";
    }
    err_ << std::flush;
  }
  void Clear() {
    if (drawn_) err_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  std::ostream& err_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

CommandOutcome RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                             const CommandLineEnvironment& environment) {
  CLI::App app("Fits a melt's viscosity model and temperature shift to rheometer data.", "veltrano-cli fit");
  FitOptions options;
  app.add_option("--model", options.model, "the viscosity model: " + NamesOf(ViscosityModels()))
      ->type_name("MODEL")
      ->required();
  app.add_option("--shift", options.shift,
                 "the temperature shift: " + NamesOf(ShiftKinds()) +
                     " (default: none for data at one temperature, arrhenius for several)")
      ->type_name("KIND");
  app.add_option("--reference-temperature", options.referenceTemperature,
                 "where the shift is 1, degC (default: the median of the data's temperatures)")
      ->type_name("T");
  app.add_option("--gamma0", options.standardShearRate,
                 "the truncated law's standard shear rate, kept as given, 1/s (default: the power of ten nearest "
                 "the geometric mean of the data's shear rates)")
      ->type_name("RATE");
  app.add_flag("--eta-inf", options.infiniteShearViscosity,
               "fit the infinite-shear viscosity eta_inf of carreau-yasuda or cross too (otherwise 0)");
  app.add_option("--name", options.name, "the melt's name (default: \"fit of\" and the data file's name)")
      ->type_name("TEXT");
  app.add_option("--json", options.jsonFile, "the melt description (default -, standard output)")->type_name("FILE");
  app.add_option("data", options.dataFile, "the rheometer data as CSV")->type_name("DATA.csv")->required();
  app.footer(
      "The data: a header line naming the columns temperature (degC), shear_rate (1/s),\n"
      "viscosity (Pa.s) and, optionally, weight; then one point a line, numbers with \".\"\n"
      "as the decimal point; lines starting with # are comments. The fit minimises the\n"
      "squared errors in ln(viscosity) and gives each fitted number's standard error.\n"
      "A summary goes to standard error when the JSON goes to standard output.\n"
      "Exit status: 0 fitted, 2 usage error, 3 an option's value breaks a rule, 4 the\n"
      "JSON cannot be written, 5 the data do not settle the fit, 7 the data file cannot\n"
      "be read or its data cannot be fitted as asked, 130 interrupted (Ctrl+C; nothing is\n"
      "written). On a terminal the fit's progress is drawn on standard error.");
  const auto usage = [&err](const std::string& problem) { return Usage(err, problem); };
  if (const std::optional<CommandOutcome> ended = ParseArguments(app, args, out, usage)) return *ended;
  if (options.jsonFile.empty()) return usage("--json needs a file name");

  FitRequest request;
  if (const std::optional<std::string> problem = RequestOf(options, request)) return usage(*problem);
  Documents documents(out);
  documents.Reserve("the data file", options.dataFile);
  documents.Add("--json", options.jsonFile);
  if (const std::optional<std::string> clash = documents.Clash()) return usage(*clash);

  ProgressLine line(err);
  FitWatch watch;
  watch.cancel = environment.cancel;
  if (environment.errorIsTerminal) watch.progress = [&line](const FitProgress& progress) { line.Show(progress); };
  FitOutcome outcome;
  try {
    const RheometerData data = ReadRheometerFile(options.dataFile, watch);
    if (!documents.Claim(err)) return CommandOutcome::OutputNotWritten;
    outcome = FitMelt(data, request, watch);
    line.Clear();
  } catch (const CalculationCancelled&) {
    line.Clear();
    err << "veltrano-cli: interrupted\n";
    return CommandOutcome::Interrupted;
  } catch (const RheometerDataError& error) {
    line.Clear();
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::DataFileError;
  } catch (const FitError& error) {
    line.Clear();
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::NotConverged;
  } catch (const InvalidInputError& error) {
    line.Clear();
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::InvalidInput;
  } catch (const std::exception& error) {
    line.Clear();
    err << EscapeControlCharacters(error.what()) << '\n';
    return CommandOutcome::CalculationError;
  }
  const bool written = documents.WriteWhole("--json", MeltDescriptionText(outcome.melt), err);
  // A summary of a description that was not written would read as success.
  if (written) WriteSummary(documents.OnStandardOutput() ? err : out, outcome);
  return FinishOutput(out, err, written ? CommandOutcome::Done : CommandOutcome::OutputNotWritten);
}

}  // namespace veltrano
