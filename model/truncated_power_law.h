#pragma once
// The truncated power law eta = eta0 (max(rate, gammacr) / gamma0)^(n - 1)
// solved for the shear rate in closed form. With gamma0 = 1 and gammacr = 0
// it is the plain power law of consistency K = eta0.

#include <cmath>

#include "model/shear_response.h"

namespace veltrano {

class TruncatedPowerLaw {
 public:
  TruncatedPowerLaw() = default;
  // The constants must keep their rules (eta0, gamma0, n > 0, gammacr >= 0).
  TruncatedPowerLaw(double eta0, double gamma0, double gammaCr, double powerIndex);

  // Below and at this stress the melt is Newtonian with CriticalViscosity();
  // infinite for n = 1, where the law has no kink, and zero for gammacr = 0.
  double CriticalStress() const { return criticalStress_; }
  double CriticalViscosity() const { return criticalViscosity_; }
  // True when |stress|^(1/n) has a branch point at zero stress, which a
  // quadrature of the power branch has to keep its distance from.
  bool HasBranchPoint() const { return branchPoint_; }

  ShearResponse At(double stress) const {
    const double size = std::fabs(stress);
    if (!(size > criticalStress_)) return {stress * criticalFluidity_, criticalFluidity_};
    const double rate = gamma0_ * Power(size * inverseStressUnit_);
    return {std::copysign(rate, stress), exponent_ * rate / size};
  }

  // The viscosity stress / rate at a stress, the law's value where both vanish.
  double ViscosityAt(double stress) const;
  // The law forward: the stress at a shear rate >= 0.
  double StressAt(double rate) const;
  // The viscosity at a shear rate >= 0.
  double ViscosityAtRate(double rate) const;

 private:
  double Power(double x) const {
    switch (powerKind_) {
      case PowerKind::One:
        return x;
      case PowerKind::Two:
        return x * x;
      case PowerKind::Three:
        return x * x * x;
      case PowerKind::Four: {
        const double s = x * x;
        return s * s;
      }
      case PowerKind::OneAndHalf:
        return x * std::sqrt(x);
      case PowerKind::TwoAndHalf:
        return x * x * std::sqrt(x);
      case PowerKind::Half:
        return std::sqrt(x);
      case PowerKind::General:
        break;
    }
    return std::pow(x, exponent_);
  }

  enum class PowerKind { One, Two, Three, Four, OneAndHalf, TwoAndHalf, Half, General };

  double eta0_ = 1, gamma0_ = 1, exponent_ = 1, inverseStressUnit_ = 1, powerIndex_ = 1, gammaCr_ = 0;
  double criticalStress_ = 0, criticalViscosity_ = 1, criticalFluidity_ = 1;
  PowerKind powerKind_ = PowerKind::General;
  bool branchPoint_ = false;
};

}  // namespace veltrano
