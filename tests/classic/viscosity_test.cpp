#include "classic/viscosity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "classic/classic_context.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

double DefaultViscosity(double shearRate) { return ViscosityAt(shearRate, 10, 100, 10, 0.5); }

TEST(ViscosityAtTest, FollowsTheTruncatedPowerLaw) {
  EXPECT_EQ(DefaultViscosity(0), 100);
  EXPECT_EQ(DefaultViscosity(10), 100);
  EXPECT_EQ(DefaultViscosity(-10), 100);
  EXPECT_EQ(DefaultViscosity(5), 100);
  EXPECT_DOUBLE_EQ(DefaultViscosity(40), 50);
  EXPECT_DOUBLE_EQ(DefaultViscosity(1000), 10);
  EXPECT_DOUBLE_EQ(DefaultViscosity(-1000), 10);
  // Just above the critical rate the power law takes over.
  EXPECT_LT(DefaultViscosity(10.000001), 100);
}

TEST(ViscosityAtTest, IndexOneIsNewtonianExactly) {
  for (double rate : {0.0, 1e-300, 3.7, -12345.0, 1e300}) EXPECT_EQ(ViscosityAt(rate, 10, 123.456, 10, 1), 123.456);
}

TEST(ViscosityAtTest, WholeExponentsUseRepeatedSquaring) {
  // n = 3: exponent 2, (40/10)^2 = 16 exactly; n = -1: exponent -2.
  EXPECT_EQ(ViscosityAt(40, 10, 100, 10, 3), 1600);
  EXPECT_EQ(ViscosityAt(40, 10, 100, 10, -1), 6.25);
}

TEST(PowerTest, FollowsItsRulesInOrder) {
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(-3, 0), 1);
  EXPECT_EQ(Power(0, 2.5L), 0);
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(2, -2), 0.25L);
  EXPECT_EQ(Power(4, 0.5L), std::exp(0.5L * std::log(4.0L)));
}

struct StressCase {
  double stress;
  int updates;  // steps of the trial shear rate
  double viscosity;
  double shearRate;
  double tolerance;
};

TEST(ShearRateForStressTest, ReproducesTheSearchTraces) {
  const ParameterSet params = testing::DefaultParameters();
  const std::vector<StressCase> cases = {
      {100, 0, 100, 1, 0},              // the residual at t = 1 is zero
      {1e4, 3, 10, 1000, 1e-9},         // 1, 10, 100, 1000
      {-50, 2, 100, -0.5, 1e-12},       // 1, 0.1, then the secant lands on 0.5
      {0.5, 4, 100, 0.005, 1e-12},      // 1, 0.1, 0.01, 0.001, secant 0.005
      {3000, 8, 33.331, 90.007, 5e-4},  // one-sided secant steps from above
  };
  for (const StressCase& c : cases) {
    SCOPED_TRACE(c.stress);
    double viscosity = 0, shearRate = 0;
    ClassicContext context(params);
    EXPECT_EQ(ShearRateForStress(c.stress, context, viscosity, shearRate), c.updates);
    EXPECT_EQ(context.ViscosityCalls(), static_cast<std::uint64_t>(c.updates + 1));
    EXPECT_NEAR(viscosity, c.viscosity, c.tolerance * std::fabs(c.viscosity));
    EXPECT_NEAR(shearRate, c.shearRate, c.tolerance * std::fabs(c.shearRate));
    EXPECT_EQ(shearRate, static_cast<double>(static_cast<long double>(c.stress) / viscosity));
  }
}

TEST(ShearRateForStressTest, ReturnsTheQuotientNotTheLastTrial) {
  const ParameterSet params = testing::DefaultParameters();
  double viscosity = 0, shearRate = 0;
  ClassicContext context(params);
  ShearRateForStress(3000, context, viscosity, shearRate);
  // The last trial t follows from its viscosity: eta = 100 (t / 10)^-0.5.
  const double t = 10 * (100 / viscosity) * (100 / viscosity);
  EXPECT_NEAR(t, 90.013, 5e-4);
  EXPECT_NE(t, shearRate);
}

// The search written out plainly: one trial after the other, each evaluated
// by the formula itself, the remembered points as the latest trial of each
// sign, tenfold steps until both signs have been seen. The searches take
// their steps from remembered values and advance a section's nodes stage by
// stage; they must give the same bits and count the same evaluations.
struct PlainResult {
  double viscosity = 0, shearRate = 0;
  int updates = 0;
};

PlainResult PlainShearRateSearch(double stress, const ParameterSet& p) {
  const Real magnitude = std::fabs(static_cast<Real>(stress));
  const auto law = [&p](double t) { return ViscosityAt(t, p.Gamma0, p.Eta0, p.GammaCr, p.PowerIndex); };
  const auto residual = [magnitude](double t, double eta) { return Store(magnitude - static_cast<Real>(t) * eta); };
  double t = 1, eta = law(t), f = residual(t, eta);
  bool positiveSeen = false, nonPositiveSeen = false;
  double tPositive = 0, fPositive = 0, tNonPositive = 0, fNonPositive = 0;
  int updates = 0;
  while (std::fabs(static_cast<Real>(f)) / magnitude > 1e-4L) {
    ++updates;
    if (f > 0) {
      positiveSeen = true;
      tPositive = t;
      fPositive = f;
    } else {
      nonPositiveSeen = true;
      tNonPositive = t;
      fNonPositive = f;
    }
    if (positiveSeen && nonPositiveSeen) {
      const double slope =
          Store((static_cast<Real>(fPositive) - fNonPositive) / (static_cast<Real>(tPositive) - tNonPositive));
      const double intercept = Store(static_cast<Real>(fPositive) - static_cast<Real>(slope) * tPositive);
      t = Store(-static_cast<Real>(intercept) / slope);
    } else {
      t = Store((f > 0 ? 10.0L : 0.1L) * t);
    }
    eta = law(t);
    f = residual(t, eta);
  }
  return {eta, Store(static_cast<Real>(stress) / eta), updates};
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(ShearRatesForStressesTest, AreThePlainSearchBitForBit) {
  struct Fluid {
    double eta0, gamma0, gammaCr, n;
  };
  // The square-root law (the default and one with a small standard rate), a
  // fast power each side of it, Newtonian, dilatant and a wide plateau.
  const std::vector<Fluid> fluids = {{100, 10, 10, 0.5}, {3.7, 0.25, 1e-3, 0.5}, {150, 5, 20, 0.45},
                                     {80, 2, 1, 0.3},    {-2.5, 7, 3, 0.8},      {40, 10, 10, 1},
                                     {5, 3, 0.5, 1.4},   {100, 10, 1e3, 0.5}};
  std::mt19937_64 random(2027);
  std::uniform_real_distribution<double> decades(-6, 9);
  for (const Fluid& fluid : fluids) {
    SCOPED_TRACE(fluid.n);
    ParameterSet p = testing::DefaultParameters();
    p.Eta0 = fluid.eta0;
    p.Gamma0 = fluid.gamma0;
    p.GammaCr = fluid.gammaCr;
    p.PowerIndex = fluid.n;
    ClassicContext context(p);
    int largestUpdates = 0;
    for (int section = 0; section < 400; ++section) {
      NodeArray stresses;
      for (double& stress : stresses) stress = (random() % 2 ? -1 : 1) * std::pow(10.0, decades(random));
      // Stresses near the subnormals take the steps one by one.
      if (section % 50 == 7) stresses[section % kNodeCount] = 0x1p-950;
      if (section % 50 == 9) stresses[section % kNodeCount] = -1e-250;
      const std::uint64_t callsBefore = context.ViscosityCalls();
      NodeArray viscosities, shearRates;
      ClearArithmeticFaults();
      ShearRatesForStresses(stresses, context, viscosities, shearRates);
      const int sectionFaults = std::fetestexcept(kFaultFlags);
      const std::uint64_t sectionCalls = context.ViscosityCalls() - callsBefore;
      ClearArithmeticFaults();
      std::array<PlainResult, kNodeCount> plain;
      for (int node = 0; node < kNodeCount; ++node) plain[node] = PlainShearRateSearch(stresses[node], p);
      // The same faults too (a negative eta0 overflows on the way up).
      ASSERT_EQ(sectionFaults, std::fetestexcept(kFaultFlags));
      std::uint64_t plainCalls = 0;
      for (int node = 0; node < kNodeCount; ++node) {
        ASSERT_TRUE(SameBits(viscosities[node], plain[node].viscosity)) << stresses[node];
        ASSERT_TRUE(SameBits(shearRates[node], plain[node].shearRate)) << stresses[node];
        plainCalls += static_cast<std::uint64_t>(plain[node].updates) + 1;
        largestUpdates = std::max(largestUpdates, plain[node].updates);
        // One node alone, after the section has filled in the remembered values.
        double viscosity = 0, shearRate = 0;
        const std::uint64_t callsAlone = context.ViscosityCalls();
        ASSERT_EQ(ShearRateForStress(stresses[node], context, viscosity, shearRate), plain[node].updates);
        ASSERT_EQ(context.ViscosityCalls() - callsAlone, static_cast<std::uint64_t>(plain[node].updates) + 1);
        ASSERT_TRUE(SameBits(viscosity, plain[node].viscosity) && SameBits(shearRate, plain[node].shearRate));
      }
      ASSERT_EQ(sectionCalls, plainCalls);
    }
    EXPECT_EQ(context.Usage().shearRateUpdates, largestUpdates);
  }
  ClearArithmeticFaults();
}

TEST(ShearRateForStressTest, ZeroStressIsADivisionByZero) {
  const ParameterSet params = testing::DefaultParameters();
  double viscosity = 0, shearRate = 0;
  ClassicContext context(params);
  EXPECT_THROW(ShearRateForStress(0, context, viscosity, shearRate), ArithmeticFault);
}

TEST(ShearRateForStressTest, NonIncreasingStressLawEndsWithAnError) {
  // With n <= 0 the stress never grows with the shear rate: the tenfold steps
  // run into overflow or the cap, never forever.
  for (double n : {0.0, -1.0, -0.5}) {
    ParameterSet params = testing::DefaultParameters();
    params.PowerIndex = n;
    double viscosity = 0, shearRate = 0;
    ClassicContext context(params);
    ClearArithmeticFaults();
    // The search either gives up itself or leaves a fault for the caller's check.
    EXPECT_THROW(
        {
          ShearRateForStress(5000, context, viscosity, shearRate);
          CheckArithmeticFaults("test");
        },
        CalculationError)
        << n;
  }
}

}  // namespace
}  // namespace veltrano
