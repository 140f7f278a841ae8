#include <gtest/gtest.h>

#include <cmath>

#include "classic/march.h"
#include "classic/searches.h"
#include "classic/viscosity.h"
#include "model/errors.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

using testing::DefaultParameters;
using testing::RecordingView;
using testing::SolveCase;

// The default die, solved once for all the tests that only read it.
class DefaultCaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    view_ = new RecordingView;
    ClassicContext context(DefaultParameters());
    state_ = SolveCase(context, *view_).release();
    calls_ = context.ViscosityCalls();
  }
  static void TearDownTestSuite() {
    delete state_;
    delete view_;
  }
  static SolverState* state_;
  static RecordingView* view_;
  static std::uint64_t calls_;
};
SolverState* DefaultCaseTest::state_ = nullptr;
RecordingView* DefaultCaseTest::view_ = nullptr;
std::uint64_t DefaultCaseTest::calls_ = 0;

TEST_F(DefaultCaseTest, ConvergesInFivePasses) {
  const SolverState& s = *state_;
  EXPECT_TRUE(s.RunConverged);
  EXPECT_EQ(s.StepCount, 400);
  EXPECT_EQ(s.LoopCount, 5);
  EXPECT_EQ(view_->captions, (std::vector<std::string>{"LOOP : 1", "LOOP : 2", "LOOP : 3", "LOOP : 4", "LOOP : 5"}));
  EXPECT_TRUE(view_->messages.empty());
  EXPECT_NEAR(static_cast<double>(calls_), 3.1e6, 0.1e6);
  // The results to within a few units in the last place: any change in the
  // arithmetic shows here. Not to the bit: the logarithm and exponential of
  // the power law run on the x87 unit, whose transcendental instructions
  // differ between processors in the last bits of a long double (measured
  // 42.147878585453071 on one machine, 42.14787858545311 on another).
  EXPECT_NEAR(s.FinalFlowRate, 42.1478785854531, 1e-12);
  EXPECT_NEAR(s.CoatingThickness, 0.0459585494769064, 1e-15);
  EXPECT_NEAR(s.WireTension, 4.30641300510492, 1e-13);
}

TEST_F(DefaultCaseTest, ResultsFollowFromTheAcceptedPass) {
  const SolverState& s = *state_;
  const int n = s.StepCount;
  EXPECT_EQ(s.FinalFlowRate, s.FlowRate[n]);

  EXPECT_NEAR(s.CoatingThickness, std::sqrt(0.05 * 0.05 + s.FinalFlowRate / (M_PI * 2000)) - 0.05, 1e-15);
  double tension = 0;
  for (int k = 1; k <= n; ++k) tension -= 2 * M_PI * 0.05 * s.StressField[k][0] * 0.005;
  EXPECT_NEAR(s.WireTension, tension / 10000, 1e-12);
  EXPECT_GT(s.WireTension, 0);  // the wire is dragged back by the melt at every station
  for (int k = 1; k <= n; ++k) ASSERT_LT(s.StressField[k][0], 0) << k;
  // Accepted by one of the two tests.
  const bool withinTolerance = std::fabs(s.Pressure[0] - 1e5) <= s.PressureTolerance;
  const bool bracketsInlet = (s.Pressure[1] - 1e5) * (s.Pressure[-1] - 1e5) <= 0;
  EXPECT_TRUE(withinTolerance || bracketsInlet);
}

TEST_F(DefaultCaseTest, MarchLeavesAConsistentProfile) {
  const SolverState& s = *state_;
  const int n = s.StepCount;
  EXPECT_EQ(s.Pressure[n], 0);
  EXPECT_EQ(s.Pressure[-2], static_cast<double>(s.Pressure[-1] - 0.005L * s.PressureGradient[-1]));
  for (int k = n; k >= 0; --k) {
    ASSERT_EQ(s.Pressure[k - 1], static_cast<double>(s.Pressure[k] - 0.005L * s.PressureGradient[k])) << k;
  }
  for (int k = -1; k < n; ++k) {
    ASSERT_LE(std::fabs((s.FlowRate[k] - s.FlowRate[n]) / s.FlowRate[n]), 0.002) << k;
  }
  EXPECT_EQ(s.PressureGradient[-2], s.PressureGradient[-1]);
  EXPECT_EQ(s.StressConstant[-2], s.StressConstant[-1]);
  EXPECT_EQ(s.FlowRate[-2], 0);
  EXPECT_EQ(s.VelocityField[-2], NodeArray{});
  EXPECT_EQ(s.FlowRate[n + 1], 0);
  for (int k = -1; k <= n; ++k) {
    ASSERT_EQ(s.VelocityField[k][0], 2000) << k;
    ASSERT_LE(std::fabs(s.VelocityField[k][20] / 2000), 1e-4) << k;
  }
}

// The start-up fits the exit section to 5 % more than drag flow, and every
// step it derives is a fixed fraction of that section's own gradient, so
// that the searches suit the die. (The fractions' digits are pinned by the
// fixture reports, which change with any of them.)
TEST_F(DefaultCaseTest, ExitStartUpFitsTheExitSectionAndScalesItsSteps) {
  ClassicContext context(DefaultParameters());
  auto s = std::make_unique<SolverState>();
  ClearSolverState(*s);
  BuildGrid(context.Params(), *s);
  StartExitSection(context, *s);
  const int exit = s->StepCount;
  const double R = 0.05, U = 2000, kappa = s->RadiusRatio[exit];

  // Drag flow and the section at the fitted gradient, by the section's own
  // searches from scratch.
  SectionNodes drag, fitted;
  double dragConstant = 1e5, fittedConstant = s->StressConstant[exit];
  SolveStressConstant(R, U, kappa, 0.0, dragConstant, drag, 1e3, context);
  SolveStressConstant(R, U, kappa, s->PressureGradient[exit], fittedConstant, fitted, 1e3, context);
  const double dragFlow = SectionFlowRate(drag.NodeVelocity, R, kappa);
  const double fittedFlow = SectionFlowRate(fitted.NodeVelocity, R, kappa);
  EXPECT_NEAR(fittedFlow / dragFlow, 1.05, 0.002);
  // More flow than drag flow alone needs a pressure that falls toward the exit.
  EXPECT_LT(s->PressureGradient[exit], 0);

  // Each derived step is a positive multiple of |G|, the same for any die.
  const double g = std::fabs(s->PressureGradient[exit]);
  for (double step : {s->FirstGradientStep, s->LaterGradientStep, s->FirstExitGradientStep, s->LaterExitGradientStep,
                      s->PressureTolerance, s->StressConstantStep}) {
    EXPECT_GT(step, 0);
  }
  EXPECT_LT(s->LaterGradientStep, s->FirstGradientStep);
  EXPECT_LT(s->LaterExitGradientStep, s->FirstExitGradientStep);
  EXPECT_NEAR(s->PressureTolerance / g, 0.0004, 1e-15);
  ParameterSet slower = DefaultParameters();
  slower.WireSpeed = 500;
  ClassicContext otherContext(slower);
  auto t = std::make_unique<SolverState>();
  ClearSolverState(*t);
  BuildGrid(slower, *t);
  StartExitSection(otherContext, *t);
  const double h = std::fabs(t->PressureGradient[exit]);
  EXPECT_NE(h, g);
  EXPECT_NEAR(t->FirstGradientStep / h, s->FirstGradientStep / g, 1e-15);
  EXPECT_NEAR(t->FirstExitGradientStep / h, s->FirstExitGradientStep / g, 1e-14);
}

TEST(MarchTest, ProgressBarSteppedHundredTimesAndResetPerPass) {
  ClassicContext context(DefaultParameters());
  auto s = std::make_unique<SolverState>();
  ClearSolverState(*s);
  BuildGrid(context.Params(), *s);
  StartExitSection(context, *s);
  RecordingView view;
  view.bar.position = 70;
  MarchUpstream(context, *s, view);
  EXPECT_EQ(view.steps, 100);
  EXPECT_EQ(view.positionSets, 2);  // at the exit and at the end
  EXPECT_EQ(view.bar.position, 0);
  // Every station upstream carries the exit's flow rate within 0.2 %.
  for (int k = -1; k < 400; ++k) ASSERT_LE(std::fabs((s->FlowRate[k] - s->FlowRate[400]) / s->FlowRate[400]), 0.002);
}

TEST(MarchTest, ShortDiesLeaveTheBarAlone) {
  ParameterSet params = DefaultParameters();
  params.DieLength1 = 0.1;
  params.DieLength2 = 0.05;  // 30 steps: interval 0
  RecordingView view;
  auto s = SolveCase(params, view);
  EXPECT_EQ(view.steps, 0);
  EXPECT_EQ(s->StepCount, 30);
}

// A straight bore of no length (StepCount 0) and a Newtonian melt: every pass
// is cheap.
ParameterSet NoLengthNewtonianDie(double inletPressure) {
  ParameterSet params = DefaultParameters();
  params.DieRadius1 = params.DieRadius2 = params.DieRadius3 = 0.5;
  params.DieLength1 = 0.001;
  params.DieLength2 = 0;
  params.PowerIndex = 1;
  params.InletPressure = inletPressure;
  return params;
}

TEST(SolveInletPressureTest, GivesUpAtThePassLimit) {
  // Its inlet pressure only grows by a fixed amount per pass: it cannot reach
  // 1e6 Pa in 299 passes.
  const ParameterSet params = NoLengthNewtonianDie(1e6);
  RecordingView view;
  auto s = SolveCase(params, view);
  EXPECT_EQ(s->StepCount, 0);
  EXPECT_FALSE(s->RunConverged);
  EXPECT_EQ(s->LoopCount, 300);
  EXPECT_EQ(view.captions.size(), 300u);
  EXPECT_EQ(view.captions.back(), "LOOP : 300");
  // The solver shows no message; the calculation command does.
  EXPECT_TRUE(view.messages.empty());
  RecordingView host;
  CalculationSession session;
  CalculationRequest request;
  request.inputTexts = testing::TextsOf(params);
  request.writeReport = false;
  EXPECT_EQ(RunCalculation(session, request, host), CalculationOutcome::NotConverged);
  EXPECT_EQ(host.messages, std::vector<std::string>{"Sorry, this case does not converge!"});
  EXPECT_EQ(host.captions.back(), "LOOP : 300");
  // The tolerance was tripled at pass 100 and again at pass 200.
  auto fresh = std::make_unique<SolverState>();
  ClassicContext context(params);
  BuildGrid(params, *fresh);
  StartExitSection(context, *fresh);
  const double tripled = static_cast<double>(3.0L * fresh->PressureTolerance);
  EXPECT_EQ(s->PressureTolerance, static_cast<double>(3.0L * tripled));
  EXPECT_EQ(s->FinalFlowRate, 0);  // no results on giving up
}

TEST(SolveInletPressureTest, AcceptsWhenTheInletPressureLiesBetweenItsNeighbours) {
  // With no length the computed inlet pressure stays 0; the pass is accepted
  // once the station upstream of the inlet reaches Pin.
  const ParameterSet params = NoLengthNewtonianDie(2e4);
  RecordingView view;
  auto s = SolveCase(params, view);
  ASSERT_TRUE(s->RunConverged);
  EXPECT_EQ(s->Pressure[0], 0);
  EXPECT_GT(std::fabs(s->Pressure[0] - 2e4), s->PressureTolerance);
  EXPECT_GE(s->Pressure[-1], 2e4);
  EXPECT_EQ(s->WireTension, 0);  // no station beyond the inlet
}

TEST(SolveInletPressureTest, PinExactlyAtTheNeighbourPressureIsAccepted) {
  // A straight bore; pass 1 does not depend on Pin, so its P[-1] is known
  // before. With Pin exactly there the bracketing product is zero, and only
  // "<= 0" accepts it: the tolerance test alone would not.
  ParameterSet params = DefaultParameters();
  params.DieRadius1 = params.DieRadius2 = params.DieRadius3 = 0.15;
  ClassicContext firstPassContext(params);
  auto firstPass = std::make_unique<SolverState>();
  ClearSolverState(*firstPass);
  BuildGrid(params, *firstPass);
  StartExitSection(firstPassContext, *firstPass);
  RecordingView quiet;
  MarchUpstream(firstPassContext, *firstPass, quiet);
  params.InletPressure = firstPass->Pressure[-1];
  ASSERT_GT(std::fabs(firstPass->Pressure[0] - params.InletPressure), firstPass->PressureTolerance);

  RecordingView view;
  auto s = SolveCase(params, view);
  EXPECT_TRUE(s->RunConverged);
  EXPECT_EQ(s->LoopCount, 1);
  EXPECT_EQ(s->Pressure[-1], params.InletPressure);
}

struct FaultCase {
  const char* name;
  void (*change)(ParameterSet&);
};

TEST(SolverFaultTest, ArithmeticFaultsEndTheCalculationWithAClearError) {
  const std::vector<FaultCase> cases = {
      {"zero wire speed", [](ParameterSet& p) { p.WireSpeed = 0; }},
      {"exit radius equal to the wire radius", [](ParameterSet& p) { p.DieRadius3 = p.WireRadius; }},
      {"zero wire radius", [](ParameterSet& p) { p.WireRadius = 0; }},
      {"zero first length", [](ParameterSet& p) { p.DieLength1 = 0; }},
      {"zero standard shear rate", [](ParameterSet& p) { p.Gamma0 = 0; }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterSet params = DefaultParameters();
    c.change(params);
    RecordingView view;
    try {
      SolveCase(params, view);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticFault& fault) {
      EXPECT_NE(std::string(fault.what()).find("Floating point"), std::string::npos) << fault.what();
    }
  }
}

TEST(SolverFaultTest, WorkLimitEndsAGrindingCalculation) {
  ClassicContext context(DefaultParameters(), 100000);
  auto s = std::make_unique<SolverState>();
  ClearSolverState(*s);
  BuildGrid(context.Params(), *s);
  StartExitSection(context, *s);
  RecordingView view;
  EXPECT_THROW(SolveInletPressure(context, *s, view), SearchLimitReached);
}

}  // namespace
}  // namespace veltrano
