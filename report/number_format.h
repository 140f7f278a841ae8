#pragma once
// Number-to-text conversions of the report and the counters.

#include <string>
#include <string_view>

namespace veltrano {

enum class NumberFormat { General, Fixed };

// `precision` significant digits (2..18); for Fixed, `digits` after the
// separator (at most 18 written); for General, the least number of exponent
// digits. Works on the exact value of the double, rounding half away from
// zero on its 18-digit decimal expansion.
std::string FormatNumber(double value, NumberFormat kind, int precision, int digits, char decimalSeparator);

// Decimal digits, "-" when negative; no blanks, no grouping.
std::string FormatInteger(int value);

// Blanks prepended up to `width` bytes; a longer text is returned whole.
std::string PadLeft(std::string_view text, int width);

}  // namespace veltrano
