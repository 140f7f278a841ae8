#include "command/decimal_symbol.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>

#include "model/parameters.h"

namespace veltrano {

char DecimalSeparatorOf(std::string_view decimalSymbol) {
  if (decimalSymbol.size() != 1) return '.';
  const char c = decimalSymbol.front();
  const bool printable = c > 0x20 && c < 0x7F;
  const bool partOfANumber = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E';
  return printable && !partOfANumber ? c : '.';
}

std::string UserDecimalSymbol() {
  // A locale object of our own: setlocale would change the whole process,
  // under the feet of other threads.
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (user == nullptr) return ".";
  const char* symbol = ::nl_langinfo_l(RADIXCHAR, user);
  std::string text = symbol != nullptr ? symbol : "";
  ::freelocale(user);
  return text;
}

char UserDecimalSeparator() { return DecimalSeparatorOf(UserDecimalSymbol()); }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1,234", "-12.500", "100,000": one to three digits, the first not zero,
// then the symbol and exactly three digits, as a number with its thousands
// grouped would be written.
bool LooksGrouped(std::string_view text, char symbol) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  text.remove_suffix(text.size() - std::min(text.find_last_not_of(' ') + 1, text.size()));
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t at = text.find(symbol);
  if (at == std::string_view::npos || at == 0 || at > 3 || text.front() == '0') return false;
  if (text.size() != at + 4) return false;
  return std::all_of(text.begin(), text.begin() + std::ptrdiff_t(at), IsDigit) &&
         std::all_of(text.begin() + std::ptrdiff_t(at) + 1, text.end(), IsDigit);
}

std::string Replaced(std::string_view text, char from, char to) {
  std::string replaced(text);
  std::replace(replaced.begin(), replaced.end(), from, to);
  return replaced;
}

}  // namespace

LocalisedNumber LocaliseNumberText(std::string_view text, char decimalSeparator) {
  if (ParseNumber(text, decimalSeparator)) return {std::string(text), false};
  for (const char other : {'.', ','}) {
    if (other == decimalSeparator || !ParseNumber(text, other)) continue;
    // A number has at most one decimal symbol, so only that one is replaced.
    return {Replaced(text, other, decimalSeparator), LooksGrouped(text, other)};
  }
  return {std::string(text), false};
}

std::string PointForm(std::string_view text, char decimalSeparator) {
  if (decimalSeparator == '.' || !ParseNumber(text, decimalSeparator)) return std::string(text);
  return Replaced(text, decimalSeparator, '.');
}

}  // namespace veltrano
