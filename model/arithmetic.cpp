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

std::string SixDigitText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

Real RoundHalfEven(Real value) {
  // The default rounding mode is to nearest, ties to even.
  return std::nearbyint(value);
}

}  // namespace veltrano
