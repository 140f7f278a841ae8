#include "classic/searches.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/test_support.h"

namespace veltrano {
namespace {

constexpr double kR = 0.05;
constexpr double kKappa = 3;
constexpr double kU = 2000;
constexpr double kStep = 1.1e4;

TEST(SolveStressConstantTest, FitsTheWallVelocityFromAFarStart) {
  ClassicContext context(testing::DefaultParameters());
  SectionNodes nodes;
  double c1 = 1e5;
  // 25 updates: nine steps down, then secant steps.
  EXPECT_EQ(SolveStressConstant(kR, kU, kKappa, 0, c1, nodes, kStep, context), 26);
  EXPECT_NEAR(c1, 3745.6, 0.05);
  EXPECT_NEAR(nodes.NodeVelocity[20], 0.15, 0.01);
  EXPECT_LE(std::fabs(nodes.NodeVelocity[20] / kU), 1e-4);
  EXPECT_NEAR(SectionFlowRate(nodes.NodeVelocity, kR, kKappa), 30.873, 5e-4);

  // Started at its own answer it evaluates once and keeps C1.
  const double solved = c1;
  EXPECT_EQ(SolveStressConstant(kR, kU, kKappa, 0, c1, nodes, kStep, context), 1);
  EXPECT_EQ(c1, solved);
}

TEST(SolveGradientForFlowTest, ContinuesToFivePercentMoreFlow) {
  ClassicContext context(testing::DefaultParameters());
  SectionNodes nodes;
  double c1 = 1e5;
  SolveStressConstant(kR, kU, kKappa, 0, c1, nodes, kStep, context);
  const double startFlow = SectionFlowRate(nodes.NodeVelocity, kR, kKappa);

  double gradient = 0, flow = 0;
  EXPECT_EQ(
      SolveGradientForFlow(kR, kU, kKappa, 1.05 * startFlow, startFlow, gradient, c1, flow, nodes, kStep, context), 4);
  EXPECT_NEAR(flow, 32.387, 5e-4);
  EXPECT_NEAR(c1, 3614.1, 0.05);
  EXPECT_NEAR(gradient, -37865, 0.5);
  // The returned gradient is the estimate after the last evaluated one.
  SectionNodes check;
  double c1Check = c1;
  SolveStressConstant(kR, kU, kKappa, gradient, c1Check, check, kStep, context);
  EXPECT_NE(SectionFlowRate(check.NodeVelocity, kR, kKappa), flow);
}

TEST(SolveGradientForFlowTest, ReturnsAtOnceWhenTheStartIsCloseEnough) {
  ClassicContext context(testing::DefaultParameters());
  SectionNodes nodes;
  nodes.NodeVelocity.fill(-1);
  double gradient = 123, c1 = 456, flow = 0;
  EXPECT_EQ(SolveGradientForFlow(kR, kU, kKappa, 10.005, 10, gradient, c1, flow, nodes, kStep, context), 0);
  EXPECT_EQ(flow, 10);
  EXPECT_EQ(gradient, 123);
  EXPECT_EQ(c1, 456);
  EXPECT_EQ(nodes.NodeVelocity[5], -1);
}

}  // namespace
}  // namespace veltrano
