#include "report/report_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/errors.h"
#include "report/report_text.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A number text of the report written with the given decimal separator.
std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

// The input section of the default inputs, η and γ as Shift-JIS byte pairs.
std::string DefaultInputSection(char separator = '.') {
  const std::vector<std::pair<std::string, std::string>> labelled = {
      {"    Wire Radius R (cm)                 = ", "0.05000"},
      {"    Die Radius R1 (cm)                 = ", "0.30000"},
      {"    Die Radius R2 (cm)                 = ", "0.15000"},
      {"    Die Radius R3 (cm)                 = ", "0.15000"},
      {"    Die Length L1 (cm)                 = ", "1.5000"},
      {"    Die Length L2 (cm)                 = ", "0.5000"},
      {"    Wire Speed U (cm/s)                = ", "2000.00"},
      {"    Inlet Pressure Pin (Pa)            = ", "100000"},
      {"    Standard Viscosity \x83\xC5"
       "0 (Pa.s)      = ",
       "100"},
      {"    Standard Shear Rate \x83\xC1"
       "0 (1/s)      = ",
       "10.0000"},
      {"    Critical Shear Rate \x83\xC1"
       "cr (1/s)     = ",
       "10.0000"},
      {"    Power Law Index n (-)              = ", "0.500"},
  };
  std::vector<std::string> lines = {"", "       [ Input Data ]"};
  for (const auto& [label, value] : labelled) lines.push_back(label + WithSeparator(value, separator));
  return Lines(lines);
}

const std::string kResultsHeading = Lines({
    "",
    "",
    "       [ Results ]",
    // One report line each, split only to fit the source's width.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "   Z       Rd         P        dP/dz       Uz0     Uz1     Uz2     Uz3     Uz4     Uz5     Uz6     Uz7     Uz8  "
    "   Uz9     Uz10",
    "  (cm)    (cm)       (Pa)     (Ps/cm)     <----------------------------------------(cm/s)-----------------------"
    "-------------->",
});

// Flow rate 0.0123456, coating thickness 0.0123456, wire tension -1.23456.
std::string ResultLines(char separator = '.') {
  return Lines({
      "",
      "    Flow Rate (cm3/s)                = " + WithSeparator("0.01235", separator),
      "    Coating Thickness (cm)           = " + WithSeparator("0.01235", separator),
      "    Wire Tension (N)                 = " + WithSeparator("1.235", separator),
  });
}

std::string ReadAll(const fs::path& path) { return testing::ReadBytes(path); }

std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Station 0 (z 0, Rd 0.3, P 1E05) and station 1 with the illustration's values.
CalculationResult IllustrationResult() {
  CalculationResult result;
  result.converged = true;
  result.stations.resize(2);
  Station& inlet = result.stations[0];
  inlet.z = 0;
  inlet.rd = 0.3;
  inlet.p = 100000;
  inlet.dpdz = -555555;  // not shown for the inlet
  Station& first = result.stations[1];
  first.z = 0.005;
  first.rd = 0.2995;
  first.p = 99512.34;
  first.dpdz = -97503.12;
  const double shown[] = {2000, 1803.46, 1590.12, 1361.7, 1119.94, 866.58, 603.35, 331.97, 124.6, 35.07, 0.04};
  for (int node = 0; node < kNodeCount; ++node) {
    first.u[node] = node % 2 == 0 ? shown[node / 2] : -777;  // odd nodes are not shown
  }
  result.flowRate = 0.0123456;
  result.coatingThickness = 0.0123456;
  result.wireTension = -1.23456;
  return result;
}

// The report of one calculation: claim, input section, and the results when given.
bool WriteReport(const std::string& file, char separator, const CalculationResult* result) {
  std::unique_ptr<ReportFile> report = ReportFile::Claim(file);
  if (!report) return false;
  report->WriteInputEcho(testing::DefaultParameters(), separator);
  return result == nullptr || report->WriteResults(*result, separator);
}

class ReportFileTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file = PathOf("Result.txt");
  }

  std::string file;
};

TEST_F(ReportFileTest, InputSectionReplacesAnEarlierReport) {
  std::ofstream(file) << std::string(5000, 'x');
  ASSERT_TRUE(WriteReport(file, '.', nullptr));
  EXPECT_EQ(ReadAll(file), DefaultInputSection());
  // Nothing beside the report is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ReportFileTest, ResultsAreAppendedToTheInputSection) {
  const CalculationResult result = IllustrationResult();
  ASSERT_TRUE(WriteReport(file, '.', &result));
  EXPECT_EQ(ReadAll(file), DefaultInputSection() + kResultsHeading +
                               Lines({
                                   "  0.000  0.3000        1E05 ",
                                   "  0.005  0.2995       99512     -97503   2000.00 1803.46 1590.12 1361.70 1119.94 "
                                   " 866.58  603.35  331.97  124.60   35.07    0.04",
                               }) +
                               ResultLines());
}

TEST_F(ReportFileTest, NoStepsLeavesOnlyTheInletRow) {
  CalculationResult result = IllustrationResult();
  result.stations.resize(1);
  ASSERT_TRUE(WriteReport(file, '.', &result));
  EXPECT_EQ(ReadAll(file),
            DefaultInputSection() + kResultsHeading + Lines({"  0.000  0.3000        1E05 "}) + ResultLines());
}

TEST_F(ReportFileTest, DefaultGridGivesOneRowPerStationInOrder) {
  CalculationResult result = IllustrationResult();
  result.stations.resize(401);
  for (int k = 1; k <= 400; ++k) {
    result.stations[k].z = 0.005 * k;
    result.stations[k].rd = 0.15;
    result.stations[k].p = 400 - k;
  }
  ASSERT_TRUE(WriteReport(file, '.', &result));
  const std::string text = ReadAll(file);

  // Every line ends in CR LF, and no CR or LF stands anywhere else.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    ASSERT_GT(lf, start);
    ASSERT_EQ(text[lf - 1], '\r') << "line " << lines.size() + 1;
    lines.push_back(text.substr(start, lf - 1 - start));
    ASSERT_EQ(lines.back().find('\r'), std::string::npos);
  }
  ASSERT_EQ(start, text.size());
  ASSERT_EQ(lines.size(), 424u);

  EXPECT_EQ(lines[19], "  0.000  0.3000        1E05 ");
  EXPECT_EQ(lines[20].substr(0, 28), "  0.005  0.1500         399 ");
  EXPECT_EQ(lines[218].substr(0, 28), "  0.995  0.1500         201 ");
  EXPECT_EQ(lines[419].substr(0, 28), "  2.000  0.1500           0 ");
  for (int row = 20; row < 420; ++row) EXPECT_EQ(lines[row].size(), 128u) << "line " << row + 1;
  EXPECT_EQ(lines[420], "");
  EXPECT_EQ(lines[423], "    Wire Tension (N)                 = 1.235");
}

TEST_F(ReportFileTest, CommaSeparatorReachesEveryNumber) {
  CalculationResult result = IllustrationResult();
  result.stations[1].p = 1234567;
  result.stations[1].u[0] = 12345678.9;  // too wide for its column: the row grows
  ASSERT_TRUE(WriteReport(file, ',', &result));
  EXPECT_EQ(ReadAll(file), DefaultInputSection(',') + kResultsHeading +
                               Lines({
                                   "  0,000  0,3000        1E05 ",
                                   "  0,005  0,2995   1,2346E06     -97503   1,234568E07 1803,46 1590,12 1361,70 "
                                   "1119,94  866,58  603,35  331,97  124,60   35,07    0,04",
                               }) +
                               ResultLines(','));
}

TEST_F(ReportFileTest, UnopenableNamesAreTurnedAwayWithTheMessage) {
  const std::string missingFolder = (dir / "no such folder").string();
  std::string longPath = dir.string() + "/";
  while (longPath.size() <= 4200) longPath += "./";
  const std::vector<std::string> names = {
      missingFolder + "/Result.txt",
      "",
      dir.string(),                            // a folder
      (dir / std::string(256, 'a')).string(),  // a name beyond the longest file name
      longPath + "Result.txt",                 // a path beyond the longest path
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 80));
    EXPECT_EQ(ReportFile::Claim(name), nullptr);
  }
  EXPECT_FALSE(fs::exists(missingFolder));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ReportFileTest, ResultsThatCannotBeCreatedLeaveTheInputSection) {
  std::unique_ptr<ReportFile> report = ReportFile::Claim(file);
  ASSERT_NE(report, nullptr);
  report->WriteInputEcho(testing::DefaultParameters(), '.');
  // A folder where the new report would be written stands in for a folder
  // that no longer takes new files (which root could write all the same).
  fs::create_directory(dir / ".Result.txt.veltrano-tmp");
  EXPECT_FALSE(report->WriteResults(IllustrationResult(), '.'));
  EXPECT_EQ(ReadAll(file), DefaultInputSection());
}

TEST_F(ReportFileTest, OneCalculationAtATimeHoldsAName) {
  std::unique_ptr<ReportFile> first = ReportFile::Claim(file);
  ASSERT_NE(first, nullptr);
  first->WriteInputEcho(testing::DefaultParameters(), '.');
  // A second calculation on the same name is refused while the first runs,
  // and the first's report stays its own.
  EXPECT_EQ(ReportFile::Claim(file), nullptr);
  ASSERT_TRUE(first->WriteResults(IllustrationResult(), '.'));
  first.reset();
  EXPECT_EQ(ReadAll(file).substr(0, DefaultInputSection().size()), DefaultInputSection());
  EXPECT_NE(ReportFile::Claim(file), nullptr);
  // Neither the lock nor a temporary file is left beside the report.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ReportFileTest, FileLockedByAnotherWriterIsNeitherOpenedNorEmptied) {
  std::ofstream(file) << "keep";
  // An open-file-description lock conflicts with the report's lock even
  // within this process, so it stands in for another program.
  const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);

  EXPECT_EQ(ReportFile::Claim(file), nullptr);
  ::close(other);
  EXPECT_EQ(ReadAll(file), "keep");

  // Once the lock is gone the report is written.
  EXPECT_TRUE(WriteReport(file, '.', nullptr));
  EXPECT_EQ(ReadAll(file), DefaultInputSection());
}

TEST_F(ReportFileTest, WriteFailureThrowsAndClosesTheFile) {
  // /dev/full opens, then refuses every write.
  const std::string full = "/dev/full";
  const std::string expected = "Error writing the report file \"/dev/full\": No space left on device.";
  const std::size_t descriptors = OpenDescriptorCount();
  try {
    WriteReport(full, '.', nullptr);
    ADD_FAILURE() << "WriteInputEcho did not throw";
  } catch (const ReportWriteError& error) {
    EXPECT_EQ(std::string(error.what()), expected);
  }
  try {
    std::unique_ptr<ReportFile> report = ReportFile::Claim(full);
    ASSERT_NE(report, nullptr);
    report->WriteResults(IllustrationResult(), '.');
    ADD_FAILURE() << "WriteResults did not throw";
  } catch (const ReportWriteError& error) {
    EXPECT_EQ(std::string(error.what()), expected);
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// The layout alone, without a file: the default result's lines, CR LF
// ended, are the fixture report.
TEST(ReportTextTest, DefaultResultsLinesAreTheFixtureReport) {
  SilentView view;
  const CalculationResult result = Solve(testing::DefaultParameters(), view);
  std::string text;
  for (const std::vector<std::string>& section :
       {InputSectionLines(result.inputs, '.'), ResultSectionLines(result, '.')}) {
    for (const std::string& line : section) text += line + kReportLineEnd;
  }
  EXPECT_EQ(text, testing::ReadBytes(fs::path(VELTRANO_SOURCE_DIR) / "tests/fixtures/reports/default.txt"));
}

}  // namespace
}  // namespace veltrano
