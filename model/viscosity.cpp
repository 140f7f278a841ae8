#include "model/viscosity.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "model/arithmetic.h"
#include "model/bracketed_secant_search.h"
#include "model/errors.h"
#include "model/search_usage.h"

namespace veltrano {

namespace {
std::uint64_t viscosityCalls = 0;
std::uint64_t workLimitStart = 0;
std::uint64_t workLimitCalls = UINT64_MAX;
}  // namespace

std::uint64_t ViscosityCallCount() { return viscosityCalls; }

void StartWorkLimit(std::uint64_t calls) {
  workLimitStart = viscosityCalls;
  workLimitCalls = calls;
}

void CheckWorkLimit() {
  if (viscosityCalls - workLimitStart > workLimitCalls) {
    throw SearchLimitReached("The calculation was stopped after " + std::to_string(workLimitCalls) +
                             " viscosity evaluations without reaching an end; the inputs are far outside "
                             "what the solver can handle.");
  }
}

SearchUsage& MaxSearchUsage() {
  static SearchUsage usage;
  return usage;
}

double ViscosityAt(double shearRate, double gamma0, double eta0, double gammaCr, double powerIndex) {
  ++viscosityCalls;
  const double g = std::fabs(shearRate);
  const Real base = g > gammaCr ? static_cast<Real>(g) / gamma0 : static_cast<Real>(std::fabs(gammaCr)) / gamma0;
  const Real exponent = static_cast<Real>(powerIndex) - 1.0L;
  return static_cast<double>(eta0 * Power(base, exponent));
}

int ShearRateForStress(double stress, const ParameterSet& params, double& viscosity, double& shearRate) {
  const Real magnitude = std::fabs(static_cast<Real>(stress));
  auto residualAt = [&](double t, double& eta) {
    eta = ViscosityAt(t, params.Gamma0, params.Eta0, params.GammaCr, params.PowerIndex);
    return static_cast<double>(magnitude - static_cast<Real>(t) * eta);
  };

  if (stress == 0) {
    // The first stop test would divide by zero.
    throw ArithmeticFault(
        "Floating point division by zero in the shear-rate search: the shear stress is zero "
        "(a zero wire speed gives a section without shear).");
  }

  BracketedSecantSearch search;
  double t = 1;
  double eta = 0;
  double f = residualAt(t, eta);
  int updates = 0;
  while (std::fabs(static_cast<Real>(f)) / magnitude > 1e-4L) {
    if (++updates > kShearRateSearchCap) {
      CheckArithmeticFaults("the shear-rate search");
      throw SearchLimitReached("The shear-rate search found no shear rate for the stress " + ShortNumber(stress) +
                               " Pa within " + std::to_string(kShearRateSearchCap) + " steps.");
    }
    switch (search.Record(t, f)) {
      case BracketedSecantSearch::Move::PositiveSideStep:
        t = static_cast<double>(10.0L * t);
        break;
      case BracketedSecantSearch::Move::NonPositiveSideStep:
        t = static_cast<double>(0.1L * t);
        break;
      case BracketedSecantSearch::Move::Secant:
        t = search.SecantRoot();
        break;
    }
    f = residualAt(t, eta);
  }
  viscosity = eta;
  shearRate = static_cast<double>(static_cast<Real>(stress) / eta);
  NoteUsage(MaxSearchUsage().shearRateUpdates, updates);
  return updates;
}

}  // namespace veltrano
