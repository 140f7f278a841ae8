// FormatNumber on any double, kind, precision, digit count and separator.
//
// Input: 8 bytes of the double (little-endian bits), a flags byte (bit 0:
// Fixed, bit 1: comma), then precision and digits as one signed byte each,
// or as four bytes each when the input is long enough, so that the extremes
// of int are reached too. Shorter inputs are padded with zero bytes.
//
// Checks on the text: only digits, the separator, "E" and "-"; a plain or a
// scientific layout as the rules give it (exponent "E", optional "-", digits
// padded to the digit count's width, never "+"; no trailing zero after the
// separator in General; exactly min(d, 18) fraction digits in plain Fixed);
// no "-" on a value that shows as zero, and the value's sign otherwise; the
// switch to scientific form where the rules put it; at most `precision`
// significant digits. Its value: the decimal number the text stands for
// equals the input cut to 18 digits (glibc's printf, ties to even) and then
// rounded half away from zero at the kept position; and parsing the text back
// with ParseNumber stays within the precision's rounding of the input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "model/parameters.h"
#include "report/number_format.h"

namespace {

using veltrano::NumberFormat;

constexpr int kMaxDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A formatted text taken apart: [-] integer [separator fraction] [E [-] exponent].
struct Layout {
  bool negative = false;
  std::string integer;
  bool hasSeparator = false;
  std::string fraction;
  bool scientific = false;
  bool exponentNegative = false;
  std::string exponent;
};

Layout TakeApart(const std::string& text, char separator) {
  Layout layout;
  std::size_t pos = 0;
  auto digits = [&] {
    const std::size_t first = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return text.substr(first, pos - first);
  };
  if (pos < text.size() && text[pos] == '-') layout.negative = true, ++pos;
  layout.integer = digits();
  FUZZ_CHECK(!layout.integer.empty());
  if (pos < text.size() && text[pos] == separator) {
    layout.hasSeparator = true;
    ++pos;
    layout.fraction = digits();
    FUZZ_CHECK(!layout.fraction.empty());
  }
  if (pos < text.size() && text[pos] == 'E') {
    layout.scientific = true;
    ++pos;
    if (pos < text.size() && text[pos] == '-') layout.exponentNegative = true, ++pos;
    layout.exponent = digits();
    FUZZ_CHECK(!layout.exponent.empty());
  }
  FUZZ_CHECK(pos == text.size());
  return layout;
}

// A decimal value 0.Digits x 10^Exponent with no leading or trailing zero
// digit; zero is empty digits and exponent 0.
struct Decimal {
  std::string digits;
  long long exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal Normalise(std::string digits, long long exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  digits.erase(0, first);
  exponent -= static_cast<long long>(first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return {digits, exponent};
}

Decimal ValueOf(const Layout& layout) {
  long long power = 0;
  for (char c : layout.exponent) power = power * 10 + (c - '0');
  if (layout.exponentNegative) power = -power;
  return Normalise(layout.integer + layout.fraction, static_cast<long long>(layout.integer.size()) + power);
}

// The value the text must show: |value| cut to 18 significant digits by
// printf, then `keep` digits kept, rounding half away from zero.
Decimal Expected(double magnitude, NumberFormat kind, int precision, int digits) {
  if (magnitude == 0) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kMaxDigits - 1, magnitude);
  std::string cut(1, buffer[0]);
  cut.append(buffer + 2, kMaxDigits - 1);
  long long exponent = std::atoll(std::strchr(buffer, 'e') + 1) + 1;
  const long long keep = kind == NumberFormat::General
                             ? precision
                             : std::min<long long>(exponent + std::min(digits, kMaxDigits), precision);
  if (keep < 0) return {};
  if (keep < kMaxDigits) {
    const bool up = cut[static_cast<std::size_t>(keep)] >= '5';
    cut.resize(static_cast<std::size_t>(keep));
    if (up) {
      // Add one in the last kept place, on the digits as a number.
      std::string sum = cut;
      int i = static_cast<int>(sum.size()) - 1;
      for (; i >= 0 && sum[i] == '9'; --i) sum[i] = '0';
      if (i >= 0) {
        ++sum[i];
      } else {
        sum.insert(sum.begin(), '1');
        ++exponent;
      }
      cut = sum;
    }
  }
  return Normalise(cut, exponent);
}

std::string Describe(double value, NumberFormat kind, int precision, int digits, char separator) {
  std::ostringstream out;
  out.precision(17);
  out << std::hexfloat << value << " (" << std::defaultfloat << value << ") "
      << (kind == NumberFormat::Fixed ? "Fixed" : "General") << " precision " << precision << " digits " << digits
      << " separator '" << separator << "'";
  return out.str();
}

template <typename T>
T Take(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
  unsigned char bytes[sizeof(T)] = {};
  for (std::size_t i = 0; i < sizeof(T); ++i, ++pos) bytes[i] = pos < size ? data[pos] : 0;
  T result;
  std::memcpy(&result, bytes, sizeof(T));
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  const double value = Take<double>(data, size, pos);
  const std::uint8_t flags = Take<std::uint8_t>(data, size, pos);
  const NumberFormat kind = (flags & 1) ? NumberFormat::Fixed : NumberFormat::General;
  const char separator = (flags & 2) ? ',' : '.';
  int precision;
  int digits;
  if (size >= pos + 2 * sizeof(std::int32_t)) {
    precision = Take<std::int32_t>(data, size, pos);
    digits = Take<std::int32_t>(data, size, pos);
  } else {
    precision = Take<std::int8_t>(data, size, pos);
    digits = Take<std::int8_t>(data, size, pos);
  }
  fuzz::Context() = Describe(value, kind, precision, digits, separator);

  const std::string text = veltrano::FormatNumber(value, kind, precision, digits, separator);
  fuzz::Context() += " -> \"" + text + "\"";

  if (std::isnan(value)) {
    FUZZ_CHECK(text == "NAN");
    return 0;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"));
    return 0;
  }

  for (char c : text) FUZZ_CHECK(IsDigit(c) || c == separator || c == 'E' || c == '-');
  const Layout layout = TakeApart(text, separator);
  const Decimal shown = ValueOf(layout);
  const int p = std::clamp(precision, 2, kMaxDigits);
  const int fixedFraction = std::clamp(digits, 0, kMaxDigits);

  // The sign: none on zero, the value's otherwise.
  if (shown.digits.empty()) {
    FUZZ_CHECK(!layout.negative);
  } else {
    FUZZ_CHECK(layout.negative == std::signbit(value));
  }
  FUZZ_CHECK(shown == Expected(std::fabs(value), kind, p, digits));
  FUZZ_CHECK(static_cast<int>(shown.digits.size()) <= p);

  // Where the scientific form is used, with the exponent E of the shown value
  // (0.d x 10^E): General above p integer digits or below 0.0001; Fixed
  // above p integer digits, and then in the General layout.
  const long long e = shown.exponent;
  const bool scientific = !shown.digits.empty() && (e > p || (kind == NumberFormat::General && e < -3));
  FUZZ_CHECK(layout.scientific == scientific);
  if (scientific) {
    FUZZ_CHECK(layout.integer.size() == 1 && layout.integer[0] != '0');
    FUZZ_CHECK(layout.fraction.empty() || layout.fraction.back() != '0');
    const std::string magnitude = std::to_string(std::llabs(e - 1));
    const int width = (digits >= 0 && digits <= 4) ? digits : 1;
    FUZZ_CHECK(layout.exponent.size() == std::max<std::size_t>(magnitude.size(), width));
    FUZZ_CHECK(layout.exponentNegative == (e - 1 < 0));
  } else {
    FUZZ_CHECK(layout.integer.size() == 1 || layout.integer[0] != '0');
    if (kind == NumberFormat::General) {
      FUZZ_CHECK(layout.fraction.empty() || layout.fraction.back() != '0');
      if (shown.digits.empty()) FUZZ_CHECK(text == "0");
    } else {
      FUZZ_CHECK(static_cast<int>(layout.fraction.size()) == fixedFraction);
    }
  }

  // Parsed back, the text lies within the rounding of the kept digits of the
  // input (k digits: 0.5 x 10^(E-k), at most 0.5 x 10^(1-k) relative) plus
  // that of the first cut to 18 digits; Fixed keeps k = min(E + d, p) digits,
  // so its absolute error is also bounded by 0.5 x 10^-d.
  const std::optional<long double> parsed = veltrano::ParseNumber(text, separator);
  FUZZ_CHECK(parsed.has_value());
  const long double x = value;
  const long double magnitude = std::fabs(x);
  long double bound = 0.5L * std::pow(10.0L, 1 - kMaxDigits) * magnitude;
  long double second = p < kMaxDigits ? 0.5L * std::pow(10.0L, 1 - p) * magnitude : 0;
  if (kind == NumberFormat::Fixed) {
    second = std::max(second, 0.5L * std::pow(10.0L, -static_cast<long double>(std::min(digits, kMaxDigits))));
  }
  bound += second;
  const long double error = std::fabs(*parsed - x);
  FUZZ_CHECK(error <= bound * (1 + 1e-15L) + magnitude * 1e-19L);
  return 0;
}
