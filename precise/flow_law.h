#pragma once
// The truncated power law solved for the shear rate: the stress is known
// everywhere in a section, so the precise method never searches for a
// shear rate; it inverts the law in closed form.

#include <cmath>
#include <cstdint>

#include "model/parameters.h"

namespace veltrano::precise {

// The shear rate at one stress and its derivative with respect to the stress.
struct ShearResponse {
  double rate = 0;   // du/dr, 1/s, signed like the stress
  double slope = 0;  // d rate / d stress, 1/(Pa.s)
};

class FlowLaw {
 public:
  // The fluid constants must be valid (eta0, gamma0, n > 0, gammacr >= 0).
  explicit FlowLaw(const ParameterSet& params);

  // Below and at this stress the melt is Newtonian with CriticalViscosity();
  // infinite for n = 1, where the law has no kink.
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

  double eta0_, gamma0_, exponent_, inverseStressUnit_, powerIndex_, gammaCr_;
  double criticalStress_, criticalViscosity_, criticalFluidity_;
  PowerKind powerKind_ = PowerKind::General;
  bool branchPoint_ = false;
};

}  // namespace veltrano::precise
