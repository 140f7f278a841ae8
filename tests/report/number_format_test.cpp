#include "report/number_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veltrano {
namespace {

constexpr NumberFormat kFixed = NumberFormat::Fixed;
constexpr NumberFormat kGeneral = NumberFormat::General;

struct FormatCase {
  double value;
  NumberFormat kind;
  int precision;
  int digits;
  char separator;
  std::string text;
};

void ExpectFormats(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << c.value << (c.kind == kFixed ? " Fixed " : " General ")
                                      << c.precision << "/" << c.digits << " '" << c.separator << "'");
    EXPECT_EQ(FormatNumber(c.value, c.kind, c.precision, c.digits, c.separator), c.text);
  }
}

TEST(FormatNumberTest, WorkedValues) {
  ExpectFormats({
      {0.05, kFixed, 7, 5, '.', "0.05000"},
      {0.3, kFixed, 7, 5, '.', "0.30000"},
      {1.5, kFixed, 7, 4, '.', "1.5000"},
      {2000.0, kFixed, 7, 2, '.', "2000.00"},
      {10.0, kFixed, 9, 4, '.', "10.0000"},
      {0.5, kFixed, 5, 3, '.', "0.500"},
      {1234.5678, kFixed, 6, 3, '.', "1234.570"},
      {123456.7, kFixed, 6, 3, '.', "123457.000"},
      {1234567.0, kFixed, 6, 3, '.', "1.23457E006"},
      {999999.9999, kFixed, 6, 3, '.', "1E006"},
      {12345678.9, kFixed, 7, 5, '.', "1.234568E7"},
      {0.0123456, kFixed, 6, 3, '.', "0.012"},
      {0.0006, kFixed, 6, 3, '.', "0.001"},
      {-0.0006, kFixed, 6, 3, '.', "-0.001"},
      {-0.0004, kFixed, 6, 3, '.', "0.000"},
      {0.125, kFixed, 7, 2, '.', "0.13"},
      {2.675, kFixed, 7, 2, '.', "2.67"},
      {99.995, kFixed, 7, 2, '.', "100.00"},
      {0.0, kFixed, 7, 2, '.', "0.00"},
      {100000.0, kGeneral, 11, 3, '.', "100000"},
      {100.0, kGeneral, 11, 3, '.', "100"},
      {123456789012.0, kGeneral, 11, 3, '.', "1.2345678901E011"},
      {100000.0, kGeneral, 5, 2, '.', "1E05"},
      {1234567.0, kGeneral, 5, 2, '.', "1.2346E06"},
      {-123456.0, kGeneral, 5, 2, '.', "-1.2346E05"},
      {12345.6, kGeneral, 5, 2, '.', "12346"},
      {99999.5, kGeneral, 5, 2, '.', "1E05"},
      {-98765.4321, kGeneral, 5, 2, '.', "-98765"},
      {0.0001234, kGeneral, 5, 2, '.', "0.0001234"},
      {0.00001234, kGeneral, 5, 2, '.', "1.234E-05"},
      {0.0, kGeneral, 5, 2, '.', "0"},
      {0.0123456, kGeneral, 4, 3, '.', "0.01235"},
      {3.14159, kGeneral, 4, 3, '.', "3.142"},
      {0.000099999, kGeneral, 4, 3, '.', "0.0001"},
      {1.23456e-7, kGeneral, 4, 3, '.', "1.235E-007"},
  });
}

TEST(FormatNumberTest, CommaSeparatorStandsEverywhereADotWould) {
  ExpectFormats({
      {0.05, kFixed, 7, 5, ',', "0,05000"},
      {1234.5678, kFixed, 6, 3, ',', "1234,570"},
      {1234567.0, kGeneral, 5, 2, ',', "1,2346E06"},
      {1234567.0, kFixed, 6, 3, ',', "1,23457E006"},
      {0.0001234, kGeneral, 5, 2, ',', "0,0001234"},
      {100000.0, kGeneral, 5, 2, ',', "1E05"},
  });
}

TEST(FormatNumberTest, EdgeCases) {
  ExpectFormats({
      // Zeros never carry a sign.
      {-0.0, kGeneral, 5, 2, '.', "0"},
      {-0.0, kFixed, 7, 2, '.', "0.00"},
      {-0.0004, kGeneral, 2, 2, '.', "-0.0004"},
      {-1e-300, kFixed, 6, 3, '.', "0.000"},
      {-0.004, kFixed, 7, 2, '.', "0.00"},
      // The exponent width of the scientific fallback comes from the Fixed digit count.
      {1234567.0, kFixed, 6, 4, '.', "1.23457E0006"},
      {123456789.0, kFixed, 7, 2, '.', "1.234568E08"},
      {-12345678.9, kFixed, 7, 5, '.', "-1.234568E7"},
      {1e7, kFixed, 6, 0, '.', "1E7"},
      // Rounding across the switch between plain and scientific form.
      {999999.4, kFixed, 6, 3, '.', "999999.000"},
      {0.00009999, kGeneral, 5, 2, '.', "9.999E-05"},
      {9.99996e-5, kGeneral, 5, 2, '.', "0.0001"},
      {9999.96, kGeneral, 5, 2, '.', "10000"},
      {9999.96, kGeneral, 4, 2, '.', "1E04"},
      // Integer digits filled up with zeros; a negative digit count rounds left of the separator.
      {120000.0, kGeneral, 6, 2, '.', "120000"},
      {1234.5, kFixed, 6, -2, '.', "1200"},
      {0.0, kFixed, 7, 0, '.', "0"},
      // Precision below 2 is 2, above 18 is 18; at most 18 fraction digits.
      {1234.0, kGeneral, 1, 2, '.', "1.2E03"},
      {1234.0, kGeneral, -5, 2, '.', "1.2E03"},
      {0.1, kGeneral, 18, 2, '.', "0.100000000000000006"},
      {0.1, kGeneral, 40, 2, '.', "0.100000000000000006"},
      {0.1, kGeneral, 17, 2, '.', "0.10000000000000001"},
      {0.5, kFixed, 18, 25, '.', "0.500000000000000000"},
      // The cap on written fraction digits also caps the rounding position,
      // so a value that shows only zeros carries no sign.
      {-1e-30, kFixed, 18, 40, '.', "0.000000000000000000"},
      // The 18-digit cut rounds ties to even on the exact value: 2^-27 is
      // exactly 7.450580596923828125E-9.
      {std::ldexp(1.0, -27), kGeneral, 18, 1, '.', "7.45058059692382812E-9"},
      // Two roundings: 1.05e-18 lies just below 1.05E-18, but its 18 digits
      // read 105000000000000000 and the second rounding goes up from there.
      {1.05e-18, kGeneral, 2, 2, '.', "1.1E-18"},
      // The extremes of the double range.
      {std::numeric_limits<double>::max(), kGeneral, 5, 2, '.', "1.7977E308"},
      {std::numeric_limits<double>::denorm_min(), kGeneral, 5, 2, '.', "4.9407E-324"},
      {-std::numeric_limits<double>::max(), kFixed, 7, 2, '.', "-1.797693E308"},
      // Exponent digits outside 0..4 pad to one digit; zero digits means no padding.
      {1e-5, kGeneral, 5, 0, '.', "1E-5"},
      {1e-5, kGeneral, 5, 4, '.', "1E-0005"},
      {1e-5, kGeneral, 5, -1, '.', "1E-5"},
      {1e-5, kGeneral, 5, 9, '.', "1E-5"},
  });
}

TEST(FormatNumberTest, SpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (NumberFormat kind : {kFixed, kGeneral}) {
    EXPECT_EQ(FormatNumber(inf, kind, 7, 2, '.'), "INF");
    EXPECT_EQ(FormatNumber(-inf, kind, 7, 2, '.'), "-INF");
    EXPECT_EQ(FormatNumber(nan, kind, 7, 2, '.'), "NAN");
    EXPECT_EQ(FormatNumber(-nan, kind, 7, 2, '.'), "NAN");
  }
}

TEST(FormatIntegerTest, Values) {
  EXPECT_EQ(FormatInteger(-5), "-5");
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(2000), "2000");
  EXPECT_EQ(FormatInteger(INT_MIN), "-2147483648");
  EXPECT_EQ(FormatInteger(INT_MAX), "2147483647");
}

TEST(PadLeftTest, PadsButNeverCuts) {
  EXPECT_EQ(PadLeft("0.005", 7), "  0.005");
  EXPECT_EQ(PadLeft("1E05", 10), "      1E05");
  EXPECT_EQ(PadLeft("1.23457E006", 7), "1.23457E006");
  EXPECT_EQ(PadLeft("0.3000", 6), "0.3000");
  EXPECT_EQ(PadLeft("", 3), "   ");
  EXPECT_EQ(PadLeft("12", -4), "12");
}

}  // namespace
}  // namespace veltrano
