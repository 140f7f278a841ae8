// ParseNumber on any bytes. The first byte picks the decimal separator (a
// comma for ",", a dot for anything else), the rest is the text.
//
// Checks: an accepted text follows the number syntax (an independent
// recogniser decides), its value is finite and equals strtold of the same
// number rewritten with a dot; a text of that syntax is rejected only when
// its value overflows long double; errno and the floating-point flags are
// left as they were, since the calculation detects its faults by those flags.

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "model/parameters.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberText {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  bool exponentNegative = false;
  std::string_view exponentDigits;
};

std::string_view DigitRun(std::string_view text, std::size_t& pos) {
  const std::size_t first = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return text.substr(first, pos - first);
}

// Blanks, sign, digits [separator digits], [E|e [sign] digits], blanks; at
// least a digit or the separator in the mantissa; the exponent's digits but
// the last must read below 500 (a digit is taken only while the exponent so
// far is below 500).
std::optional<NumberText> Recognise(std::string_view text, char separator) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view core = text.substr(first, text.find_last_not_of(' ') - first + 1);
  NumberText number;
  std::size_t pos = 0;
  if (pos < core.size() && (core[pos] == '+' || core[pos] == '-')) number.negative = core[pos++] == '-';
  number.integerDigits = DigitRun(core, pos);
  bool separatorSeen = false;
  if (pos < core.size() && core[pos] == separator) {
    separatorSeen = true;
    ++pos;
    number.fractionDigits = DigitRun(core, pos);
  }
  if (number.integerDigits.empty() && !separatorSeen) return std::nullopt;
  if (pos < core.size() && (core[pos] == 'E' || core[pos] == 'e')) {
    ++pos;
    if (pos < core.size() && (core[pos] == '+' || core[pos] == '-')) number.exponentNegative = core[pos++] == '-';
    number.exponentDigits = DigitRun(core, pos);
  }
  if (pos != core.size()) return std::nullopt;
  if (number.exponentDigits.size() >= 2) {
    long prefix = 0;
    for (char c : number.exponentDigits.substr(0, number.exponentDigits.size() - 1)) {
      prefix = prefix * 10 + (c - '0');
      if (prefix >= 500) return std::nullopt;
    }
  }
  return number;
}

// strtold of "[-]I.FeX" in the C locale, which the fuzzer runs in.
long double ReferenceValue(const NumberText& number) {
  std::string text = number.negative ? "-" : "";
  text.append(number.integerDigits.empty() ? "0" : number.integerDigits);
  text.append(".").append(number.fractionDigits).append("e");
  if (number.exponentNegative) text += '-';
  text.append(number.exponentDigits.empty() ? "0" : number.exponentDigits);
  return std::strtold(text.c_str(), nullptr);
}

std::optional<long double> CheckedParse(std::string_view text, char separator) {
  // Some flags raised and errno set beforehand: both must come back unchanged.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
  errno = 12345;
  const std::optional<long double> value = veltrano::ParseNumber(text, separator);
  FUZZ_CHECK(errno == 12345);
  FUZZ_CHECK(std::fetestexcept(FE_ALL_EXCEPT) == (FE_INEXACT | FE_UNDERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
  errno = 0;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] == ',' ? ',' : '.';
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<long double> value = CheckedParse(text, separator);

  // A text with neither separator reads the same whichever is in force.
  if (text.find_first_of(".,") == std::string_view::npos) {
    const std::optional<long double> other = CheckedParse(text, separator == '.' ? ',' : '.');
    FUZZ_CHECK(other.has_value() == value.has_value());
    if (value) FUZZ_CHECK(*other == *value && std::signbit(*other) == std::signbit(*value));
  }

  const std::optional<NumberText> number = Recognise(text, separator);
  if (!number) {
    FUZZ_CHECK(!value.has_value());
    return 0;
  }
  const long double reference = ReferenceValue(*number);
  if (!std::isfinite(reference)) {
    FUZZ_CHECK(!value.has_value());
    return 0;
  }
  FUZZ_CHECK(value.has_value());
  FUZZ_CHECK(std::isfinite(*value));
  FUZZ_CHECK(*value == reference);
  FUZZ_CHECK(std::signbit(*value) == std::signbit(reference));
  return 0;
}
