#include "report/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace veltrano {

namespace {

constexpr int kMaxDigits = 18;

// |value| = 0.d1d2...dk x 10^Exponent, with no leading and no trailing zero
// digit; zero is the empty string with Exponent 0 and Negative clear.
struct DecimalForm {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// The 18 significant digits of the exact value of a finite, non-zero double,
// rounded to nearest with ties to even. to_chars with a precision is exact
// and correctly rounded, so it gives this cut directly (a carry into a 19th
// digit already shows as "1.000...e+X" with the raised exponent).
DecimalForm EighteenDigits(double magnitude) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kMaxDigits - 1);
  // The buffer holds any double's "d.<17 digits>e-XXX"; to_chars cannot fail.
  const char* end = result.ptr;
  DecimalForm form;
  const char* p = buffer;
  form.Digits.reserve(kMaxDigits);
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') form.Digits.push_back(*p);
  }
  int exponent = 0;
  ++p;  // 'e'
  const bool negativeExponent = (*p == '-');
  ++p;  // sign
  for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  // d.ddd x 10^X is 0.dddd x 10^(X+1).
  form.Exponent = (negativeExponent ? -exponent : exponent) + 1;
  return form;
}

// The decimal form of a finite value, 18 digits before the second rounding.
DecimalForm ExactForm(double value) {
  if (value == 0) return {};  // both zeros
  DecimalForm form = EighteenDigits(std::fabs(value));
  form.Negative = std::signbit(value);
  return form;
}

// Keeps `keep` significant digits, rounding half away from zero on the
// 18-digit string, and drops trailing zeros. A value that rounds to nothing
// is zero, without its sign.
DecimalForm Round(DecimalForm form, long long keep) {
  if (keep < 0) {
    form.Digits.clear();
  } else if (keep < static_cast<long long>(form.Digits.size())) {
    const auto k = static_cast<std::size_t>(keep);
    const bool roundUp = form.Digits[k] >= '5';
    form.Digits.resize(k);
    if (roundUp) {
      int i = static_cast<int>(k) - 1;
      while (i >= 0 && form.Digits[i] == '9') form.Digits[i--] = '0';
      if (i >= 0) {
        ++form.Digits[i];
      } else {
        // Every kept digit was 9, or none was kept: the value is 10^Exponent.
        form.Digits.assign(1, '1');
        ++form.Exponent;
      }
    }
  }
  while (!form.Digits.empty() && form.Digits.back() == '0') form.Digits.pop_back();
  if (form.Digits.empty()) return {};
  return form;
}

std::string Exponent(int exponent, int minimumDigits) {
  if (minimumDigits < 0 || minimumDigits > 4) minimumDigits = 1;
  std::string text = exponent < 0 ? "-" : "";
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minimumDigits) text.append(minimumDigits - digits.size(), '0');
  return text + digits;
}

// The digits of `form` for positions first..first+count-1, "0" past its end.
std::string DigitsOrZeros(const DecimalForm& form, int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text.push_back(i < static_cast<int>(form.Digits.size()) ? form.Digits[i] : '0');
  }
  return text;
}

std::string WriteGeneral(const DecimalForm& form, int precision, int exponentDigits, char separator) {
  if (form.Digits.empty()) return "0";
  std::string text = form.Negative ? "-" : "";
  const int e = form.Exponent;
  const int count = static_cast<int>(form.Digits.size());
  if (e > precision || e < -3) {
    text.push_back(form.Digits[0]);
    if (count > 1) {
      text.push_back(separator);
      text.append(form.Digits, 1);
    }
    text += 'E';
    text += Exponent(e - 1, exponentDigits);
  } else if (e <= 0) {
    text += '0';
    text += separator;
    text.append(-e, '0');
    text += form.Digits;
  } else {
    text += DigitsOrZeros(form, 0, e);
    if (count > e) {
      text += separator;
      text.append(form.Digits, e);
    }
  }
  return text;
}

std::string WriteFixed(const DecimalForm& form, int precision, int digits, char separator) {
  // Too many integer digits for the precision: the general form, whose
  // exponent width then comes from the digit count.
  if (form.Exponent > precision) return WriteGeneral(form, precision, digits, separator);
  std::string text = form.Negative ? "-" : "";
  const int e = form.Exponent;
  text += e <= 0 ? "0" : DigitsOrZeros(form, 0, e);
  const int fraction = std::min(digits, kMaxDigits);
  if (fraction > 0) {
    text += separator;
    const int leadingZeros = e < 0 ? std::min(-e, fraction) : 0;
    text.append(leadingZeros, '0');
    text += DigitsOrZeros(form, std::max(e, 0), fraction - leadingZeros);
  }
  return text;
}

}  // namespace

std::string FormatNumber(double value, NumberFormat kind, int precision, int digits, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 2, kMaxDigits);
  const DecimalForm exact = ExactForm(value);
  if (kind == NumberFormat::General) {
    return WriteGeneral(Round(exact, precision), precision, digits, decimalSeparator);
  }
  // Fixed keeps the digits up to the last written fraction position, but no
  // more than the precision; the position is counted before rounding.
  const long long keep =
      std::min<long long>(static_cast<long long>(exact.Exponent) + std::min(digits, kMaxDigits), precision);
  return WriteFixed(Round(exact, keep), precision, digits, decimalSeparator);
}

std::string FormatInteger(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string PadLeft(std::string_view text, int width) {
  std::string padded;
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) padded.assign(width - text.size(), ' ');
  padded += text;
  return padded;
}

}  // namespace veltrano
