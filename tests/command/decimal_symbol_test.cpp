#include "command/decimal_symbol.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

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
  const locale_t probe = ::newlocale(LC_NUMERIC_MASK, locale, static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) return std::nullopt;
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

}  // namespace
}  // namespace veltrano
