#include "app/command_line.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <ostream>

#include "app/calculation_command.h"
#include "app/data_file.h"
#include "model/errors.h"
#include "report/report_file.h"

#ifndef VELTRANO_VERSION
#define VELTRANO_VERSION "unknown"
#endif

namespace veltrano {

namespace {

constexpr const char* kUsage =
    "Usage: veltrano-cli [--data FILE] [--output FILE] [NAME=TEXT ...]\n"
    "       veltrano-cli --help | --version\n"
    "\n"
    "Calculates a pressure-type wire-coating die and writes its report.\n"
    "\n"
    "  --data FILE    take the eight geometry and process inputs (lines 1 to 8)\n"
    "                 from a data file\n"
    "  --output FILE  the report file (default Result.txt in the current folder)\n"
    "  NAME=TEXT      set one input text; NAME is one of\n"
    "                 R R1 R2 R3 L1 L2 U Pin eta0 gamma0 gammacr n\n"
    "\n"
    "Inputs start from the defaults R=0.05 R1=0.3 R2=0.15 R3=0.15 L1=1.5 L2=0.5\n"
    "U=2000.0 Pin=100000.0 eta0=100.0 gamma0=10.0 gammacr=10.0 n=0.5\n"
    "(cm, cm/s, Pa, Pa.s, 1/s). Numbers use the decimal symbol of the locale.\n"
    "\n"
    "Exit status: 0 converged, 2 usage error, 3 invalid input data, 4 report\n"
    "cannot be opened, 5 no convergence, 6 calculation error, 7 bad data file.\n";

class CommandLineHost : public CalculationHost {
 public:
  CommandLineHost(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

  void ShowLoopCaption(const std::string& caption) override {
    caption_ = caption;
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
  void ShowCompletion(int) override { ClearLine(); }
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

int Usage(std::ostream& err, const std::string& problem) {
  err << "veltrano-cli: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

int RowOfName(const std::string& name) {
  for (int row = 0; row < kParameterCount; ++row) {
    if (kParameters[row].cliName == name) return row;
  }
  return -1;
}

}  // namespace

char UserDecimalSeparator() {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* conventions = std::localeconv();
    if (conventions && conventions->decimal_point && conventions->decimal_point[0] != '\0') {
      separator = conventions->decimal_point[0];
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return separator;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineEnvironment& environment) {
  std::string dataFile;
  std::string outputFile = "Result.txt";
  std::vector<std::pair<int, std::string>> assignments;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return kExitConverged;
    }
    if (arg == "--version") {
      out << "veltrano-cli " << VELTRANO_VERSION << '\n';
      return kExitConverged;
    }
    if (arg == "--data" || arg == "--output") {
      if (i + 1 >= args.size()) return Usage(err, arg + " needs a file name");
      (arg == "--data" ? dataFile : outputFile) = args[++i];
      continue;
    }
    if (arg.rfind("--data=", 0) == 0) {
      dataFile = arg.substr(7);
      continue;
    }
    if (arg.rfind("--output=", 0) == 0) {
      outputFile = arg.substr(9);
      continue;
    }
    const std::size_t equals = arg.find('=');
    if (arg.rfind("-", 0) == 0 || equals == std::string::npos) return Usage(err, "unknown argument \"" + arg + "\"");
    const int row = RowOfName(arg.substr(0, equals));
    if (row < 0) return Usage(err, "unknown input name \"" + arg.substr(0, equals) + "\"");
    assignments.emplace_back(row, arg.substr(equals + 1));
  }

  ParameterTexts texts = DefaultParameterTexts();
  if (!dataFile.empty()) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(dataFile, ignored);
    const std::string fullPath = absolute.empty() ? dataFile : absolute.string();
    const std::optional<DataLines> lines = ReadDataLines(fullPath);
    if (!lines) {
      err << kDataFileCannotOpenMessage << '\n';
      return kExitDataFile;
    }
    const std::optional<ParameterTexts> values = DataFileValues(*lines);
    if (!values) {
      err << NotACorrectDataFileMessage(fullPath) << '\n';
      return kExitDataFile;
    }
    // As in the window: the fluid constants stay at their defaults.
    for (int row = 0; row < kEditableParameterCount; ++row) texts[row] = (*values)[row];
  }
  for (const auto& [row, text] : assignments) texts[row] = text;

  CalculationSession session;
  CommandLineHost host(err, environment.errorIsTerminal);
  CalculationOutcome outcome;
  try {
    outcome = RunCalculation(session, FixedParameterTexts(texts), outputFile, environment.decimalSeparator, host);
  } catch (const std::exception& error) {
    host.ClearLine();
    err << error.what() << '\n';
    return kExitCalculationError;
  }
  switch (outcome) {
    case CalculationOutcome::InvalidInput:
      return kExitInvalidInput;
    case CalculationOutcome::ReportNotCreated:
      return kExitReportNotOpened;
    case CalculationOutcome::NotConverged:
      return kExitNotConverged;
    case CalculationOutcome::Completed:
    case CalculationOutcome::ResultsNotWritten:
      break;
  }
  out << CompletionText(session.State->LoopCount) << '\n';
  for (const std::string& line : ResultLines(*session.State, environment.decimalSeparator)) out << line << '\n';
  // The calculation converged, but the report lacks its results.
  return outcome == CalculationOutcome::Completed ? kExitConverged : kExitReportNotOpened;
}

}  // namespace veltrano
