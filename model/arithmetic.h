#pragma once
// Arithmetic conventions of the calculation: every formula is evaluated in
// long double (64-bit significand on x86-64) and rounded to double when stored;
// divisions by zero, invalid operations and overflows end the calculation.

#include <cfenv>
#include <string>

namespace veltrano {

using Real = long double;

inline constexpr Real kPi = 3.141592653589793238462643383279502884L;

// The rounding rule of the calculation: a formula is evaluated in long
// double, and its value is rounded to double when it is stored.
constexpr double Store(Real value) { return static_cast<double>(value); }

// The floating-point exceptions that count as faults (underflow and inexact
// results do not).
inline constexpr int kFaultFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Forget faults raised outside the calculation (by the toolkit, the parser...).
void ClearArithmeticFaults();

// Throws ArithmeticFault naming `where` when a fault was raised since the last
// clear. The flags are sticky, so a check after a stage covers all of it.
void CheckArithmeticFaults(const char* where);

// Keeps the fault flags of the calculation intact across a call into code
// that is not part of it (a window repaint may raise flags of its own).
class ForeignCallGuard {
 public:
  ForeignCallGuard() { fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~ForeignCallGuard() { fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ForeignCallGuard(const ForeignCallGuard&) = delete;
  ForeignCallGuard& operator=(const ForeignCallGuard&) = delete;

 private:
  fexcept_t saved_{};
};

// Nearest integer, ties to even (the rounding of the grid and progress counts).
Real RoundHalfEven(Real value);

// A number for an error message: six significant digits ("%.6g"), short
// enough to read; RoundTripText gives every digit.
std::string SixDigitText(double value);

}  // namespace veltrano
