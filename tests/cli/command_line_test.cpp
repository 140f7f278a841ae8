#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/fixture_dies.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = VELTRANO_SOURCE_DIR;

using testing::ReadBytes;

using CommandLineTest = testing::CommandLineRunTest;

// Reports of a few dies, kept byte for byte: any change in the arithmetic,
// the searches or the report layout shows here.
class ReportRegressionTest : public CommandLineTest, public ::testing::WithParamInterface<testing::FixtureDie> {};

TEST_P(ReportRegressionTest, ReportIsByteIdenticalToTheFixture) {
  const testing::FixtureDie& c = GetParam();
  std::vector<std::string> args = c.inputs;
  args.emplace_back("--output");
  args.push_back((dir / "report.txt").string());
  ASSERT_EQ(Run(args), kExitConverged) << err.str();
  EXPECT_EQ(ReadBytes(dir / "report.txt"), ReadBytes(kSourceDir / "tests/fixtures/reports" / c.fixture));
}

std::string DieName(const ::testing::TestParamInfo<testing::FixtureDie>& info) {
  const std::string name = info.param.fixture;
  return name.substr(0, name.find('.'));
}

// The dies of a second or more per run form their own suite, which the
// quick loop leaves out (ctest's label "slow").
INSTANTIATE_TEST_SUITE_P(Dies, ReportRegressionTest, ::testing::ValuesIn(testing::FixtureDies(false)), DieName);
INSTANTIATE_TEST_SUITE_P(SlowDies, ReportRegressionTest, ::testing::ValuesIn(testing::FixtureDies(true)), DieName);

TEST_F(CommandLineTest, DefaultRunWritesResultTxtInTheCurrentFolderAndPrintsTheResults) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const int status = Run({});
  fs::current_path(previous);
  ASSERT_EQ(status, kExitConverged) << err.str();
  EXPECT_EQ(out.str(),
            "[ Converged at LOOP 5 ]\n"
            "    Flow Rate (cm3/s)                = 42.15\n"
            "    Coating Thickness (cm)           = 0.04596\n"
            "    Wire Tension (N)                 = 4.306\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(ReadBytes(dir / "Result.txt"), ReadBytes(kSourceDir / "tests/fixtures/reports/default.txt"));
}

TEST_F(CommandLineTest, DataFileSetsTheEightInputsAndNamesOverrideIt) {
  // The example's thin wire, then R3 set on the command line; its eta0 line
  // would be ignored, as in the window.
  std::ofstream(dir / "data.txt", std::ios::binary)
      << "R = 0.02\nR1 = 0.3\nR2 = 0.15\nR3 = 0.2\nL1 = 1.5\nL2 = 0.5\nU = 2000.0\nPin = 100000.0\n"
         "eta0 = 500\ngamma0 = 10.0\ngamma_cr = 10.0\nn = 0.5\n";
  const std::string report = (dir / "report.txt").string();
  ASSERT_EQ(Run({"--data", (dir / "data.txt").string(), "R3=0.15", "--output", report}), kExitConverged) << err.str();
  EXPECT_EQ(ReadBytes(report), ReadBytes(kSourceDir / "tests/fixtures/reports/thin_wire.txt"));
}

TEST_F(CommandLineTest, ExitStatusesAndMessages) {
  const std::string report = (dir / "r.txt").string();
  std::ofstream(dir / "short.txt") << "R = 0.05\n";
  std::ofstream(dir / "bad\x1b[1m.txt") << "R = 0.05\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of what goes to standard error
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, kExitUsage, "veltrano-cli: unknown argument"},
      {{"X=1"}, kExitUsage, "veltrano-cli: unknown input name \"X\""},
      {{"--output"}, kExitUsage, "veltrano-cli: --output needs a file name"},
      {{"--method", "precise", "--method", "classic"}, kExitUsage, "veltrano-cli: --method is given more than once"},
      {{"--output", "a", "--output", "b"}, kExitUsage, "veltrano-cli: --output is given more than once"},
      {{"sweep", "--vary", "U=1,2", "--jobs", "1", "--jobs", "2"},
       kExitUsage,
       "veltrano-cli sweep: --jobs is given more than once"},
      {{"R=abc", "--output", report}, kExitInvalidInput, "Invalid input data!\n"},
      // The input is named, its text shown with control characters escaped.
      {{"R2=1\x1b[2J", "--output", report},
       kExitInvalidInput,
       "Invalid input data!\nThe input R2 = \"1\\x1B[2J\" is not a number"},
      {{"\x1b]0;X=1"}, kExitUsage, "veltrano-cli: unknown input name \"\\x1B]0;X\""},
      {{"--data", (dir / "no\nline.txt").string()}, kExitDataFile, "Data file can not open!\n"},
      {{"--data", ""}, kExitUsage, "veltrano-cli: --data needs a file name"},
      {{"--data="}, kExitUsage, "veltrano-cli: --data needs a file name"},
      {{"L2=-0.5", "--output", report}, kExitInvalidInput, "The die length L2 = -0.5 cm is negative.\n"},
      {{"--output", (dir / "missing" / "r.txt").string()}, kExitReportNotOpened, "File can not open!\n"},
      {{"U=0", "--output", report}, kExitInvalidInput, "The wire speed U = 0 cm/s is not positive.\n"},
      // Melt constants that break a rule are invalid input for every
      // method, refused in one wording before the report is written.
      {{"gamma0=0", "--output", report},
       kExitInvalidInput,
       "The standard shear rate gamma0 = 0 1/s is not positive.\n"},
      {{"eta0=0", "--output", report}, kExitInvalidInput, "The standard viscosity eta0 = 0 Pa.s is not positive.\n"},
      {{"gammacr=-1", "--output", report},
       kExitInvalidInput,
       "The critical shear rate gammacr = -1 1/s is negative.\n"},
      {{"gammacr=-1", "--method", "precise", "--output", report},
       kExitInvalidInput,
       "The critical shear rate gammacr = -1 1/s is negative.\n"},
      {{"n=0", "--method", "precise", "--output", report},
       kExitInvalidInput,
       "The power-law index n = 0 is not positive.\n"},
      {{"L1=10", "L2=1", "--output", report}, kExitCalculationError, "The die is too long"},
      {{"--data", (dir / "none.txt").string()}, kExitDataFile, "Data file can not open!\n"},
      {{"--data", (dir / "short.txt").string()},
       kExitDataFile,
       "\"" + (dir / "short.txt").string() + "\" is not a correct data file!\nLine 2 has no \"=\".\n"},
      {{"--data", (dir / "bad\x1b[1m.txt").string()},
       kExitDataFile,
       "\"" + (dir / "bad\\x1B[1m.txt").string() + "\" is not a correct data file!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(CommandLineTest, NonConvergingCaseLeavesTheInputSectionAndExitsFive) {
  const std::string report = (dir / "r.txt").string();
  ASSERT_EQ(Run({"R1=0.5", "R2=0.5", "R3=0.5", "L1=0.001", "L2=0", "n=1", "Pin=1e6", "--output", report}),
            kExitNotConverged);
  EXPECT_EQ(err.str(), "Sorry, this case does not converge!\n");
  const std::string bytes = ReadBytes(report);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 14);
  EXPECT_TRUE(bytes.ends_with("    Power Law Index n (-)              = 1.000\r\n"));
}

TEST_F(CommandLineTest, CommaLocaleReadsAndWritesCommas) {
  const std::string report = (dir / "r.txt").string();
  // The defaults are shown and used with the locale's symbol: the same numbers.
  ASSERT_EQ(Run({"--output", report}, ','), kExitConverged) << err.str();
  const std::string fromDefaults = ReadBytes(report);
  EXPECT_EQ(Run({"R=0.05", "--output", report}, ','), kExitInvalidInput);  // "." is not the symbol here
  const std::vector<std::string> commaDefaults = {"R=0,05",     "R1=0,3", "R2=0,15",    "R3=0,15",  "L1=1,5",
                                                  "L2=0,5",     "U=2000", "Pin=100000", "eta0=100", "gamma0=10",
                                                  "gammacr=10", "n=0,5",  "--output",   report};
  ASSERT_EQ(Run(commaDefaults, ','), kExitConverged) << err.str();
  std::string expected = ReadBytes(kSourceDir / "tests/fixtures/reports/default.txt");
  std::replace(expected.begin(), expected.end(), '.', ',');
  // Only numbers carry the separator, but "Pa.s" in a label keeps its dot.
  const std::size_t label = expected.find("(Pa,s)");
  ASSERT_NE(label, std::string::npos);
  expected[label + 3] = '.';
  EXPECT_EQ(ReadBytes(report), expected);
  EXPECT_EQ(fromDefaults, expected);
  EXPECT_NE(out.str().find("= 42,15"), std::string::npos);
}

// The wire tension has one signed meaning, positive when the melt holds the
// wire back, everywhere but the report's line, which keeps the magnitude
// that stored reports rely on. On a short die the melt pushes the wire
// forward: the tension is negative.
TEST_F(CommandLineTest, TensionHasOneSignEverywhereButTheReportsLine) {
  const std::vector<std::string> shortDie = {"--method", "precise", "L1=0.05", "L2=0.02"};
  std::vector<std::string> args = shortDie;
  args.insert(args.end(), {"--output", PathOf("r.txt")});
  ASSERT_EQ(Run(args), kExitConverged) << err.str();
  const std::string terminal = out.str();
  const std::string label = "    Wire Tension (N)                 = ";
  const std::size_t line = terminal.find(label);
  ASSERT_NE(line, std::string::npos);
  const std::string shown = terminal.substr(line + label.size(), terminal.find('\n', line) - line - label.size());
  EXPECT_EQ(shown, "-0.1409");
  EXPECT_NE(ReadBytes(PathOf("r.txt")).find(label + "0.1409\r\n"), std::string::npos);

  args = shortDie;
  args.insert(args.end(), {"--no-report", "--json", "-"});
  ASSERT_EQ(Run(args), kExitConverged) << err.str();
  const nlohmann::json document = nlohmann::json::parse(out.str());
  const double tension = document["results"]["wire_tension"];
  EXPECT_NEAR(tension, std::stod(shown), 1e-4);
  // The sign is the force of the melt on the wire, from the stress at the
  // wire along the die: F = -2 pi R * integral of tau_wire dz (Pa cm2 = 1e-4 N).
  double integral = 0;
  const nlohmann::json& stations = document["stations"];
  for (std::size_t k = 1; k < stations.size(); ++k) {
    integral += 0.5 * (stations[k - 1]["tau_wire"].get<double>() + stations[k]["tau_wire"].get<double>()) *
                (stations[k]["z"].get<double>() - stations[k - 1]["z"].get<double>());
  }
  EXPECT_NEAR(-2 * M_PI * 0.05 * integral * 1e-4, tension, 0.01 * std::fabs(tension));

  // The value shown is the one a target aims at: it finds the wire speed back.
  ASSERT_EQ(Run({"target", "--wire-tension", shown, "--vary", "U=1500:2500", "L1=0.05", "L2=0.02"}), kExitConverged)
      << err.str();
  EXPECT_TRUE(out.str().starts_with("U = 2000.") || out.str().starts_with("U = 1999.")) << out.str();
  EXPECT_NE(out.str().find(label + "-0.1409\n"), std::string::npos) << out.str();
}

TEST_F(CommandLineTest, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), kExitConverged);
  EXPECT_NE(out.str().find("Usage: veltrano-cli"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), kExitConverged);
  EXPECT_EQ(out.str().rfind("veltrano-cli ", 0), 0u);
}

}  // namespace
}  // namespace veltrano
