#include "classic/viscosity.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "classic/bracketed_secant_search.h"
#include "classic/viscosity_law.h"
#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano {

Real Power(Real base, Real exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0L) {
    long long n = static_cast<long long>(exponent);
    unsigned long long bits = static_cast<unsigned long long>(n < 0 ? -n : n);
    Real result = 1;
    Real square = base;
    for (;;) {
      if (bits & 1U) result *= square;
      bits >>= 1U;
      if (bits == 0) break;
      square *= square;
    }
    return n < 0 ? 1 / result : result;
  }
  return std::exp(exponent * std::log(base));
}

double ViscosityAt(double shearRate, double gamma0, double eta0, double gammaCr, double powerIndex) {
  const double g = std::fabs(shearRate);
  const Real base = g > gammaCr ? static_cast<Real>(g) / gamma0 : static_cast<Real>(std::fabs(gammaCr)) / gamma0;
  const Real exponent = static_cast<Real>(powerIndex) - 1.0L;
  return Store(eta0 * Power(base, exponent));
}

namespace {

// One shear-rate search: the bracketed secant search on
// f(t) = |stress| - t ViscosityAt(t), from t = 1, tenfold steps while only one
// side has been seen.
struct ShearRateSearch {
  double stress;
  Real magnitude;
  // The stop test |f| / |stress| > 1e-4 without a division where the answer
  // is clear: only residuals within 2^-58 of the bound need the quotient.
  Real clearlyAbove, clearlyBelow;
  BracketedSecantSearch search;
  double t = 1, eta = 0, f = 0;
  int step = 0;  // tenfold steps from 1 while only one side has been seen
  int updates = 0;

  ShearRateSearch(double s, ViscosityLaw& law) : stress(s), magnitude(std::fabs(static_cast<Real>(s))) {
    const Real bound = 1e-4L * magnitude;
    clearlyAbove = bound + bound * 0x1p-58L;
    clearlyBelow = bound - bound * 0x1p-58L;
    eta = law.AtStep(0);
    f = Residual();
  }

  double Residual() const { return Store(magnitude - static_cast<Real>(t) * eta); }

  bool GoesOn() const {
    const Real size = std::fabs(static_cast<Real>(f));
    if (size > clearlyAbove) return true;
    if (size < clearlyBelow) return false;
    return size / magnitude > 1e-4L;
  }

  // One update of the trial shear rate and its evaluation.
  void Update(ViscosityLaw& law) {
    if (++updates > kShearRateSearchCap) {
      CheckArithmeticFaults("the shear-rate search");
      throw SearchLimitReached("The shear-rate search found no shear rate for the stress " + SixDigitText(stress) +
                               " Pa within " + std::to_string(kShearRateSearchCap) + " steps.");
    }
    const BracketedSecantSearch::Move move = search.Record(t, f);
    if (move != BracketedSecantSearch::Move::Secant) {
      // Only one side seen: tenfold up from a positive residual, down from the other.
      const bool up = move == BracketedSecantSearch::Move::PositiveSideStep;
      step += up ? 1 : -1;
      if (ViscosityLaw::HasStepRate(step)) {
        t = ViscosityLaw::StepRate(step);
        eta = law.AtStep(step);
      } else {
        t = Store((up ? 10.0L : 0.1L) * t);
        eta = law.At(t);
      }
    } else {
      t = search.SecantRoot();
      eta = law.At(t);
    }
    f = Residual();
  }

  void Finish(double& viscosity, double& shearRate, SearchUsage& usage) const {
    viscosity = eta;
    shearRate = Store(static_cast<Real>(stress) / eta);
    SearchUsage::Note(usage.shearRateUpdates, updates);
  }
};

void RejectZeroStress(double stress) {
  if (stress == 0) {
    // The first stop test would divide by zero.
    throw ArithmeticFault(
        "Floating point division by zero in the shear-rate search: the shear stress is zero "
        "(a zero wire speed gives a section without shear).");
  }
}

}  // namespace

int ShearRateForStress(double stress, ClassicContext& context, double& viscosity, double& shearRate) {
  RejectZeroStress(stress);
  ViscosityLaw& law = context.Law();
  ShearRateSearch trial(stress, law);
  while (trial.GoesOn()) trial.Update(law);
  trial.Finish(viscosity, shearRate, context.Usage());
  return trial.updates;
}

void ShearRatesForStresses(const NodeArray& stresses, ClassicContext& context, NodeArray& viscosities,
                           NodeArray& shearRates) {
  for (double stress : stresses) RejectZeroStress(stress);
  ViscosityLaw& law = context.Law();
  SearchUsage& usage = context.Usage();
  // The nodes' searches are independent: advancing them side by side lets
  // the processor overlap their long chains of divisions.
  struct Running {
    ShearRateSearch search;
    int node;
  };
  std::array<std::optional<Running>, kNodeCount> storage;
  std::array<Running*, kNodeCount> running;
  int count = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    storage[node].emplace(Running{ShearRateSearch(stresses[node], law), node});
    Running& r = *storage[node];
    if (r.search.GoesOn()) {
      running[count++] = &r;
    } else {
      r.search.Finish(viscosities[node], shearRates[node], usage);
    }
  }
  while (count > 0) {
    for (int i = 0; i < count;) {
      Running& r = *running[i];
      r.search.Update(law);
      if (r.search.GoesOn()) {
        ++i;
      } else {
        r.search.Finish(viscosities[r.node], shearRates[r.node], usage);
        running[i] = running[--count];
      }
    }
  }
}

}  // namespace veltrano
