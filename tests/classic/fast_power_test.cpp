// The fast power against the long double formula it stands in for, and the
// error bounds its guard rests on against 113-bit references.
#include "classic/fast_power.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <random>

#include "classic/viscosity.h"
#include "model/arithmetic.h"

namespace veltrano {
namespace {

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Random laws and rates over the fast power's whole range: mostly real
// melts (n in (0, 2), rates within 12 decades of gamma0), the rest with any
// exponent up to the limit, rates and constants anywhere in the doubles.
class LawSampler {
 public:
  explicit LawSampler(std::uint64_t seed) : random_(seed) {}

  struct Law {
    double eta0, gamma0, n;
    bool realistic;
  };
  Law NextLaw() {
    Law law;
    law.realistic = Uniform(0, 1) < 0.7;
    law.gamma0 = Decades(-5, 8);
    law.eta0 = Decades(-3, 8);
    if (law.realistic) {
      law.n = Uniform(0, 2);
    } else {
      const double kind = Uniform(0, 1);
      const double sign = Uniform(0, 1) < 0.5 ? -1 : 1;
      if (kind < 0.5) {
        law.n = 1 + sign * Decades(-3, std::log10(FastPower::kMaxExponent));
      } else if (kind < 0.7) {
        law.n = 1 + sign * Decades(-16, -3);  // exponents near zero
      } else {
        law.n = Uniform(0, 2);
        law.gamma0 = Decades(-300, 300);
        law.eta0 = Decades(-300, 300);
      }
      if (Uniform(0, 1) < 0.5) law.eta0 = -law.eta0;
    }
    return law;
  }
  double NextRate(const Law& law) {
    if (law.realistic || Uniform(0, 1) < 0.5) return law.gamma0 * Decades(-12, 12);
    return Decades(-307, 308);
  }

 private:
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
  double Decades(double low, double high) { return std::pow(10.0, Uniform(low, high)); }
  std::mt19937_64 random_;
};

Real Exponent(double n) { return static_cast<Real>(n) - 1.0L; }

// Fuzzes the fast power against the formula: whenever it gives a value, the
// formula gives the same double and raises no fault.
TEST(FastPowerTest, GivesTheFormulasDoubleWheneverItGivesOne) {
  LawSampler sampler(2026);
  std::uint64_t evaluations = 0, declined = 0, realistic = 0, realisticDeclined = 0;
  for (int lawIndex = 0; lawIndex < 4000; ++lawIndex) {
    const LawSampler::Law law = sampler.NextLaw();
    const FastPower power(law.eta0, law.gamma0, Exponent(law.n));
    if (law.realistic) {
      ASSERT_TRUE(power.Enabled()) << law.n;
    } else if (!power.Enabled()) {
      continue;  // a whole exponent after rounding, or beyond the limit
    }
    for (int i = 0; i < 1000; ++i) {
      const double x = sampler.NextRate(law);
      std::feclearexcept(FE_ALL_EXCEPT);
      const double formula = ViscosityAt(x, law.gamma0, law.eta0, 0, law.n);
      const bool fault = std::fetestexcept(kFaultFlags) != 0;
      double fast = 0;
      const bool answered = power.TryAt(x, fast);
      ++evaluations;
      declined += !answered;
      realistic += law.realistic;
      realisticDeclined += law.realistic && !answered;
      if (answered) {
        ASSERT_FALSE(fault) << "x " << x << " n " << law.n << " gamma0 " << law.gamma0 << " eta0 " << law.eta0;
        ASSERT_TRUE(SameBits(fast, formula)) << std::hexfloat << "x " << x << " n " << law.n << " gamma0 " << law.gamma0
                                             << " eta0 " << law.eta0 << ": " << fast << " against " << formula;
      }
    }
  }
  std::cout << evaluations << " evaluations, " << declined << " left to the formula; of the " << realistic
            << " for real melts, " << realisticDeclined << "\n";
  ::testing::Test::RecordProperty("evaluations", std::to_string(evaluations));
  ::testing::Test::RecordProperty("declined", std::to_string(declined));
  // A guard that declines everything would pass the comparison above.
  EXPECT_GT(realistic, 2'000'000u);
  EXPECT_LT(realisticDeclined, realistic / 20);
}

__float128 Quad(Real value) { return static_cast<__float128>(value); }

// The guard's bound is the sum of two: the formula's own error E1 (from
// the documented accuracy of logl and expl, with a margin) and the fast
// evaluation's E2. Both are measured here against the same power in 113 bits.
TEST(FastPowerTest, BothEvaluationsStayWithinTheGuardsErrorBounds) {
  constexpr double u = 0x1p-64;
  LawSampler sampler(7);
  double worstFormula = 0, worstFast = 0;  // the errors as fractions of their bounds
  for (int lawIndex = 0; lawIndex < 400; ++lawIndex) {
    const LawSampler::Law law = sampler.NextLaw();
    const Real e = Exponent(law.n);
    const FastPower power(law.eta0, law.gamma0, e);
    if (!power.Enabled()) continue;
    for (int i = 0; i < 500; ++i) {
      const double x = sampler.NextRate(law);
      const FastPower::Approximation fast = power.Approximate(x);
      if (!fast.inRange) continue;
      const __float128 base = Quad(x) / Quad(law.gamma0);
      const __float128 exact = fabsq(Quad(law.eta0) * expq(Quad(e) * logq(base)));
      const double y = fast.y;
      // The formula before Store: eta0 * Power(x / gamma0, e) in long double.
      const Real formula = std::fabs(law.eta0 * Power(static_cast<Real>(x) / law.gamma0, e));
      const double formulaError = static_cast<double>(fabsq(Quad(formula) - exact) / exact);
      const double formulaBound = (5 * std::fabs(y) + std::fabs(static_cast<double>(e)) + 5) * u;
      const __float128 fastValue = ldexpq(Quad(fast.hi) + Quad(fast.lo), fast.scale);
      const double fastError = static_cast<double>(fabsq(fastValue - exact) / exact);
      const double fastBound = (std::fabs(static_cast<double>(e)) / 3 + 0.6) * u;
      ASSERT_LE(formulaError, formulaBound) << "x " << x << " n " << law.n << " gamma0 " << law.gamma0;
      ASSERT_LE(fastError, fastBound) << "x " << x << " n " << law.n << " gamma0 " << law.gamma0;
      worstFormula = std::max(worstFormula, formulaError / formulaBound);
      worstFast = std::max(worstFast, fastError / fastBound);
    }
  }
  std::cout << "worst errors as fractions of their bounds: formula " << worstFormula << ", fast " << worstFast << "\n";
}

}  // namespace
}  // namespace veltrano
