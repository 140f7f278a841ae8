// Rheometer CSV: what a file may hold (comments, blank lines, units in the
// header, columns in any order, a weight) and the line each refusal names.
#include "fit/rheometer_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace veltrano {
namespace {

TEST(RheometerDataTest, ReadsPointsPastCommentsBlankLinesAndUnits) {
  const RheometerData data = ParseRheometerCsv(
      "\xEF\xBB\xBF# capillary rheometer, grade X\r\n"
      "\r\n"
      "Shear rate (1/s), \"viscosity [Pa.s]\", temperature (degC), weight\r\n"
      "10, 1500.5, 190, 1\r\n"
      "  # a repeated point left out\n"
      "+1e2,8.5e2,190,0.5\n"
      "\n");
  ASSERT_EQ(data.points.size(), 2u);
  EXPECT_EQ(data.points[0].shearRate, 10);
  EXPECT_EQ(data.points[0].viscosity, 1500.5);
  EXPECT_EQ(data.points[0].temperature, 190);
  EXPECT_EQ(data.points[0].line, 4);
  EXPECT_EQ(data.points[1].shearRate, 100);
  EXPECT_EQ(data.points[1].weight, 0.5);
  EXPECT_EQ(data.points[1].line, 6);
  // Without a weight column every point weighs 1.
  EXPECT_EQ(ParseRheometerCsv("temperature,shear_rate,viscosity\n200,1,10\n").points[0].weight, 1);
}

struct BadData {
  const char* text;
  int line;
  const char* says;
};

TEST(RheometerDataTest, RefusesBadDataNamingTheLine) {
  const BadData rows[] = {
      {"", 0, "no header line"},
      {"# only a comment\n\n", 0, "no header line"},
      {"temperature,shear_rate,viscosity\n# nothing measured\n", 0, "no points"},
      {"temperature,shear_rate\n200,1\n", 1, "no column viscosity"},
      {"temperature,shear_rate,viscosity,pressure\n", 1, "\"pressure\" is none of"},
      {"temperature,shear_rate,viscosity,Temperature (C)\n", 1, "temperature twice"},
      {"temperature,shear_rate,viscosity\n200,1,10\n200,10\n", 3, "2 fields where the header names 3"},
      {"temperature,shear_rate,viscosity\n200,1,10,4\n", 2, "4 fields"},
      {"temperature,shear_rate,viscosity\n200,1,10\n200,abc,10\n", 3, "shear_rate \"abc\" is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,1.5.0\n", 2, "is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,10 Pa.s\n", 2, "is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,\n", 2, "\"\" is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,nan\n", 2, "not a finite number"},
      {"temperature,shear_rate,viscosity\n200,inf,10\n", 2, "not a finite number"},
      {"temperature,shear_rate,viscosity\n200,0,10\n", 2, "shear_rate = 0 1/s is not positive"},
      {"temperature,shear_rate,viscosity\n200,1,-10\n", 2, "viscosity = -10 Pa.s is not positive"},
      {"temperature,shear_rate,viscosity\n-300,1,10\n", 2, "not above absolute zero"},
      {"temperature,shear_rate,viscosity,weight\n200,1,10,0\n", 2, "weight = 0 is not positive"},
      // A field is shown as UTF-8 text that cannot garble a terminal: bytes
      // that are no UTF-8 character (a surrogate's among them), and control
      // characters, as "?".
      {"temperature,shear_rate,viscosity,temp\xFF\xFE"
       "eut\n",
       1, "column \"temp??eut\" is none of"},
      {"temperature,shear_rate,viscosity\n200,1,10\xC3\n", 2, "\"10?\" is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,1\x1B[2J\xC2\x9B"
       "0\n",
       2, "\"1?[2J?0\" is not a number"},
      {"temperature,shear_rate,viscosity\n200,1,\xED\xA0\x80\n", 2, "\"???\" is not a number"},
  };
  for (const BadData& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      ParseRheometerCsv(row.text);
      ADD_FAILURE() << "accepted";
    } catch (const RheometerDataError& error) {
      EXPECT_EQ(error.Line(), row.line);
      const std::string message = error.what();
      EXPECT_NE(message.find(row.says), std::string::npos) << message;
      if (row.line > 0) EXPECT_EQ(message.rfind("Line " + std::to_string(row.line) + ": ", 0), 0u) << message;
    }
  }
}

// A long file tells the fit's watch how far it has read, and stops when asked.
TEST(RheometerDataTest, ReadingReportsItsLinesAndStopsWhenAsked) {
  std::string text = "temperature,shear_rate,viscosity\n";
  for (int k = 0; k < 3 * kReportedLines; ++k) text += "200,1,10\n";
  std::vector<int> lines;
  FitWatch watch;
  watch.progress = [&lines](const FitProgress& progress) {
    EXPECT_EQ(progress.stage, FitProgress::Stage::Reading);
    lines.push_back(progress.lines);
  };
  EXPECT_EQ(ParseRheometerCsv(text, watch).points.size(), 3u * kReportedLines);
  EXPECT_EQ(lines, (std::vector<int>{kReportedLines, 2 * kReportedLines, 3 * kReportedLines}));
  std::atomic<bool> stop{false};
  watch.cancel = &stop;
  watch.progress = [&](const FitProgress& progress) {
    if (progress.lines == 2 * kReportedLines) stop.store(true);
  };
  EXPECT_THROW(ParseRheometerCsv(text, watch), CalculationCancelled);
}

// A long field is shown by its first 40 characters, never cut inside one.
TEST(RheometerDataTest, ShowsALongFieldByItsFirstFortyCharacters) {
  std::string field;
  for (int k = 0; k < 41; ++k) field += "\u00e9";
  try {
    ParseRheometerCsv("temperature,shear_rate,viscosity\n200,1," + field + "\n");
    ADD_FAILURE() << "accepted";
  } catch (const RheometerDataError& error) {
    const std::string shown = "\"" + field.substr(0, 80) + "...\" is not a number";
    EXPECT_NE(std::string(error.what()).find(shown), std::string::npos) << error.what();
  }
}

// Columns from a program: the same points as the same numbers in a file,
// and the same rules, naming the point.
TEST(RheometerDataTest, ColumnsKeepTheFilesRules) {
  const std::vector<double> temperature{190, 210}, rate{10, 100}, viscosity{1500.5, 850}, weight{1, 0.5};
  const RheometerData data = RheometerDataOf(temperature, rate, viscosity, weight);
  const RheometerData read =
      ParseRheometerCsv("temperature,shear_rate,viscosity,weight\n190,10,1500.5,1\n210,100,850,0.5\n");
  ASSERT_EQ(data.points.size(), read.points.size());
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    EXPECT_EQ(data.points[i].temperature, read.points[i].temperature);
    EXPECT_EQ(data.points[i].shearRate, read.points[i].shearRate);
    EXPECT_EQ(data.points[i].viscosity, read.points[i].viscosity);
    EXPECT_EQ(data.points[i].weight, read.points[i].weight);
  }
  EXPECT_EQ(RheometerDataOf(temperature, rate, viscosity, {}).points[1].weight, 1);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> temperature, rate, viscosity, weight;
    const char* says;
  } rows[] = {
      {{}, {}, {}, {}, "no points"},
      {{200, 200}, {1}, {10, 5}, {}, "temperature (2), shear_rate (1), viscosity (2) do not have the same length"},
      {{200}, {1}, {10}, {1, 1}, "weight (2)"},
      {{200, 200}, {1, 2}, {10, -5}, {}, "Point 1: The viscosity viscosity = -5 Pa.s is not positive."},
      {{200, -300}, {1, 2}, {10, 5}, {}, "Point 1: The temperature temperature = -300 degC is not above absolute zero"},
      {{200}, {nan}, {10}, {}, "Point 0: The shear rate shear_rate"},
      {{200}, {1}, {10}, {0}, "Point 0: The weight weight = 0 is not positive."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    try {
      RheometerDataOf(row.temperature, row.rate, row.viscosity, row.weight);
      ADD_FAILURE() << "accepted";
    } catch (const RheometerDataError& error) {
      EXPECT_EQ(error.Line(), 0);
      EXPECT_NE(std::string(error.what()).find(row.says), std::string::npos) << error.what();
    }
  }
}

TEST(RheometerDataTest, FileErrorsNameTheFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrano_rheometer_test";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "data.csv";
  std::ofstream(file) << "temperature,shear_rate,viscosity\n200,1,x\n";
  try {
    ReadRheometerFile(file);
    ADD_FAILURE() << "accepted";
  } catch (const RheometerDataError& error) {
    EXPECT_EQ(error.Line(), 2);
    EXPECT_EQ(std::string(error.what()).rfind(file.string() + ": Line 2: ", 0), 0u) << error.what();
  }
  for (const std::filesystem::path& unreadable : {folder / "missing.csv", folder}) {
    try {
      ReadRheometerFile(unreadable);
      ADD_FAILURE() << "read " << unreadable;
    } catch (const RheometerDataError& error) {
      EXPECT_EQ(error.Line(), 0);
      EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos) << error.what();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace veltrano
