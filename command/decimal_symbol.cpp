#include "command/decimal_symbol.h"

#include <langinfo.h>
#include <locale.h>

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
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return ".";
  const char* symbol = ::nl_langinfo_l(RADIXCHAR, user);
  std::string text = symbol != nullptr ? symbol : "";
  ::freelocale(user);
  return text;
}

char UserDecimalSeparator() { return DecimalSeparatorOf(UserDecimalSymbol()); }

}  // namespace veltrano
