// Rheometer CSV: what a file may hold (comments, blank lines, units in the
// header, columns in any order, a weight) and the line each refusal names.
#include "fit/rheometer_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
