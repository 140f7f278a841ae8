#include "study/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.h"
#include "model/errors.h"
#include "report/result_data.h"
#include "study/target.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

TEST(SweepAxisTest, ParsesRangesStepsAndLists) {
  const SweepAxis linear = ParseSweepAxis("U=1000:3000:5");
  EXPECT_EQ(linear.input, ParameterRow("U"));
  EXPECT_EQ(linear.values, (std::vector<double>{1000, 1500, 2000, 2500, 3000}));
  const SweepAxis logarithmic = ParseSweepAxis("Pin=1e4:1e6:3:log");
  ASSERT_EQ(logarithmic.values.size(), 3u);
  EXPECT_EQ(logarithmic.values.front(), 1e4);
  EXPECT_NEAR(logarithmic.values[1], 1e5, 1e-9);
  EXPECT_EQ(logarithmic.values.back(), 1e6);
  EXPECT_EQ(ParseSweepAxis("R3=0.12,0.1,0.14").values, (std::vector<double>{0.12, 0.1, 0.14}));
  EXPECT_EQ(ParseSweepAxis("L2=0.5:0.5:1").values, (std::vector<double>{0.5}));
  for (const char* bad : {"X=1:2:3", "U", "U=1:2", "U=1:2:0", "U=1:2:2.5", "U=a,b", "U=1:2:3:lin", "Pin=-1:1:3:log",
                          "U=1:2:3:4:5", "U=", "U=1e999:2:3"}) {
    EXPECT_THROW(ParseSweepAxis(bad), std::invalid_argument) << bad;
  }
}

// A sweep over a short die (cheap classic passes): wire speed and pressure.
SweepPlan SmallSweep(int jobs) {
  SweepPlan spec;
  spec.base.params = testing::DefaultParameters();
  spec.base.params.DieLength1 = 0.3;
  spec.base.params.DieLength2 = 0.1;
  spec.axes = {ParseSweepAxis("U=500,1000,2000,4000"), ParseSweepAxis("Pin=1e4,2e4,5e4")};
  spec.jobs = jobs;
  return spec;
}

TEST(SweepTest, EqualsItsPointsRunOneByOneWhateverTheThreads) {
  const SweepPlan serial = SmallSweep(1);
  ASSERT_EQ(SweepPointCount(serial), 12u);
  // Each point alone, by the one entry point, in the sweep's order (the last
  // axis fastest).
  std::vector<std::string> alone;
  for (double u : serial.axes[0].values) {
    for (double pin : serial.axes[1].values) {
      ParameterSet params = serial.base.params;
      params.WireSpeed = u;
      params.InletPressure = pin;
      SilentView view;
      const CalculationResult result = Solve(params, view);
      std::ostringstream row;
      row << RoundTripText(u) << "," << RoundTripText(pin) << ",";
      alone.push_back(row.str() + (result.converged ? "converged," + RoundTripText(result.flowRate) + "," +
                                                          RoundTripText(result.coatingThickness) + "," +
                                                          RoundTripText(result.wireTension)
                                                    : "not_converged,,,"));
    }
  }
  std::string expected;
  for (int jobs : {1, 2, 8}) {
    SCOPED_TRACE(jobs);
    std::size_t calls = 0, lastDone = 0;
    const std::vector<SweepPoint> points = RunSweep(SmallSweep(jobs), 0, 12, [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, 12u);
      EXPECT_EQ(done, lastDone + 1);
      lastDone = done;
      ++calls;
    });
    EXPECT_EQ(calls, 12u);
    const std::string csv = SweepCsv(serial, points);
    if (expected.empty()) expected = csv;
    EXPECT_EQ(csv, expected);  // the same bytes whatever the number of threads
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "U,Pin,status,flow_rate,coating_thickness,wire_tension,passes,error");
    for (const std::string& row : alone) {
      std::getline(lines, line);
      EXPECT_TRUE(line.starts_with(row)) << line << "\nexpected " << row;
    }
  }
}

TEST(SweepTest, SplitRunsConcatenateToTheWhole) {
  const SweepPlan spec = SmallSweep(2);
  const std::string whole = SweepCsv(spec, RunSweep(spec, 0, 12));
  const std::string parts = SweepCsv(spec, RunSweep(spec, 0, 5)) + SweepCsv(spec, RunSweep(spec, 5, 11), false) +
                            SweepCsv(spec, RunSweep(spec, 11, 40), false);
  EXPECT_EQ(parts, whole);
}

TEST(SweepTest, ErrorsAndImpossibleInputsAreRowsNotFailures) {
  SweepPlan spec;
  spec.base.params = testing::DefaultParameters();
  spec.axes = {ParseSweepAxis("R3=0.01,0.15"), ParseSweepAxis("gamma0=0")};
  const std::vector<SweepPoint> points = RunSweep(spec, 0, SweepPointCount(spec));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].status, PointStatus::Error);
  EXPECT_EQ(points[0].error, "The die radius R3 = 0.01 cm is not larger than the wire radius R = 0.05 cm.");
  EXPECT_EQ(points[1].status, PointStatus::Error);
  EXPECT_EQ(points[1].error, "The standard shear rate gamma0 = 0 1/s is not positive.");
  // A comma in an error text is quoted in CSV.
  SweepPoint withComma = points[1];
  withComma.error = "a, \"b\"";
  EXPECT_TRUE(SweepCsv(spec, {withComma}, false).ends_with(",\"a, \"\"b\"\"\"\n"));
}

TEST(SweepTest, CancelStopsWithThePointsFinishedInOrder) {
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    std::atomic<bool> cancel{false};
    SweepPlan spec = SmallSweep(jobs);
    spec.base.solve.cancel = &cancel;
    const std::vector<SweepPoint> points =
        RunSweep(spec, 0, 12, [&](std::size_t done, std::size_t) { cancel.store(done >= 3); });
    // One thread stops right after the third point; with more, a point still
    // running is abandoned and the result ends before it.
    if (jobs == 1) {
      EXPECT_EQ(points.size(), 3u);
    }
    EXPECT_LT(points.size(), 12u);
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].index, k);
  }
}

TEST(TargetTest, HitsItsTargetBetweenTheSweepPointsThatBracketIt) {
  SweepPlan sweep;
  sweep.base.params = testing::DefaultParameters();
  sweep.axes = {ParseSweepAxis("U=100:5000:50")};
  sweep.base.solve.method = Method::Precise;
  const std::vector<SweepPoint> points = RunSweep(sweep, 0, SweepPointCount(sweep));
  ASSERT_EQ(points.size(), 50u);
  for (ResultQuantity quantity : {ResultQuantity::CoatingThickness, ResultQuantity::FlowRate}) {
    SCOPED_TRACE(std::string(InfoOf(quantity).name));
    const auto valueOf = [&](const SweepPoint& p) {
      return quantity == ResultQuantity::CoatingThickness ? p.coatingThickness : p.flowRate;
    };
    // The thickness 0.05 cm, or a flow rate between two points halfway along.
    const double target = quantity == ResultQuantity::CoatingThickness ? 0.05 : valueOf(points[24]) * 1.01;
    std::size_t k = 0;
    while (k + 1 < points.size() && (valueOf(points[k]) - target) * (valueOf(points[k + 1]) - target) > 0) ++k;
    ASSERT_LT(k + 1, points.size()) << "the sweep does not cross the target";
    TargetRequest spec;
    spec.base.params = sweep.base.params;
    spec.input = StudyInputIndex("U");
    spec.low = 100;
    spec.high = 5000;
    spec.quantity = quantity;
    spec.target = target;
    const TargetSolution found = SolveTarget(spec);
    EXPECT_NEAR(ValueOf(found.result, quantity), target, 1e-8 * target);
    EXPECT_GE(found.value, points[k].varied[0]);
    EXPECT_LE(found.value, points[k + 1].varied[0]);
  }
  TargetRequest notAdjustable;
  notAdjustable.base.params = sweep.base.params;
  notAdjustable.input = StudyInputIndex("n");
  notAdjustable.low = 0.3;
  notAdjustable.high = 0.6;
  notAdjustable.target = 0.05;
  EXPECT_THROW(SolveTarget(notAdjustable), CalculationError);
}

using StudyCommandTest = testing::CommandLineRunTest;

TEST_F(StudyCommandTest, SweepCommandSplitsAndJoins) {
  const std::vector<std::string> base = {"sweep",  "--vary", "U=500:4000:4", "--vary", "Pin=1e4,2e4,5e4",
                                         "L1=0.3", "L2=0.1", "--jobs",       "2"};
  ASSERT_EQ(Run(base), 0) << err.str();
  const std::string whole = out.str();
  std::string joined;
  for (const std::string range : {"0:7", "7:12"}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--points", range});
    if (range != std::string("0:7")) args.emplace_back("--no-header");
    ASSERT_EQ(Run(args), 0) << err.str();
    joined += out.str();
  }
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 13);
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"sweep"},
                                              {"sweep", "--vary", "X=1,2"},
                                              {"sweep", "--vary", "U=1,2", "--points", "3"},
                                              {"sweep", "--vary", "U=1,2", "--vary", "U=3,4"},
                                              {"sweep", "--vary", "U=1,2", "--vary", "R=1,2", "--vary", "L1=1,2"}}) {
    EXPECT_EQ(Run(bad), kExitUsage) << bad.back();
  }
  EXPECT_EQ(Run({"sweep", "--vary", "U=1,2", "R=abc"}), kExitInvalidInput);
}

TEST_F(StudyCommandTest, TargetWithoutSolutionNamesTheSpanAndExitsFive) {
  EXPECT_EQ(
      Run({"target", "--coating-thickness", "5", "--vary", "U=1000:3000", "--method", "classic", "L1=0.3", "L2=0.1"}),
      kExitNotConverged);
  EXPECT_TRUE(err.str().starts_with("The range U = 1000 to 3000 holds no solution: the coating thickness spans "))
      << err.str();
  EXPECT_EQ(Run({"target", "--vary", "U=1000:3000"}), kExitUsage);  // no target
  EXPECT_EQ(Run({"target", "--coating-thickness", "0.05", "--flow-rate", "3", "--vary", "U=1:2"}), kExitUsage);
  EXPECT_EQ(Run({"target", "--coating-thickness", "0.05", "--vary", "n=0.2:0.9"}), kExitUsage);  // not adjustable
}

}  // namespace
}  // namespace veltrano
