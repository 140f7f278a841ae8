#include "model/parameters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <limits>

#include "model/input_rules.h"
#include "report/report_text.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

struct ParseCase {
  std::string text;
  std::optional<double> expected;  // nothing: the text is rejected
};

TEST(ParseNumberTest, ConvertsTheTableOfTexts) {
  const std::vector<ParseCase> cases = {
      {" 1.5 ", 1.5},
      {"+2e3", 2000},
      {"-0.5E-1", -0.05},
      {".5", 0.5},
      {"5.", 5},
      {"1e", 1},
      {".", 0},
      {"+.", 0},
      {"-.", 0},
      {"1e-400", 0},
      {"0e0500", 0},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"E5", std::nullopt},
      {"1,5", std::nullopt},
      {"1 000", std::nullopt},
      {"1.5.2", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5cm", std::nullopt},
      {"1.5\t", std::nullopt},
      {"\t1.5", std::nullopt},
      {"1e400", std::nullopt},
      {"1e0500", std::nullopt},
      {"0e5000", std::nullopt},
      {"INF", std::nullopt},
      {"NAN", std::nullopt},
      {"--1", std::nullopt},
      {"1e+-5", std::nullopt},
      {"0.1", 0.1},
      {"000123.4500", 123.45},
      {"1e-320", 1e-320},  // a subnormal double
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const std::optional<long double> value = ParseNumber(c.text, '.');
    // Beyond the double range counts as a failure once stored.
    const bool accepted = value && std::isfinite(static_cast<double>(*value));
    ASSERT_EQ(accepted, c.expected.has_value());
    if (accepted) {
      EXPECT_EQ(static_cast<double>(*value), *c.expected);
    }
  }
}

TEST(ParseNumberTest, ExponentDigitsStopAtFiveHundred) {
  // "1e0500" takes all five digits (reaching 500) and overflows; "1e-0500"
  // underflows to zero; a digit after 500 is left over and rejects the text.
  EXPECT_FALSE(std::isfinite(static_cast<double>(ParseNumber("1e0500", '.').value())));
  EXPECT_EQ(static_cast<double>(ParseNumber("1e-0500", '.').value()), 0.0);
  EXPECT_FALSE(ParseNumber("1e-5000", '.').has_value());
  EXPECT_FALSE(ParseNumber("1e49999", '.').has_value());
  EXPECT_EQ(static_cast<double>(ParseNumber("1e499", '.').value()), INFINITY);
}

TEST(ParseNumberTest, DecimalSeparatorIsAParameter) {
  EXPECT_EQ(static_cast<double>(ParseNumber("0,05", ',').value()), 0.05);
  EXPECT_FALSE(ParseNumber("0.05", ',').has_value());
  EXPECT_FALSE(ParseNumber("1,5,", ',').has_value());
}

TEST(ParseNumberTest, IsCorrectlyRoundedForManyDigits) {
  EXPECT_EQ(static_cast<double>(ParseNumber("0.1000000000000000055511151231257827", '.').value()), 0.1);
  EXPECT_EQ(static_cast<double>(ParseNumber(std::string(400, '0') + "2.5e-1", '.').value()), 0.25);
}

TEST(ParseNumberTest, LeavesErrnoAndFloatingPointFlagsAsTheyWere) {
  // The calculation detects its arithmetic faults by these flags, so a text
  // that overflows or underflows in the conversion must not raise them.
  for (const char* text : {"1e4933", "1e-4999", "1e-4940", "0.1", "x"}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    errno = 0;
    ParseNumber(text, '.');
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT) << text;
    EXPECT_EQ(errno, 0) << text;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(ReadParametersTest, DefaultTextsGiveTheDefaultValues) {
  ParameterSet params;
  ASSERT_EQ(ReadParameters(DefaultParameterTexts(), '.', params), std::nullopt);
  const double expected[] = {0.05, 0.3, 0.15, 0.15, 1.5, 0.5, 2000, 100000, 100, 10, 10, 0.5};
  for (int row = 0; row < kParameterCount; ++row) {
    EXPECT_EQ(params.*kParameters[row].field, expected[row]) << kParameters[row].name;
  }
}

TEST(ReadParametersTest, StopsAtTheFirstBadTextKeepingEarlierRows) {
  ParameterSet params;
  for (const ParameterInfo& info : kParameters) params.*info.field = -7;
  ParameterTexts texts = DefaultParameterTexts();
  texts[4] = "abc";  // Edit4, the die length L1
  EXPECT_EQ(ReadParameters(texts, '.', params), 4);
  EXPECT_EQ(params.WireRadius, 0.05);
  EXPECT_EQ(params.DieRadius1, 0.3);
  EXPECT_EQ(params.DieRadius2, 0.15);
  EXPECT_EQ(params.DieRadius3, 0.15);
  EXPECT_EQ(params.DieLength1, -7);
  EXPECT_EQ(params.PowerIndex, -7);
}

TEST(ReadParametersTest, OverflowOnStoringFailsLikeABadText) {
  ParameterTexts texts = DefaultParameterTexts();
  texts[7] = "1e309";  // fits long double, not double
  ParameterSet params;
  EXPECT_EQ(ReadParameters(texts, '.', params), 7);
  EXPECT_EQ(params.InletPressure, 0);
  EXPECT_EQ(params.WireSpeed, 2000);
}

TEST(ReadParametersTest, CommaSeparatorRejectsDotTextsAtTheFirstBox) {
  ParameterSet params;
  EXPECT_EQ(ReadParameters(DefaultParameterTexts(), ',', params), 0);
  EXPECT_EQ(params.WireRadius, 0);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// Twelve distinct inputs: a value stored into another input's field, or
// echoed on another input's line, cannot hide behind an equal neighbour.
struct DistinctInput {
  const char* name;
  const char* text;
  double value;
  const char* reportLine;  // the report's echo of it
};

TEST(InputsTableTest, EachOfTwelveDistinctInputsLandsInItsOwnFieldAndLine) {
  const DistinctInput inputs[kParameterCount] = {
      {"R", "0.041", 0.041, "    Wire Radius R (cm)                 = 0.04100"},
      {"R1", "0.31", 0.31, "    Die Radius R1 (cm)                 = 0.31000"},
      {"R2", "0.17", 0.17, "    Die Radius R2 (cm)                 = 0.17000"},
      {"R3", "0.13", 0.13, "    Die Radius R3 (cm)                 = 0.13000"},
      {"L1", "1.3", 1.3, "    Die Length L1 (cm)                 = 1.3000"},
      {"L2", "0.7", 0.7, "    Die Length L2 (cm)                 = 0.7000"},
      {"U", "1900", 1900, "    Wire Speed U (cm/s)                = 1900.00"},
      {"Pin", "123000", 123000, "    Inlet Pressure Pin (Pa)            = 123000"},
      {"eta0", "150", 150,
       "    Standard Viscosity \x83\xC5"
       "0 (Pa.s)      = 150"},
      {"gamma0", "5", 5,
       "    Standard Shear Rate \x83\xC1"
       "0 (1/s)      = 5.0000"},
      {"gammacr", "20", 20,
       "    Critical Shear Rate \x83\xC1"
       "cr (1/s)     = 20.0000"},
      {"n", "0.45", 0.45, "    Power Law Index n (-)              = 0.450"},
  };
  ParameterTexts texts;
  for (const DistinctInput& input : inputs) texts[ParameterRow(input.name)] = input.text;
  ParameterSet params;
  ASSERT_EQ(ReadParameters(texts, '.', params), std::nullopt);
  const ParameterSet byName = {.WireRadius = 0.041,
                               .DieRadius1 = 0.31,
                               .DieRadius2 = 0.17,
                               .DieRadius3 = 0.13,
                               .DieLength1 = 1.3,
                               .DieLength2 = 0.7,
                               .WireSpeed = 1900,
                               .InletPressure = 123000,
                               .Eta0 = 150,
                               .Gamma0 = 5,
                               .GammaCr = 20,
                               .PowerIndex = 0.45};
  const std::vector<std::string> echo = InputSectionLines(params, '.');
  ASSERT_EQ(echo.size(), 2u + kParameterCount);
  for (int row = 0; row < kParameterCount; ++row) {
    SCOPED_TRACE(inputs[row].name);
    EXPECT_EQ(kParameters[row].name, inputs[row].name);  // the table lists them in reading order
    EXPECT_EQ(params.*kParameters[row].field, inputs[row].value);
    EXPECT_EQ(byName.*kParameters[row].field, inputs[row].value);
    EXPECT_EQ(echo[2 + row], inputs[row].reportLine);
  }
}

struct GeometryCase {
  const char* assignment;
  std::optional<std::string> problem;
};

TEST(GeometryProblemTest, RefusesOnlyDiesThatCannotExist) {
  const GeometryCase cases[] = {
      {"L2=-0.5", "The die length L2 = -0.5 cm is negative."},
      {"L1=-0.01", "The die length L1 = -0.01 cm is negative."},
      {"R=0", "The wire radius R = 0 cm is not positive."},
      {"R=-0.05", "The wire radius R = -0.05 cm is not positive."},
      {"R2=0.05", "The die radius R2 = 0.05 cm is not larger than the wire radius R = 0.05 cm."},
      {"R3=0.01", "The die radius R3 = 0.01 cm is not larger than the wire radius R = 0.05 cm."},
      {"U=0", "The wire speed U = 0 cm/s is not positive."},
      {"U=-2000", "The wire speed U = -2000 cm/s is not positive."},
      // Odd but possible, and calculated today.
      {"R3=0.4", std::nullopt},
      {"R2=0.35", std::nullopt},
      {"L2=0", std::nullopt},
      {"L2=-0", std::nullopt},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.assignment);
    ParameterTexts texts = DefaultParameterTexts();
    const std::string assignment = c.assignment;
    const std::size_t equals = assignment.find('=');
    texts[ParameterRow(assignment.substr(0, equals))] = assignment.substr(equals + 1);
    ParameterSet params;
    ASSERT_EQ(ReadParameters(texts, '.', params), std::nullopt);
    const std::optional<InputProblem> problem = GeometryProblem(params);
    EXPECT_EQ(problem ? std::optional<std::string>(problem->message) : std::nullopt, c.problem);
    if (problem) {
      EXPECT_EQ(kParameters[problem->row].name, assignment.substr(0, equals));
    }
  }
}

}  // namespace
}  // namespace veltrano
