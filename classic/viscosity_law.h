#pragma once
// The viscosity law of one fluid, prepared for the millions of evaluations of
// a calculation. Every value it gives is, bit for bit, the double that
// ViscosityAt gives for the same shear rate; only the cost differs.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "classic/fast_power.h"
#include "model/arithmetic.h"
#include "model/parameters.h"

namespace veltrano {

class ViscosityLaw {
 public:
  // The trial shear rates of the shear-rate search's tenfold steps from 1:
  // t(j) for j > 0 by repeated 10 t, for j < 0 by repeated 0.1 t.
  static constexpr int kMaxUpSteps = 308;    // 1e308 is the last finite one
  static constexpr int kMaxDownSteps = 330;  // the last few are zero
  static bool HasStepRate(int step) { return step >= -kMaxDownSteps && step <= kMaxUpSteps; }
  static double StepRate(int step);

  // The law for the fluid constants of `params`.
  explicit ViscosityLaw(const ParameterSet& params);

  // ViscosityAt(shearRate) for this fluid.
  double At(double shearRate) {
    ++calls_;
    double value;
    if (inverseSquareRoot_ && InverseSquareRoot(shearRate, value)) return value;
    return AtOtherwise(shearRate);
  }
  // At(StepRate(step)), remembered after the first evaluation.
  double AtStep(int step) {
    const int index = step + kMaxDownSteps;
    if (!stepKnown_[index]) return FirstAtStep(step);
    ++calls_;
    return stepViscosity_[index];
  }
  // StepRate(step) without the call: the same table.
  double KnownStepRate(int step) const { return stepRates_[step + kMaxDownSteps]; }

  // t * At(t) for t = StepRate(step), rounded to long double as the shear-rate
  // search's residual forms it, kept once At(t) is remembered if it lies
  // within [0, DBL_MAX]: whether it is kept, the largest double at or below
  // it, and the product itself.
  bool HasStepProduct(int step) const { return HasStepRate(step) && stepProductKept_[step + kMaxDownSteps]; }
  double StepProductBelow(int step) const { return stepProductBelow_[step + kMaxDownSteps]; }
  Real StepProduct(int step) const { return stepProduct_[step + kMaxDownSteps]; }
  // Counts `count` evaluations of remembered values.
  void CountRemembered(int count) { calls_ += static_cast<std::uint64_t>(count); }
  // AtStep(step) for a step whose value is remembered.
  double RememberedAtStep(int step) {
    ++calls_;
    return stepViscosity_[step + kMaxDownSteps];
  }

  // Evaluations so far, remembered ones included.
  std::uint64_t Calls() const { return calls_; }

 private:
  double Exact(double shearRate) const;
  double FirstAtStep(int step);
  // At but for the cases InverseSquareRoot decides.
  double AtOtherwise(double shearRate);

  // The square-root law above the critical rate, inline in the searches:
  // false where it does not decide the double.
  bool InverseSquareRoot(double shearRate, double& value) const {
    const double g = std::fabs(shearRate);
    const std::uint64_t gExponent = std::bit_cast<std::uint64_t>(g) >> 52;
    if (!(g > gammaCr_) || gExponent == 0 || gExponent == 0x7FF) return false;
    // eta0 (g / gamma0)^-0.5 as eta0 sqrt(gamma0 / g): three correctly
    // rounded long double operations (within 2.5 units of the last place's
    // half, u), against eta0 exp(-0.5 ln(g / gamma0)), whose error grows
    // with |z| = |0.5 ln(g / gamma0)|: with exp and log within 1 ulp each,
    // it stays below (2|z| + 4.5) u. |z| <= 0.35 (binades + 1), so the two
    // differ by less than 0.7 (binades + 1) + 7 ulps (measured: at most
    // 0.37 (binades + 1) + 2); the margin, (binades + 1) + 16 long double
    // ulps, is well above that. When the cheap value lies farther than the
    // margin from the midpoint between two doubles, both round to the same
    // double; otherwise the exact formula decides.
    const Real cheap = eta0_ * std::sqrt(static_cast<Real>(gamma0_) / g);
    const double rounded = Store(cheap);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(rounded));
    const std::uint64_t exponentBits = bits >> 52;
    // Normal doubles well above the subnormals (their half ulp must be a
    // normal double too), and not a power of two, where the spacing of the
    // doubles below is half the spacing above.
    if (exponentBits <= 54 || exponentBits >= 0x7FF || (bits & 0xFFFFFFFFFFFFFull) == 0) return false;
    // Half the spacing of the doubles around `rounded`; the long double
    // spacing there is 1/1024 of it.
    const double half = std::bit_cast<double>((exponentBits - 53) << 52);
    // Farther than the margin from the midpoint: half - |cheap - rounded| >
    // half margin / 1024, every term exact (`rounded` is `cheap` rounded,
    // so they differ in the low bits only), that is |cheap - rounded| <
    // half (1024 - margin) / 1024. That product is a double without
    // rounding (half a power of two of at least 2^-1021, the factor a whole
    // number below 2^10 over 2^10), and a margin of 1024 or more never passes.
    if (!(std::fabs(cheap - static_cast<Real>(rounded)) < half * marginFactor_[gExponent])) return false;
    value = rounded;
    return true;
  }

  double Truncated();
  void KeepStepProduct(int index, Real product);

  double gamma0_ = 0, eta0_ = 0, gammaCr_ = 0, powerIndex_ = 0;
  bool inverseSquareRoot_ = false;  // exponent -0.5: a square root replaces exp and log
  // Its guard's (1024 - margin) / 1024 for each biased exponent of the rate.
  std::array<double, 0x800> marginFactor_{};
  FastPower fastPower_;  // any other exponent that is not a whole number
  int gamma0Exponent_ = 0;
  bool truncatedKnown_ = false;
  double truncated_ = 0;
  std::uint64_t calls_ = 0;
  const double* stepRates_ = nullptr;  // StepRate's table
  std::array<double, kMaxUpSteps + kMaxDownSteps + 1> stepViscosity_{};
  std::array<Real, kMaxUpSteps + kMaxDownSteps + 1> stepProduct_{};
  std::array<double, kMaxUpSteps + kMaxDownSteps + 1> stepProductBelow_{};
  std::array<bool, kMaxUpSteps + kMaxDownSteps + 1> stepProductKept_{};
  std::array<bool, kMaxUpSteps + kMaxDownSteps + 1> stepKnown_{};
};

}  // namespace veltrano
