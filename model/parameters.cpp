#include "model/parameters.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/arithmetic.h"

namespace veltrano {

int ParameterRow(std::string_view name) {
  for (int row = 0; row < kParameterCount; ++row) {
    if (kParameters[row].name == name) return row;
  }
  return -1;
}

ParameterSet DefaultParameters() {
  ParameterSet params;
  [[maybe_unused]] const std::optional<int> failed = ReadParameters(DefaultParameterTexts(), '.', params);
  return params;
}

ParameterTexts DefaultParameterTexts(char decimalSeparator) {
  ParameterTexts texts;
  for (int row = 0; row < kParameterCount; ++row) {
    texts[row] = std::string(kParameters[row].defaultText);
    for (char& c : texts[row]) {
      if (c == '.') c = decimalSeparator;
    }
  }
  return texts;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<long double> ParseNumber(std::string_view text, char decimalSeparator) {
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size && text[pos] == ' ') ++pos;

  bool negative = false;
  if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  // The mantissa's digits, leading zeros dropped, and how many of them stood
  // after the separator.
  std::string digits;
  long long fractionDigits = 0;
  bool mantissaTaken = false;
  while (pos < size && IsDigit(text[pos])) {
    if (!(digits.empty() && text[pos] == '0')) digits += text[pos];
    ++pos;
    mantissaTaken = true;
  }
  if (pos < size && text[pos] == decimalSeparator) {
    ++pos;
    mantissaTaken = true;
    while (pos < size && IsDigit(text[pos])) {
      if (!(digits.empty() && text[pos] == '0')) digits += text[pos];
      ++fractionDigits;
      ++pos;
    }
  }
  if (!mantissaTaken) return std::nullopt;

  long long exponent = 0;
  if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
      negativeExponent = text[pos] == '-';
      ++pos;
    }
    // A digit is taken only while the exponent read so far is below 500.
    while (pos < size && IsDigit(text[pos]) && exponent < 500) {
      exponent = exponent * 10 + (text[pos] - '0');
      ++pos;
    }
    if (negativeExponent) exponent = -exponent;
  }

  while (pos < size && text[pos] == ' ') ++pos;
  if (pos != size) return std::nullopt;

  if (digits.empty()) return negative ? -0.0L : 0.0L;

  // The integer of all mantissa digits times ten to the power (exponent -
  // fraction digits), correctly rounded to long double by the C library.
  // Written without a decimal point, so the C locale's separator plays no part.
  const std::string normalized = digits + "e" + std::to_string(exponent - fractionDigits);
  const int savedErrno = errno;
  fexcept_t savedFlags;
  fegetexceptflag(&savedFlags, FE_ALL_EXCEPT);
  long double value = std::strtold(normalized.c_str(), nullptr);
  fesetexceptflag(&savedFlags, FE_ALL_EXCEPT);
  errno = savedErrno;
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int> ReadParameters(const ParameterTexts& texts, char decimalSeparator, ParameterSet& params) {
  for (int row = 0; row < kParameterCount; ++row) {
    const std::optional<long double> value = ParseNumber(texts[row], decimalSeparator);
    // Storing fails when the magnitude exceeds the largest double; a value
    // too small for a double becomes zero or a subnormal.
    const double stored = value ? static_cast<double>(*value) : 0.0;
    if (!value || !std::isfinite(stored)) return row;
    params.*kParameters[row].field = stored;
  }
  return std::nullopt;
}

}  // namespace veltrano
