#include "classic/viscosity.h"

#include <gtest/gtest.h>

#include <cmath>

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
