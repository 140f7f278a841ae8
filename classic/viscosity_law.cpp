#include "classic/viscosity_law.h"

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "classic/viscosity.h"
#include "model/arithmetic.h"

namespace veltrano {

namespace {

struct StepRates {
  std::array<double, ViscosityLaw::kMaxUpSteps + ViscosityLaw::kMaxDownSteps + 1> rate{};
  StepRates() {
    // The same products, in the same precision, as the search's own steps.
    double t = 1;
    rate[ViscosityLaw::kMaxDownSteps] = t;
    for (int j = 1; j <= ViscosityLaw::kMaxUpSteps; ++j) {
      t = Store(10.0L * t);
      rate[ViscosityLaw::kMaxDownSteps + j] = t;
    }
    t = 1;
    for (int j = 1; j <= ViscosityLaw::kMaxDownSteps; ++j) {
      t = Store(0.1L * t);
      rate[ViscosityLaw::kMaxDownSteps - j] = t;
    }
  }
};

const StepRates& Rates() {
  // Computed with the flags saved, so that building the table never leaves
  // an underflow or inexact flag behind in somebody's calculation.
  static const StepRates rates = [] {
    fexcept_t saved;
    fegetexceptflag(&saved, FE_ALL_EXCEPT);
    StepRates built;
    fesetexceptflag(&saved, FE_ALL_EXCEPT);
    return built;
  }();
  return rates;
}

int BiasedExponent(double value) { return static_cast<int>((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF); }

// True when no fault is pending, so a value computed now may be remembered:
// a remembered value must never hide the fault its computation raised.
bool NoFaultPending() { return std::fetestexcept(kFaultFlags) == 0; }

}  // namespace

double ViscosityLaw::StepRate(int step) { return Rates().rate[step + kMaxDownSteps]; }

ViscosityLaw::ViscosityLaw(const ParameterSet& params)
    : gamma0_(params.Gamma0), eta0_(params.Eta0), gammaCr_(params.GammaCr), powerIndex_(params.PowerIndex) {
  const Real exponent = static_cast<Real>(powerIndex_) - 1.0L;
  gamma0Exponent_ = BiasedExponent(gamma0_);
  stepRates_ = Rates().rate.data();
  // The square root needs a positive, normal standard shear rate; anything
  // else takes the exact path (and its faults).
  inverseSquareRoot_ = exponent == -0.5L && gamma0_ > 0 && gamma0Exponent_ != 0 && std::isfinite(gamma0_);
  if (inverseSquareRoot_) {
    for (int gExponent = 1; gExponent < 0x7FF; ++gExponent) {
      // The margin in long double ulps: one more than the binades between
      // the rate and gamma0, and 16 (see InverseSquareRoot).
      const int binades = gExponent > gamma0Exponent_ ? gExponent - gamma0Exponent_ : gamma0Exponent_ - gExponent;
      const int margin = (binades + 1) + 16;
      marginFactor_[gExponent] = margin < 1024 ? (1024 - margin) * 0x1p-10 : 0;
    }
  } else {
    fastPower_ = FastPower(eta0_, gamma0_, exponent);
  }
}

double ViscosityLaw::Exact(double shearRate) const {
  return ViscosityAt(shearRate, gamma0_, eta0_, gammaCr_, powerIndex_);
}

double ViscosityLaw::Truncated() {
  if (truncatedKnown_) return truncated_;
  const bool cacheable = NoFaultPending();
  const double value = Exact(0);  // 0 is never above a critical rate that truncates
  if (cacheable && NoFaultPending()) {
    truncated_ = value;
    truncatedKnown_ = true;
  }
  return value;
}

double ViscosityLaw::AtOtherwise(double shearRate) {
  const double g = std::fabs(shearRate);
  // At and below the critical rate the law is one constant.
  if (!(g > gammaCr_)) return Truncated();
  if (fastPower_.Enabled()) {
    double value;
    if (fastPower_.TryAt(g, value)) return value;
  }
  return Exact(shearRate);
}

void ViscosityLaw::KeepStepProduct(int index, Real product) {
  // Of two finite doubles (the value raised no fault): the long double
  // product cannot overflow, and rounding it raises no fault.
  if (!(product >= 0 && product <= static_cast<Real>(DBL_MAX))) return;
  stepProduct_[index] = product;
  double below = Store(product);
  if (below > product) below = std::bit_cast<double>(std::bit_cast<std::uint64_t>(below) - 1);  // below > 0
  stepProductBelow_[index] = below;
  stepProductKept_[index] = true;
}

double ViscosityLaw::FirstAtStep(int step) {
  const int index = step + kMaxDownSteps;
  const bool cacheable = NoFaultPending();
  const double value = At(StepRate(step));
  if (cacheable && NoFaultPending()) {
    stepViscosity_[index] = value;
    stepKnown_[index] = true;
    KeepStepProduct(index, static_cast<Real>(StepRate(step)) * value);
  }
  return value;
}

}  // namespace veltrano
