#include "command/decimal_symbol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/test_support.h"

namespace veltrano {
namespace {

TEST(DecimalSeparatorOfTest, OneAsciiCharacterOrElseThePoint) {
  const std::pair<std::string, char> cases[] = {
      {".", '.'}, {",", ','}, {"\xD9\xAB", '.'},  // U+066B, two bytes
      {"", '.'},  {" ", '.'}, {"\t", '.'},       {"5", '.'}, {"-", '.'}, {"e", '.'}, {"'", '\''},
  };
  for (const auto& [symbol, separator] : cases) EXPECT_EQ(DecimalSeparatorOf(symbol), separator) << symbol;
}

// Runs UserDecimalSeparator with LC_ALL set; nothing when the C library
// lacks the locale (scripts/setup.sh generates those used here).
std::optional<char> SeparatorIn(const char* locale) {
  const locale_t probe = ::newlocale(LC_NUMERIC_MASK, locale, nullptr);
  if (probe == nullptr) return std::nullopt;
  ::freelocale(probe);
  const char* previous = ::getenv("LC_ALL");
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("LC_ALL", locale, 1);
  const char separator = UserDecimalSeparator();
  EXPECT_EQ(separator, DecimalSeparatorOf(UserDecimalSymbol()));  // the window reads the symbol itself
  if (saved) {
    ::setenv("LC_ALL", saved->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  return separator;
}

TEST(UserDecimalSeparatorTest, ReadsTheUsersLocaleWithoutChangingTheProgramsOwn) {
  const std::string before = ::setlocale(LC_NUMERIC, nullptr);
  EXPECT_EQ(SeparatorIn("C"), '.');
  const std::optional<char> german = SeparatorIn("de_DE.UTF-8");
  const std::optional<char> pashto = SeparatorIn("ps_AF.UTF-8");
  if (!german || !pashto) VELTRANO_MISSING_DEPENDENCY("de_DE.UTF-8 or ps_AF.UTF-8");
  EXPECT_EQ(*german, ',');
  EXPECT_EQ(*pashto, '.');  // U+066B is not one ASCII character
  EXPECT_EQ(::setlocale(LC_NUMERIC, nullptr), before);
  // A locale the C library does not know falls back too.
  EXPECT_EQ(SeparatorIn("xx_YY.UTF-8").value_or('.'), '.');
}

// A data file written in one locale, opened in the other: each row is the
// text, the locale's separator, what the box shows and whether the reader
// is warned.
TEST(LocaliseNumberTextTest, ReadsEitherSymbolAndFlagsWhatCouldBeGrouped) {
  struct Row {
    const char* text;
    char separator;
    const char* shown;
    bool ambiguous;
  };
  const Row rows[] = {
      {"0.08", ',', "0,08", false},        // written in a point locale
      {"0,08", '.', "0.08", false},        // written in a comma locale
      {"0,08", ',', "0,08", false},        // the locale's own form stays
      {"2000.0", ',', "2000,0", false},    // four digits before the symbol: no grouping
      {"1e5", ',', "1e5", false},          // no symbol at all
      {"-2.5E-3", ',', "-2,5E-3", false},  // sign and exponent kept
      {"0.123", ',', "0,123", false},      // a grouped number never starts with 0
      {"1,234", '.', "1.234", true},       // 1.234 or 1234?
      {"1.500", ',', "1,500", true},       // a German 1500?
      {"-12,345", '.', "-12.345", true},  {"1,2345", '.', "1.2345", false},  // four decimals: not grouped
      {"1,234", ',', "1,234", false},                                        // the locale's own reading
      {"1,234.5", '.', "1,234.5", false},  // grouped and decimal: not a number, left alone
      {"abc", ',', "abc", false},         {"", ',', "", false},
      {"0.5", '\'', "0'5", false},  // any one-character symbol
  };
  for (const Row& row : rows) {
    const LocalisedNumber read = LocaliseNumberText(row.text, row.separator);
    EXPECT_EQ(read.text, row.shown) << row.text << " with " << row.separator;
    EXPECT_EQ(read.ambiguous, row.ambiguous) << row.text << " with " << row.separator;
  }
}

TEST(PointFormTest, NumbersOfTheLocaleTakeThePointAndOtherTextsStay) {
  EXPECT_EQ(PointForm("0,05", ','), "0.05");
  EXPECT_EQ(PointForm("0.05", ','), "0.05");  // not a number in that locale: as it is
  EXPECT_EQ(PointForm("1,5x", ','), "1,5x");
  EXPECT_EQ(PointForm("0.05", '.'), "0.05");
  // The stored form reads back to the box's text in its own locale.
  for (const char* text : {"0,05", "2000,0", "1e5", "-3,25E+2"}) {
    EXPECT_EQ(LocaliseNumberText(PointForm(text, ','), ',').text, text);
  }
}

}  // namespace
}  // namespace veltrano
