#include "model/viscosity.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "model/arithmetic.h"
#include "model/bracketed_secant_search.h"
#include "model/errors.h"
#include "model/search_usage.h"
#include "model/viscosity_law.h"

namespace veltrano {

namespace {
std::uint64_t workLimitStart = 0;
std::uint64_t workLimitCalls = UINT64_MAX;
}  // namespace

void StartWorkLimit(std::uint64_t calls) {
  workLimitStart = ViscosityCallCount();
  workLimitCalls = calls;
}

void CheckWorkLimit() {
  if (ViscosityCallCount() - workLimitStart > workLimitCalls) {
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
  CountViscosityCall();
  const double g = std::fabs(shearRate);
  const Real base = g > gammaCr ? static_cast<Real>(g) / gamma0 : static_cast<Real>(std::fabs(gammaCr)) / gamma0;
  const Real exponent = static_cast<Real>(powerIndex) - 1.0L;
  return static_cast<double>(eta0 * Power(base, exponent));
}

int ShearRateForStress(double stress, const ParameterSet& params, double& viscosity, double& shearRate) {
  if (stress == 0) {
    // The first stop test would divide by zero.
    throw ArithmeticFault(
        "Floating point division by zero in the shear-rate search: the shear stress is zero "
        "(a zero wire speed gives a section without shear).");
  }
  ViscosityLaw& law = ViscosityLaw::For(params);
  const Real magnitude = std::fabs(static_cast<Real>(stress));

  // The stop test |f| / |stress| > 1e-4 without a division where the answer
  // is clear: only residuals within 2^-58 of the bound need the quotient.
  const Real bound = 1e-4L * magnitude;
  const Real clearlyAbove = bound + bound * 0x1p-58L;
  const Real clearlyBelow = bound - bound * 0x1p-58L;
  auto goesOn = [&](double f) {
    const Real size = std::fabs(static_cast<Real>(f));
    if (size > clearlyAbove) return true;
    if (size < clearlyBelow) return false;
    return size / magnitude > 1e-4L;
  };
  auto residual = [&](double t, double eta) { return static_cast<double>(magnitude - static_cast<Real>(t) * eta); };

  BracketedSecantSearch search;
  // While only one side has been seen the trials are the fixed tenfold steps
  // from 1, whose viscosities the law remembers; `step` counts them.
  int step = 0;
  double t = 1;
  double eta = law.AtStep(0);
  double f = residual(t, eta);
  int updates = 0;
  while (goesOn(f)) {
    if (++updates > kShearRateSearchCap) {
      CheckArithmeticFaults("the shear-rate search");
      throw SearchLimitReached("The shear-rate search found no shear rate for the stress " + ShortNumber(stress) +
                               " Pa within " + std::to_string(kShearRateSearchCap) + " steps.");
    }
    switch (search.Record(t, f)) {
      case BracketedSecantSearch::Move::PositiveSideStep:
        ++step;
        if (ViscosityLaw::HasStepRate(step)) {
          t = ViscosityLaw::StepRate(step);
          eta = law.AtStep(step);
        } else {
          t = static_cast<double>(10.0L * t);
          eta = law.At(t);
        }
        break;
      case BracketedSecantSearch::Move::NonPositiveSideStep:
        --step;
        if (ViscosityLaw::HasStepRate(step)) {
          t = ViscosityLaw::StepRate(step);
          eta = law.AtStep(step);
        } else {
          t = static_cast<double>(0.1L * t);
          eta = law.At(t);
        }
        break;
      case BracketedSecantSearch::Move::Secant:
        t = search.SecantRoot();
        eta = law.At(t);
        break;
    }
    f = residual(t, eta);
  }
  viscosity = eta;
  shearRate = static_cast<double>(static_cast<Real>(stress) / eta);
  NoteUsage(MaxSearchUsage().shearRateUpdates, updates);
  return updates;
}

}  // namespace veltrano
