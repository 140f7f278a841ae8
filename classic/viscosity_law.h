#pragma once
// The viscosity law of one fluid, prepared for the millions of evaluations of
// a calculation. Every value it gives is, bit for bit, the double that
// ViscosityAt gives for the same shear rate; only the cost differs.

#include <array>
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
  double At(double shearRate);
  // At(StepRate(step)), remembered after the first evaluation.
  double AtStep(int step);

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
  double Truncated();
  void KeepStepProduct(int index, Real product);

  double gamma0_ = 0, eta0_ = 0, gammaCr_ = 0, powerIndex_ = 0;
  bool inverseSquareRoot_ = false;  // exponent -0.5: a square root replaces exp and log
  FastPower fastPower_;             // any other exponent that is not a whole number
  int gamma0Exponent_ = 0;
  bool truncatedKnown_ = false;
  double truncated_ = 0;
  std::uint64_t calls_ = 0;
  std::array<double, kMaxUpSteps + kMaxDownSteps + 1> stepViscosity_{};
  std::array<Real, kMaxUpSteps + kMaxDownSteps + 1> stepProduct_{};
  std::array<double, kMaxUpSteps + kMaxDownSteps + 1> stepProductBelow_{};
  std::array<bool, kMaxUpSteps + kMaxDownSteps + 1> stepProductKept_{};
  std::array<bool, kMaxUpSteps + kMaxDownSteps + 1> stepKnown_{};
};

}  // namespace veltrano
