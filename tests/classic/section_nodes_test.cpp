#include "classic/section_nodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/arithmetic.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

constexpr double kR = 0.05;
constexpr double kKappa = 3;
constexpr double kU = 2000;

TEST(SectionStressProfileTest, StressFollowsTheAnnularLaw) {
  ClassicContext context(testing::DefaultParameters());
  SectionNodes nodes;
  // Pure drag flow: -C1 / r, largest in magnitude on the wire.
  SectionStressProfile(kR, kKappa, 100, 0, context, nodes);
  EXPECT_DOUBLE_EQ(nodes.NodeStress[0], -100 / kR);
  EXPECT_DOUBLE_EQ(nodes.NodeStress[10], -100 / (2 * kR));  // node 10 at (1 + kappa) R / 2
  EXPECT_DOUBLE_EQ(nodes.NodeStress[20], -100 / (kKappa * kR));
  // Pressure flow only: G r / 2.
  SectionStressProfile(kR, kKappa, 0, -4000, context, nodes);
  EXPECT_DOUBLE_EQ(nodes.NodeStress[0], -4000 * kR / 2);
  EXPECT_DOUBLE_EQ(nodes.NodeStress[20], -4000 * kKappa * kR / 2);
  for (int i = 0; i < kNodeCount; ++i) {
    EXPECT_EQ(nodes.NodeShearRate[i],
              static_cast<double>(static_cast<long double>(nodes.NodeStress[i]) / nodes.NodeViscosity[i]));
  }
}

TEST(IntegrateVelocityTest, StartsAtTheWireSpeedAndIgnoresTheWallShearRate) {
  NodeArray rates;
  for (int i = 0; i < kNodeCount; ++i) rates[i] = -1000.0 * (i + 1);
  NodeArray velocities{};
  IntegrateVelocity(rates, velocities, kR, kKappa, kU);
  EXPECT_EQ(velocities[0], kU);
  const double dr = (kKappa - 1) * kR / 20;
  EXPECT_NEAR(velocities[1], kU - 1000 * dr, 1e-12);
  NodeArray changed = rates;
  changed[20] = 12345;
  NodeArray again{};
  IntegrateVelocity(changed, again, kR, kKappa, kU);
  EXPECT_EQ(again, velocities);
}

TEST(SectionFlowRateTest, SimpsonRuleIsExactForTheTestProfiles) {
  NodeArray uniform;
  uniform.fill(kU);
  EXPECT_NEAR(SectionFlowRate(uniform, kR, kKappa), 40 * M_PI, 1e-11);

  NodeArray linear;
  for (int i = 0; i < kNodeCount; ++i) linear[i] = kU * (20 - i) / 20.0;
  EXPECT_NEAR(SectionFlowRate(linear, kR, kKappa), 50 * M_PI / 3, 1e-11);
}

}  // namespace
}  // namespace veltrano
