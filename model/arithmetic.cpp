#include "model/arithmetic.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/errors.h"

namespace veltrano {

void ClearArithmeticFaults() { std::feclearexcept(kFaultFlags); }

void CheckArithmeticFaults(const char* where) {
  const int raised = std::fetestexcept(kFaultFlags);
  if (raised == 0) return;
  std::feclearexcept(kFaultFlags);
  std::string what;
  if (raised & FE_DIVBYZERO) {
    what = "Floating point division by zero";
  } else if (raised & FE_OVERFLOW) {
    what = "Floating point overflow";
  } else {
    what = "Invalid floating point operation";
  }
  throw ArithmeticFault(what + " in " + where + ".");
}

Real Power(Real base, Real exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0L) {
    long long n = static_cast<long long>(exponent);
    unsigned long long bits = static_cast<unsigned long long>(n < 0 ? -n : n);
    Real result = 1;
    Real square = base;
    for (;;) {
      if (bits & 1U) result *= square;
      bits >>= 1U;
      if (bits == 0) break;
      square *= square;
    }
    return n < 0 ? 1 / result : result;
  }
  return std::exp(exponent * std::log(base));
}

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

Real RoundHalfEven(Real value) {
  // The default rounding mode is to nearest, ties to even.
  return std::nearbyint(value);
}

}  // namespace veltrano
