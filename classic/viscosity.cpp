#include "classic/viscosity.h"

#include <algorithm>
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
  double magnitude;  // |stress|
  // The stop test |f| / |stress| > 1e-4 without a division where the answer
  // is clear: only residuals within about 2^-50 of the bound need the
  // quotient. The bounds are doubles, so that the usual test is a double
  // comparison: rounded to nearest, bound (1 + 2^-50) stays above
  // bound (1 + 2^-51), so a size above it has a long double quotient above
  // 1e-4 (the bound and the quotient each round by 2^-64 at most); below
  // bound (1 - 2^-50) rounded likewise, the quotient is below. For the
  // tiniest stresses (doubles near the subnormals) every residual takes the
  // quotient.
  double clearlyAbove = HUGE_VAL, clearlyBelow = 0;
  BracketedSecantSearch search;
  double t = 1, eta = 0, f = 0;
  int step = 0;  // tenfold steps from 1 while only one side has been seen
  int updates = 0;

  ShearRateSearch(double s, ViscosityLaw& law) : stress(s), magnitude(std::fabs(s)) {
    if (magnitude >= 0x1p-900) {
      // At most 1e-4 DBL_MAX: rounding the bounds raises no fault.
      const Real bound = 1e-4L * magnitude;
      clearlyAbove = Store(bound + bound * 0x1p-50L);
      clearlyBelow = Store(bound - bound * 0x1p-50L);
    }
    eta = law.AtStep(0);
    f = Residual();
  }

  double Residual() const { return Store(static_cast<Real>(magnitude) - static_cast<Real>(t) * eta); }

  bool GoesOn() const { return StopTestGoesOn(f); }

  bool StopTestGoesOn(double residual) const {
    const double size = std::fabs(residual);
    if (size > clearlyAbove) return true;
    if (size < clearlyBelow) return false;
    return static_cast<Real>(size) / magnitude > 1e-4L;
  }

  // The tenfold steps from t = 1 up to the first trial on the other side,
  // done at once from the law's remembered step products when they decide
  // them; false, with nothing changed, when they do not.
  //
  // The same trials, residuals and remembered points as step by step: while
  // only one side has been seen the trials are the step rates in order, and
  // with t eta(t) increasing along them (checked) the residual
  // |stress| - t eta(t) falls, so its sign changes where |stress| passes the
  // product (the long double difference is zero only when they are equal,
  // and with |stress| >= 2^-900 a nonzero one does not round to a zero
  // double). Rounding is monotone, so the stored residuals of one side fall
  // in size too, and the stop test, which passes for larger sizes only, is
  // passed by all the trials before the last one of that side when it is
  // passed by that one. The law keeps only products within [0, DBL_MAX],
  // whose residuals cannot overflow, so the trials skipped here raise no
  // fault either.
  bool StepsFromTable(ViscosityLaw& law) {
    if (!(magnitude >= 0x1p-900)) return false;
    const bool up = f > 0;
    const int direction = up ? 1 : -1;
    // Each product as the double at or below it: a double exceeds the
    // product exactly when it exceeds that double, and a strict rise of
    // those doubles is a strict rise of the products.
    if (!law.HasStepProduct(0)) return false;
    double sameSide = law.StepProductBelow(0);
    int next = direction;
    for (;; next += direction) {
      if (!law.HasStepProduct(next)) return false;
      const double product = law.StepProductBelow(next);
      if (up ? !(product > sameSide) : !(product < sameSide)) return false;
      if ((magnitude > product) != up) break;  // the other side
      sameSide = product;
    }
    const int lastSameSide = next - direction;
    if (lastSameSide != 0) {
      const double sameSideT = law.KnownStepRate(lastSameSide);
      const double sameSideF = Store(static_cast<Real>(magnitude) - law.StepProduct(lastSameSide));
      if (!StopTestGoesOn(sameSideF)) return false;
      search.Record(sameSideT, sameSideF);
    } else {
      search.Record(t, f);
    }
    step = next;
    updates = up ? next : -next;
    // Each step's evaluation counts, as it would one by one.
    law.CountRemembered(updates - 1);
    t = law.KnownStepRate(next);
    eta = law.RememberedAtStep(next);
    f = Residual();
    return true;
  }

  // One update of the trial shear rate and its evaluation.
  void Update(ViscosityLaw& law) {
    if (updates == 0 && StepsFromTable(law)) return;
    const BracketedSecantSearch::Move move = Begin();
    if (move != BracketedSecantSearch::Move::Secant) {
      Step(move, law);
    } else {
      t = search.SecantRoot();
      eta = law.At(t);
    }
    f = Residual();
  }

  // The first part of an update: count it and record the trial.
  BracketedSecantSearch::Move Begin() {
    if (++updates > kShearRateSearchCap) GiveUp(stress);
    return search.Record(t, f);
  }

  [[noreturn]] static void GiveUp(double stress);

  // Only one side seen: tenfold up from a positive residual, down from the other.
  void Step(BracketedSecantSearch::Move move, ViscosityLaw& law) {
    const bool up = move == BracketedSecantSearch::Move::PositiveSideStep;
    step += up ? 1 : -1;
    if (ViscosityLaw::HasStepRate(step)) {
      t = ViscosityLaw::StepRate(step);
      eta = law.AtStep(step);
    } else {
      t = Store((up ? 10.0L : 0.1L) * t);
      eta = law.At(t);
    }
  }

  void Finish(double& viscosity, double& shearRate, SearchUsage& usage) const {
    viscosity = eta;
    shearRate = Store(static_cast<Real>(stress) / eta);
    SearchUsage::Note(usage.shearRateUpdates, updates);
  }
};

void ShearRateSearch::GiveUp(double stress) {
  CheckArithmeticFaults("the shear-rate search");
  throw SearchLimitReached("The shear-rate search found no shear rate for the stress " + SixDigitText(stress) +
                           " Pa within " + std::to_string(kShearRateSearchCap) + " steps.");
}

void RejectZeroStress(double stress) {
  if (stress == 0) {
    // The first stop test would divide by zero.
    throw ArithmeticFault(
        "Floating point division by zero in the shear-rate search: the shear stress is zero "
        "(a zero wire speed gives a section without shear).");
  }
}

// A node's search in a section's searches.
struct Running {
  Running(double stress, ViscosityLaw& law, int n) : search(stress, law), node(n) {}
  ShearRateSearch search;
  int node;
};

// One update of each running search after the first, done stage by stage
// across the searches: every search's own arithmetic is the same as in
// Update, in the same order, but the processor sees the independent long
// chains of divisions and roundings through memory of many searches side by
// side rather than one search's chain at a time. The caller has made sure
// that no search reaches its cap in this round.
void SecantRound(Running* const* running, int count, ViscosityLaw& law) {
  std::array<ShearRateSearch*, kNodeCount> secant;
  int secantCount = 0;
  for (int i = 0; i < count; ++i) {
    ShearRateSearch& search = running[i]->search;
    ++search.updates;
    const BracketedSecantSearch::Move move = search.search.Record(search.t, search.f);
    if (move != BracketedSecantSearch::Move::Secant) {
      search.Step(move, law);
      search.f = search.Residual();
    } else {
      secant[secantCount++] = &search;
    }
  }
  for (int k = 0; k < secantCount; ++k) secant[k]->t = secant[k]->search.SecantRoot();
  for (int k = 0; k < secantCount; ++k) secant[k]->eta = law.At(secant[k]->t);
  for (int k = 0; k < secantCount; ++k) secant[k]->f = secant[k]->Residual();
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
  std::array<std::optional<Running>, kNodeCount> storage;
  std::array<Running*, kNodeCount> running;
  int count = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    storage[node].emplace(stresses[node], law, node);
    Running& r = *storage[node];
    if (r.search.GoesOn()) {
      running[count++] = &r;
    } else {
      r.search.Finish(viscosities[node], shearRates[node], usage);
    }
  }
  // Each round updates every running search once; one that stops leaves
  // its place to the last, which is then updated in the same round. The
  // first round's updates (the tenfold steps, at once where the law's
  // remembered products decide them) cannot reach the cap; each later one
  // adds one update to every search, so that the most any search has made
  // is known without looking. Near the cap the searches are updated one
  // after the other, so that the first to reach it, after the faults of the
  // searches before it, decides which error ends the calculation.
  int mostUpdates = 0;
  for (int round = 0; count > 0; ++round) {
    const bool staged = round == 0 || mostUpdates + round - 1 < kShearRateSearchCap;
    if (round == 0) {
      for (int i = 0; i < count; ++i) running[i]->search.Update(law);
    } else if (staged) {
      SecantRound(running.data(), count, law);
    }
    for (int i = 0; i < count;) {
      Running& r = *running[i];
      if (!staged) r.search.Update(law);
      if (round == 0) mostUpdates = std::max(mostUpdates, r.search.updates);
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
