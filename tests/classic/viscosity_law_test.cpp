#include "classic/viscosity_law.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "classic/viscosity.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double Reference(const ParameterSet& p, double rate) {
  return ViscosityAt(rate, p.Gamma0, p.Eta0, p.GammaCr, p.PowerIndex);
}

// The cheap square root and the fast power must never give another double
// than exp and log.
TEST(ViscosityLawTest, GivesTheExactFormulasDoubleForEveryRate) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> decades(-8, 14);
  struct Fluid {
    double eta0, gamma0, gammaCr, n;
  };
  for (const Fluid& fluid : std::vector<Fluid>{{100, 10, 10, 0.5},
                                               {3.7, 0.25, 1e-3, 0.5},
                                               {1e5, 1e4, 0, 0.5},
                                               {-2.5, 7, 3, 0.5},
                                               {100, 10, 10, 0.35},
                                               {150, 5, 20, 0.45},
                                               {-2.5, 7, 3, 0.8},
                                               {1e-3, 1e5, 0, 1.6},
                                               {100, 10, 10, 2}}) {
    ParameterSet p = testing::DefaultParameters();
    p.Eta0 = fluid.eta0;
    p.Gamma0 = fluid.gamma0;
    p.GammaCr = fluid.gammaCr;
    p.PowerIndex = fluid.n;
    ViscosityLaw law(p);
    for (int i = 0; i < 300000; ++i) {
      const double rate = (i % 2 ? -1 : 1) * std::pow(10.0, decades(random));
      ASSERT_TRUE(SameBits(law.At(rate), Reference(p, rate))) << rate << " n " << fluid.n;
    }
    for (double rate : {0.0, -0.0, std::numeric_limits<double>::denorm_min(), 1e-310, 1e308,
                        std::numeric_limits<double>::max(), fluid.gammaCr, std::nextafter(fluid.gammaCr, 1e9)}) {
      ASSERT_TRUE(SameBits(law.At(rate), Reference(p, rate))) << rate;
    }
    for (int step = -ViscosityLaw::kMaxDownSteps; step <= ViscosityLaw::kMaxUpSteps; ++step) {
      ASSERT_TRUE(SameBits(law.AtStep(step), Reference(p, ViscosityLaw::StepRate(step)))) << step;
      ASSERT_TRUE(SameBits(law.AtStep(step), Reference(p, ViscosityLaw::StepRate(step)))) << step;
    }
  }
}

TEST(ViscosityLawTest, StepRatesAreTheSearchsOwnProducts) {
  double t = 1;
  for (int step = 1; step <= ViscosityLaw::kMaxUpSteps; ++step) {
    t = static_cast<double>(10.0L * t);
    ASSERT_EQ(ViscosityLaw::StepRate(step), t);
  }
  EXPECT_GT(ViscosityLaw::StepRate(ViscosityLaw::kMaxUpSteps), 9e307);  // the last finite one
  t = 1;
  for (int step = -1; step >= -ViscosityLaw::kMaxDownSteps; --step) {
    t = static_cast<double>(0.1L * t);
    ASSERT_EQ(ViscosityLaw::StepRate(step), t);
  }
  EXPECT_GT(ViscosityLaw::StepRate(-320), 0);  // down into the subnormals
}

TEST(ViscosityLawTest, EveryEvaluationCountsAndRememberedValuesKeepTheirFaults) {
  ParameterSet p = testing::DefaultParameters();
  ViscosityLaw law(p);
  law.AtStep(3);
  law.AtStep(3);
  law.At(123);
  EXPECT_EQ(law.Calls(), 3u);

  // A negative standard shear rate makes the power's logarithm invalid: the
  // fault must be raised again on every evaluation, not remembered away.
  p.Gamma0 = -10;
  ViscosityLaw faulty(p);
  for (int repeat = 0; repeat < 2; ++repeat) {
    ClearArithmeticFaults();
    faulty.AtStep(2);
    EXPECT_THROW(CheckArithmeticFaults("test"), ArithmeticFault) << repeat;
  }
}

}  // namespace
}  // namespace veltrano
