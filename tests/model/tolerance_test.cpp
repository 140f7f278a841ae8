// The tolerance range of model/method.h is the one the methods keep: every
// die converges (or finds that it has no solution) at the smallest tolerance
// the range admits, and the front ends refuse what the range refuses, with
// its real bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calculation/solve.h"
#include "model/errors.h"
#include "model/method.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

double Smallest() { return InfoOf(Method::Precise).tolerance->smallest; }

CalculationResult SolveAtSmallest(const ParameterSet& params) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  options.tolerance = Smallest();
  return Solve(params, view, options);
}

TEST(ToleranceRangeTest, RandomDiesConvergeAtTheSmallestTolerance) {
  // A die whose flow rate, at 1e-14, wandered by a few units in the last
  // place for ever instead of settling.
  ParameterSet wandering;
  wandering.WireRadius = 0.08562355573228474;
  wandering.DieRadius1 = 0.6046908298664665;
  wandering.DieRadius2 = 0.24731155278935257;
  wandering.DieRadius3 = 0.18275571139623048;
  wandering.DieLength1 = 1.2586083566405608;
  wandering.DieLength2 = 0.20038955614005238;
  wandering.WireSpeed = 2518.7102139508434;
  wandering.InletPressure = 593795.3521977108;
  wandering.PowerIndex = 0.24786364407391812;
  wandering.Eta0 = 75.97875648435705;
  wandering.Gamma0 = 78.93424361884372;
  wandering.GammaCr = 5.105742413205716;
  EXPECT_TRUE(SolveAtSmallest(wandering).converged);

  std::mt19937 random(11);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  int converged = 0;
  for (int die = 0; die < 200; ++die) {
    ParameterSet p;
    p.WireRadius = uniform(0.01, 0.1);
    p.DieRadius3 = p.WireRadius * uniform(1.2, 4);
    p.DieRadius2 = p.DieRadius3 * uniform(1, 1.5);
    p.DieRadius1 = p.DieRadius2 * uniform(1, 3);
    p.DieLength1 = uniform(0.1, 3);
    p.DieLength2 = uniform(0, 1);
    p.WireSpeed = uniform(100, 5000);
    p.InletPressure = uniform(1e4, 1e6);
    p.PowerIndex = uniform(0.2, 1);
    p.Eta0 = uniform(10, 1000);
    p.Gamma0 = uniform(1, 100);
    p.GammaCr = uniform(0, 100);
    SCOPED_TRACE(die);
    try {
      // A die with no admissible flow rate is a result too.
      converged += SolveAtSmallest(p).converged;
    } catch (const CalculationError& error) {
      ADD_FAILURE() << error.what();
    }
  }
  EXPECT_GT(converged, 150);
}

using ToleranceCommandTest = testing::CommandLineRunTest;

TEST_F(ToleranceCommandTest, EveryBadToleranceIsAUsageErrorWithTheRealBounds) {
  const MethodInfo& precise = InfoOf(Method::Precise);
  const std::string bounds = "must lie between " + SixDigitText(precise.tolerance->smallest) + " and " +
                             SixDigitText(precise.tolerance->largest);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--method", "precise", "--tolerance", "nan"}, bounds},
      {{"--method", "precise", "--tolerance", "1"}, bounds},
      {{"--method", "precise", "--tolerance", "1e-15"}, bounds},
      {{"--tolerance", "1e-8"}, "The classic method takes no tolerance."},
      {{"sweep", "--vary", "U=1000,2000", "--tolerance", "nan"}, "The classic method takes no tolerance."},
      {{"sweep", "--vary", "U=1000,2000", "--method", "precise", "--tolerance", "nan"}, bounds},
      {{"target", "--coating-thickness", "0.05", "--vary", "U=100:5000", "--tolerance", "1"}, bounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  // --help names the same range.
  ASSERT_EQ(Run({"--help"}), kExitConverged);
  EXPECT_NE(out.str().find("from " + SixDigitText(precise.tolerance->smallest) + " to " +
                           SixDigitText(precise.tolerance->largest)),
            std::string::npos);
}

}  // namespace
}  // namespace veltrano
