#pragma once
// A melt's viscosity law at its reference temperature, forward and
// inverted, for every model: one final class that switches on the model,
// so that the precise method's tens of thousands of inversions per solve
// make no virtual call. At another temperature the law is shifted: the
// stress at T is the reference stress at aT * rate, so the shear rate at a
// stress is At(stress).rate / aT (see model/temperature_shift.h).

#include <limits>

#include "model/carreau_yasuda_law.h"
#include "model/melt.h"
#include "model/parameters.h"
#include "model/shear_response.h"
#include "model/truncated_power_law.h"

namespace veltrano {

class MeltLaw final {
 public:
  // The description must keep its rules (MeltDescriptionProblem).
  explicit MeltLaw(const MeltDescription& melt);
  // The truncated power law of the four melt constants.
  explicit MeltLaw(const ParameterSet& params);

  // The shear rate at a stress and its derivative with respect to the stress.
  ShearResponse At(double stress) const { return smooth_ ? carreau_.At(stress) : truncated_.At(stress); }
  // The stress and the viscosity at a shear rate >= 0.
  double StressAt(double rate) const;
  double ViscosityAtRate(double rate) const;
  // The viscosity stress / rate at a stress; the viscosity at rest at zero.
  double ViscosityAt(double stress) const;

  // Where the shear rate is not an analytic function of the stress, so that
  // a quadrature splits or grades there:
  // - at +-KinkStress() when it is positive and finite: the truncated law's
  //   critical stress, where its Newtonian and power branches meet;
  // - at zero stress when KinkStress() is zero (the rate is odd in the
  //   stress but not analytic there: a power of |stress|);
  // - none at all when it is infinite (a Newtonian law; Carreau-Yasuda with
  //   an even whole a).
  double KinkStress() const { return kinkStress_; }
  // True when, beyond KinkStress(), the rate has a branch point at zero
  // stress (a non-integer power of |stress|: the power law with 1/n not
  // whole, Carreau-Yasuda with a not whole, Cross), so that a quadrature
  // grades its pieces toward it.
  bool HasBranchPoint() const { return branchPoint_; }
  // Where the rate is analytic at zero stress (or on either side of it),
  // how far it stays so: its nearest complex singular point lies about this
  // stress from zero, and a quadrature grades its pieces toward zero stress
  // down to that scale. Zero for Carreau-Yasuda with a branch point there;
  // infinite for the truncated and power laws, whose rate beside zero stress
  // is linear (the Newtonian branch) or a power of the stress (graded by
  // HasBranchPoint() when not whole).
  double AnalyticStress() const { return analyticStress_; }

 private:
  bool smooth_ = false;
  double kinkStress_ = 0;
  bool branchPoint_ = false;
  double analyticStress_ = std::numeric_limits<double>::infinity();
  TruncatedPowerLaw truncated_;
  CarreauYasudaLaw carreau_;
};

// The viscosity at a shear rate and a shift factor: aT eta_ref(aT rate).
double ShiftedViscosity(const MeltLaw& law, double shiftFactor, double rate);

}  // namespace veltrano
