#include "model/truncated_power_law.h"

#include <limits>

namespace veltrano {

TruncatedPowerLaw::TruncatedPowerLaw(double eta0, double gamma0, double gammaCr, double powerIndex)
    : eta0_(eta0),
      gamma0_(gamma0),
      exponent_(1.0 / powerIndex),
      inverseStressUnit_(1.0 / (eta0 * gamma0)),
      powerIndex_(powerIndex),
      gammaCr_(gammaCr) {
  const double n = powerIndex;
  if (n == 1) {
    // One Newtonian law: no kink to split the gap at.
    criticalStress_ = std::numeric_limits<double>::infinity();
    criticalViscosity_ = eta0_;
  } else if (gammaCr > 0) {
    criticalViscosity_ = eta0_ * std::pow(gammaCr / gamma0_, n - 1);
    criticalStress_ = criticalViscosity_ * gammaCr;
  } else {
    // A pure power law: only a resting layer sees the (zero or infinite)
    // viscosity at zero shear rate.
    criticalStress_ = 0;
    criticalViscosity_ = n < 1 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  criticalFluidity_ = criticalViscosity_ > 0 && std::isfinite(criticalViscosity_) ? 1 / criticalViscosity_ : 0.0;

  struct Known {
    double exponent;
    PowerKind kind;
  };
  constexpr Known kKnown[] = {{1, PowerKind::One},   {2, PowerKind::Two},          {3, PowerKind::Three},
                              {4, PowerKind::Four},  {1.5, PowerKind::OneAndHalf}, {2.5, PowerKind::TwoAndHalf},
                              {0.5, PowerKind::Half}};
  for (const Known& known : kKnown) {
    if (exponent_ == known.exponent) powerKind_ = known.kind;
  }
  branchPoint_ = exponent_ != std::floor(exponent_);
}

double TruncatedPowerLaw::ViscosityAt(double stress) const {
  if (!(std::fabs(stress) > criticalStress_)) return criticalViscosity_;
  return stress / At(stress).rate;
}

double TruncatedPowerLaw::StressAt(double rate) const {
  if (powerIndex_ == 1) return eta0_ * rate;
  if (rate <= gammaCr_) return rate == 0 ? 0.0 : rate * criticalViscosity_;
  return eta0_ * gamma0_ * std::pow(rate / gamma0_, powerIndex_);
}

double TruncatedPowerLaw::ViscosityAtRate(double rate) const {
  if (powerIndex_ == 1) return eta0_;
  if (rate <= gammaCr_) return criticalViscosity_;
  return eta0_ * std::pow(rate / gamma0_, powerIndex_ - 1);
}

}  // namespace veltrano
