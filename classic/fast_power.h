#pragma once
// The classic law's power, eta0 (x / gamma0)^e, evaluated in double-double
// arithmetic with table-driven logarithm and exponential. Whenever it gives a
// value, that value is the very double of the long double formula
// Store(eta0 * Power(x / gamma0, e)); when its result lies too close to a
// rounding boundary for the two to be sure to agree, it gives none, and the
// caller evaluates that formula.

#include <cmath>

#include "model/arithmetic.h"

namespace veltrano {

class FastPower {
 public:
  // Never gives a value.
  FastPower() = default;
  // Prepared for the constants of one law, `exponent` = n - 1 as the law
  // computes it. Gives values only for a finite, normal, nonzero eta0, a
  // positive normal gamma0 and an exponent that is not a whole number (whole
  // exponents take repeated squaring) with |exponent| <= kMaxExponent, and
  // only on a processor with fused multiply-add.
  FastPower(double eta0, double gamma0, Real exponent);

  static constexpr double kMaxExponent = 1024;
  // The tables' sizes: 2^bits rows each.
  static constexpr int kLogIndexBits = 7;
  static constexpr int kExpIndexBits = 8;

  bool Enabled() const { return enabled_; }

  // Sets `value` to Store(eta0 * Power(x / gamma0, exponent)) and returns
  // true, or returns false when this evaluation cannot decide that double
  // (or x is not a positive normal double).
  bool TryAt(double x, double& value) const;

  // The evaluation before the guard, for the tests: eta0 (x / gamma0)^e is
  // about (hi + lo) 2^scale, with hi = hi + lo rounded; y is about
  // e ln(x / gamma0). Valid when inRange.
  struct Approximation {
    double hi = 0, lo = 0;
    int scale = 0;
    double y = 0;
    bool inRange = false;
  };
  Approximation Approximate(double x) const;

  // The guard's bound on |exact - fast| / |fast| at y (see fast_power.cpp).
  double GuardBound(double y) const { return (5 * std::fabs(y) + constants_.boundConstant) * 0x1p-64; }

  // The law's constants as the evaluation uses them (about 7 KB).
  struct Constants {
    double exponentHi = 0, exponentLo = 0;  // e = hi + lo exactly
    // e ln 2 = hi + lo, hi a multiple of `quantum`.
    double eLn2Hi = 0, eLn2Lo = 0;
    double quantum = 0;
    // For the logarithm's interval i: the table's invC_i and
    // e (-ln invC_i - ln gamma0) = hi + lo, hi a multiple of `quantum`.
    struct LogRow {
      double invC, hi, lo;
    };
    LogRow log[1 << kLogIndexBits];
    // |eta0| 2^(j / 256) / 2^eta0Scale = hi + lo, j = 0 ... 255.
    struct ExpRow {
      double hi, lo;
    };
    ExpRow exp[1 << kExpIndexBits];
    int eta0Scale = 0;
    bool negative = false;     // eta0 < 0
    double boundConstant = 0;  // 2 |e| + 7
  };

 private:
  bool enabled_ = false;
  Constants constants_;
};

}  // namespace veltrano
