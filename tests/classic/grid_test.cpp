#include "classic/grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/errors.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

class GridTest : public ::testing::Test {
 protected:
  std::unique_ptr<SolverState> state = std::make_unique<SolverState>();
  ParameterSet params = testing::DefaultParameters();
};

TEST_F(GridTest, DefaultDie) {
  BuildGrid(params, *state);
  EXPECT_EQ(state->StepCount, 400);
  EXPECT_DOUBLE_EQ(state->DieRadius[0], 0.3);
  EXPECT_DOUBLE_EQ(state->DieRadius[300], 0.15);
  for (int k = 300; k <= 400; ++k) EXPECT_DOUBLE_EQ(state->DieRadius[k], 0.15) << k;
  EXPECT_DOUBLE_EQ(state->DieRadius[-1], 0.3005);
  EXPECT_DOUBLE_EQ(state->DieRadius[-2], 0.301);
  EXPECT_NEAR(state->RadiusRatio[0], 6, 1e-15);
  EXPECT_EQ(state->AxialPosition[400], static_cast<double>(400 * 0.005L));
  EXPECT_EQ(state->AxialPosition[401], 0);  // beyond the exit nothing is written
}

TEST_F(GridTest, NarrowingSecondTaper) {
  params.DieRadius3 = 0.1;
  BuildGrid(params, *state);
  EXPECT_DOUBLE_EQ(state->DieRadius[350], 0.125);
  EXPECT_DOUBLE_EQ(state->DieRadius[400], 0.1);
}

TEST_F(GridTest, NoSecondTaperStepsToTheExitRadius) {
  params.DieLength2 = 0;
  params.DieRadius3 = 0.1;
  BuildGrid(params, *state);
  EXPECT_EQ(state->StepCount, 300);
  EXPECT_DOUBLE_EQ(state->DieRadius[300], 0.15);  // z = L1 still on the first taper
  EXPECT_DOUBLE_EQ(state->DieRadius[299], 0.1505);
  params.DieLength1 = 1.4975;  // a station just beyond L1
  BuildGrid(params, *state);
  EXPECT_EQ(state->DieRadius[300], 0.1);
}

TEST(RoundHalfEvenTest, TiesGoToEven) {
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfEven(0.5L), 0);
  EXPECT_EQ(RoundHalfEven(2.5000001L), 3);
}

TEST_F(GridTest, StepCountIsTheNearestWholeNumberOfSteps) {
  struct Case {
    double l1, l2;
    int steps;
  };
  for (const Case& c :
       std::vector<Case>{{0.001, 0.001, 0}, {0.0024, 0, 0}, {0.0026, 0, 1}, {0.75, 0.25, 200}, {9.9975, 0, 2000}}) {
    params.DieLength1 = c.l1;
    params.DieLength2 = c.l2;
    BuildGrid(params, *state);
    EXPECT_EQ(state->StepCount, c.steps) << c.l1;
  }
}

TEST_F(GridTest, DieBeyondTheGridIsTurnedAwayBeforeAnyWrite) {
  params.DieLength1 = 9;
  params.DieLength2 = 1.01;  // 2002 steps
  EXPECT_THROW(BuildGrid(params, *state), GridCapacityError);
  EXPECT_EQ(state->DieRadius[0], 0);
  params.DieLength1 = 1e300;
  EXPECT_THROW(BuildGrid(params, *state), GridCapacityError);
  params.DieLength1 = -1;
  params.DieLength2 = 0;
  EXPECT_THROW(BuildGrid(params, *state), GridCapacityError);
}

TEST_F(GridTest, ZeroWireRadiusOrFirstLengthIsAnArithmeticFault) {
  ClearArithmeticFaults();
  params.WireRadius = 0;
  EXPECT_THROW(BuildGrid(params, *state), ArithmeticFault);
  params = testing::DefaultParameters();
  params.DieLength1 = 0;
  EXPECT_THROW(BuildGrid(params, *state), ArithmeticFault);
}

TEST_F(GridTest, ClearZeroesArraysAndKeepsScalars) {
  BuildGrid(params, *state);
  state->LoopCount = 7;
  state->WireTension = 1.5;
  state->VelocityField[2000][20] = 3;
  ClearSolverState(*state);
  EXPECT_EQ(state->DieRadius[0], 0);
  EXPECT_EQ(state->RadiusRatio[-2], 0);
  EXPECT_EQ(state->VelocityField[2000][20], 0);
  EXPECT_EQ(state->StepCount, 400);
  EXPECT_EQ(state->LoopCount, 7);
  EXPECT_EQ(state->WireTension, 1.5);
}

}  // namespace
}  // namespace veltrano
