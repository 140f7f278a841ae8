#include "model/melt_law.h"

#include <limits>

namespace veltrano {

namespace {

double Parameter(const MeltDescription& melt, const char* name, double otherwise = 0) {
  const auto found = melt.parameters.find(name);
  return found == melt.parameters.end() ? otherwise : found->second;
}

}  // namespace

MeltLaw::MeltLaw(const MeltDescription& melt) {
  switch (melt.model) {
    case ViscosityModel::TruncatedPowerLaw:
      truncated_ = TruncatedPowerLaw(Parameter(melt, "eta0"), Parameter(melt, "gamma0"), Parameter(melt, "gammacr"),
                                     Parameter(melt, "n"));
      break;
    case ViscosityModel::PowerLaw:
      // eta = K rate^(n - 1): the truncated law with gamma0 = 1, gammacr = 0.
      truncated_ = TruncatedPowerLaw(Parameter(melt, "K"), 1, 0, Parameter(melt, "n"));
      break;
    case ViscosityModel::CarreauYasuda:
      smooth_ = true;
      carreau_ = CarreauYasudaLaw(Parameter(melt, "eta0"), Parameter(melt, "eta_inf"), Parameter(melt, "lambda"),
                                  Parameter(melt, "n"), Parameter(melt, "a"));
      break;
    case ViscosityModel::Cross: {
      smooth_ = true;
      const double eta0 = Parameter(melt, "eta0"), n = Parameter(melt, "n");
      const double lambda =
          melt.parameters.contains("lambda") ? Parameter(melt, "lambda") : eta0 / Parameter(melt, "tau_star");
      carreau_ = CarreauYasudaLaw(eta0, Parameter(melt, "eta_inf"), lambda, n, 1 - n);
      break;
    }
  }
  if (smooth_) {
    kinkStress_ = carreau_.AnalyticAtZero() ? std::numeric_limits<double>::infinity() : 0.0;
    branchPoint_ = carreau_.HasBranchPoint();
    analyticStress_ = carreau_.AnalyticStress();
  } else {
    kinkStress_ = truncated_.CriticalStress();
    branchPoint_ = truncated_.HasBranchPoint();
  }
}

MeltLaw::MeltLaw(const ParameterSet& params)
    : truncated_(params.Eta0, params.Gamma0, params.GammaCr, params.PowerIndex) {
  kinkStress_ = truncated_.CriticalStress();
  branchPoint_ = truncated_.HasBranchPoint();
}

double MeltLaw::StressAt(double rate) const { return smooth_ ? carreau_.StressAt(rate) : truncated_.StressAt(rate); }

double MeltLaw::ViscosityAtRate(double rate) const {
  return smooth_ ? carreau_.ViscosityAtRate(rate) : truncated_.ViscosityAtRate(rate);
}

double MeltLaw::ViscosityAt(double stress) const {
  return smooth_ ? carreau_.ViscosityAt(stress) : truncated_.ViscosityAt(stress);
}

double ShiftedViscosity(const MeltLaw& law, double shiftFactor, double rate) {
  return shiftFactor * law.ViscosityAtRate(shiftFactor * rate);
}

}  // namespace veltrano
