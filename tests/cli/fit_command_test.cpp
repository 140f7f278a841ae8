// veltrano-cli fit: its JSON is the core fit's description, its summary
// goes where the JSON does not, and each kind of failure has its status.
#include "cli/fit_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fit/melt_fit.h"
#include "model/melt_json.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

class FitCommandTest : public testing::CommandLineRunTest {
 protected:
  // A Cross melt with an Arrhenius shift at three temperatures, written to
  // eight digits, and with a comment and a blank line.
  fs::path WriteData(const std::string& name = "data.csv", const std::vector<double>& temperatures = {180, 200, 220}) {
    std::ofstream file(dir / name);
    file << "# synthetic: cross, eta0 3000, lambda 0.2, n 0.3, E 40 kJ/mol at 200 degC\n\n"
         << "temperature (degC),shear_rate (1/s),viscosity (Pa.s)\n";
    for (double temperature : temperatures) {
      const double shift = std::exp(40000 / 8.314462618 * (1 / (temperature + 273.15) - 1 / 473.15));
      for (double rate = 0.01; rate < 5000; rate *= 3) {
        const double viscosity = shift * 3000 / (1 + std::pow(0.2 * shift * rate, 0.7));
        file.precision(8);
        file << temperature << ',' << rate << ',' << viscosity << '\n';
      }
    }
    return dir / name;
  }
};

TEST_F(FitCommandTest, JsonIsTheCoreFitsDescriptionAndTheSummaryGoesElsewhere) {
  const fs::path data = WriteData();
  ASSERT_EQ(Run({"fit", "--model", "cross", "--reference-temperature", "200", data.string()}), kExitConverged)
      << err.str();
  FitRequest request;
  request.model = ViscosityModel::Cross;
  request.referenceTemperature = 200;
  request.name = "fit of data.csv";
  request.source = "veltrano-cli fit of the rheometer data data.csv";
  const MeltDescription expected = FitMelt(ReadRheometerFile(data), request).melt;
  EXPECT_EQ(out.str(), MeltDescriptionText(expected));
  EXPECT_EQ(ParseMeltDescription(out.str()), expected);
  EXPECT_NEAR(expected.parameters.at("eta0"), 3000, 0.01);
  EXPECT_EQ(expected.shift.kind, ShiftKind::Arrhenius);
  // The summary: each fitted number with its error, the fixed ones, the RMS, the default shift.
  const std::string summary = err.str();
  EXPECT_NE(summary.find("Fitted the cross model with the arrhenius shift to 36 points (180 to 220 degC):"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  eta0                    = 3000"), std::string::npos) << summary;
  EXPECT_NE(summary.find(" +- "), std::string::npos) << summary;
  EXPECT_NE(summary.find("eta_inf                 = 0 Pa.s (not fitted)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("reference_temperature   = 200 degC (not fitted)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("RMS error in ln(viscosity): "), std::string::npos) << summary;
  EXPECT_NE(summary.find("Note: The temperature shift is arrhenius, the default"), std::string::npos) << summary;

  // To a file: the same bytes there, the summary on standard output.
  const std::string json = out.str();
  ASSERT_EQ(Run({"fit", "--model=cross", "--reference-temperature=200", data.string(), "--json",
                 (dir / "melt.json").string()}),
            kExitConverged)
      << err.str();
  EXPECT_EQ(ReadBytes(dir / "melt.json"), json);
  EXPECT_EQ(out.str(), summary);
  EXPECT_EQ(err.str(), "");
}

TEST_F(FitCommandTest, OptionsReachTheFit) {
  const fs::path data = WriteData("one.csv", {200});
  ASSERT_EQ(Run({"fit", "--model", "carreau-yasuda", "--eta-inf", "--name", "resin A", data.string()}), kExitConverged)
      << err.str();
  const MeltDescription melt = ParseMeltDescription(out.str());
  EXPECT_EQ(melt.name, "resin A");
  EXPECT_EQ(melt.shift.kind, ShiftKind::None);
  EXPECT_EQ(melt.shift.ReferenceTemperature(), 200);
  EXPECT_TRUE(melt.fit->standardErrors.contains("eta_inf"));
  ASSERT_EQ(Run({"fit", "--model", "truncated-power-law", "--gamma0", "50", data.string()}), kExitConverged)
      << err.str();
  EXPECT_EQ(ParseMeltDescription(out.str()).parameters.at("gamma0"), 50);
}

struct Failure {
  std::vector<std::string> args;
  int status;
  const char* says;
};

TEST_F(FitCommandTest, EachFailureHasItsStatusAndMessage) {
  const std::string data = WriteData().string();
  const std::string one = WriteData("one.csv", {200}).string();
  std::ofstream(dir / "bad.csv") << "temperature,shear_rate,viscosity\n200,1,10\n200,2,-3\n";
  std::ofstream(dir / "power.csv") << "temperature,shear_rate,viscosity\n"
                                      "200,1,1000\n200,10,500\n200,100,250\n200,1000,125\n200,10000,62.5\n";
  const std::string bad = (dir / "bad.csv").string(), power = (dir / "power.csv").string();
  const Failure rows[] = {
      {{"fit", data}, kExitUsage, "--model is required"},
      {{"fit", "--model", "cross"}, kExitUsage, "data is required"},
      {{"fit", "--model", "maxwell", data}, kExitUsage, "--model takes truncated-power-law, power-law"},
      {{"fit", "--model", "cross", "--shift", "vft", data}, kExitUsage, "--shift takes none, arrhenius"},
      {{"fit", "--model", "cross", "--eta-inf", "x", data}, kExitUsage, ""},
      {{"fit", "--model", "power-law", "--eta-inf", data}, kExitUsage, "--eta-inf is for the carreau-yasuda"},
      {{"fit", "--model", "cross", "--gamma0", "10", data}, kExitUsage, "--gamma0 is for the truncated"},
      {{"fit", "--model", "cross", data, "--json", data}, kExitUsage, "name the same file"},
      {{"fit", "--model", "cross", "--reference-temperature", "-300", data},
       kExitInvalidInput,
       "not above absolute zero"},
      {{"fit", "--model", "cross", (dir / "missing.csv").string()}, kExitDataFile, "cannot be read"},
      {{"fit", "--model", "cross", bad}, kExitDataFile, "Line 3: The viscosity viscosity = -3 Pa.s is not positive."},
      {{"fit", "--model", "cross", "--shift", "wlf", one}, kExitDataFile, "one temperature only (200 degC)"},
      {{"fit", "--model", "carreau-yasuda", power}, kExitNotConverged, "determine"},
      {{"fit", "--model", "cross", data, "--json", (dir / "no/such/folder/x.json").string()},
       kExitReportNotOpened,
       "can not be written"},
      // A write that fails after the fit: no summary of a description that is not there.
      {{"fit", "--model", "cross", data, "--json", "/dev/full"}, kExitReportNotOpened, "No space left on device"},
  };
  for (const Failure& row : rows) {
    SCOPED_TRACE(row.args.size() > 2 ? row.args[2] : row.args.back());
    EXPECT_EQ(Run(row.args), row.status) << err.str();
    EXPECT_NE(err.str().find(row.says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

// A fit that fails after its output is claimed leaves the old file as it
// was, and nothing beside it (no temporary file, no lock).
TEST_F(FitCommandTest, AFailedFitLeavesTheOldFileWhole) {
  std::ofstream(dir / "power.csv") << "temperature,shear_rate,viscosity\n"
                                      "200,1,1000\n200,10,500\n200,100,250\n200,1000,125\n200,10000,62.5\n";
  const std::string old = "{\"name\": \"the melt before\"}\n";
  std::ofstream(dir / "melt.json") << old;
  const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  EXPECT_EQ(
      Run({"fit", "--model", "carreau-yasuda", (dir / "power.csv").string(), "--json", (dir / "melt.json").string()}),
      kExitNotConverged)
      << err.str();
  EXPECT_EQ(ReadBytes(dir / "melt.json"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
  EXPECT_EQ(out.str(), "");
}

// On a terminal the fit draws its progress on standard error and clears it
// before the summary; Ctrl+C (the cancel flag, set here before the fit
// starts) stops it at its first report with status 130 and nothing written.
TEST_F(FitCommandTest, ProgressOnATerminalAndCtrlCStopsWithNothingWritten) {
  const fs::path data = WriteData();
  const std::string old = "{\"name\": \"the melt before\"}\n";
  std::ofstream(dir / "melt.json") << old;
  const std::vector<std::string> args = {"fit",         "--model", "cross",
                                         data.string(), "--json",  (dir / "melt.json").string()};
  CommandLineEnvironment terminal;
  terminal.errorIsTerminal = true;
  ASSERT_EQ(RunCommandLine(args, out, err, terminal), kExitConverged) << err.str();
  EXPECT_EQ(err.str().rfind("\r\033[Kfit: search 1 of ", 0), 0u) << err.str();
  EXPECT_TRUE(err.str().ends_with("\r\033[K")) << err.str();
  EXPECT_EQ(out.str().rfind("Fitted the cross model", 0), 0u) << out.str();
  const std::string fitted = ReadBytes(dir / "melt.json");

  std::ofstream(dir / "melt.json") << old;
  const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  const std::atomic<bool> interrupted{true};
  terminal.cancel = &interrupted;
  out.str("");
  err.str("");
  EXPECT_EQ(RunCommandLine(args, out, err, terminal), kExitInterrupted);
  EXPECT_EQ(err.str().rfind("\r\033[Kfit: search 1 of ", 0), 0u) << err.str();
  EXPECT_TRUE(err.str().ends_with(", 1 evaluations\r\033[Kveltrano-cli: interrupted\n")) << err.str();
  EXPECT_EQ(ReadBytes(dir / "melt.json"), old);
  EXPECT_NE(fitted, old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace veltrano
