#include "study/sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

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
  EXPECT_EQ(linear.Values(), (std::vector<double>{1000, 1500, 2000, 2500, 3000}));
  const SweepAxis logarithmic = ParseSweepAxis("Pin=1e4:1e6:3:log");
  ASSERT_EQ(logarithmic.Size(), 3u);
  EXPECT_EQ(logarithmic.At(0), 1e4);
  EXPECT_NEAR(logarithmic.At(1), 1e5, 1e-9);
  EXPECT_EQ(logarithmic.At(2), 1e6);
  EXPECT_EQ(ParseSweepAxis("R3=0.12,0.1,0.14").Values(), (std::vector<double>{0.12, 0.1, 0.14}));
  EXPECT_EQ(ParseSweepAxis("L2=0.5:0.5:1").Values(), (std::vector<double>{0.5}));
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
  for (double u : serial.axes[0].Values()) {
    for (double pin : serial.axes[1].Values()) {
      ParameterSet params = serial.base.params;
      params.WireSpeed = u;
      params.InletPressure = pin;
      SilentView view;
      const CalculationResult result = Solve(params, view);
      std::string row = RoundTripText(u) + "," + RoundTripText(pin) + ",";
      row += result.converged ? "converged," : "not_converged,";
      // Every quantity as the point alone has it, then its passes and warnings.
      for (const ResultQuantityInfo& info : ResultQuantities()) {
        if (result.converged) row += RoundTripText(result.*info.field);
        row += ",";
      }
      alone.push_back(row + std::to_string(result.passes) + "," + WarningKindList(result.warnings) + ",");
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
    EXPECT_EQ(line,
              "U,Pin,status,flow_rate,coating_thickness,wire_tension,peak_pressure,max_shear_rate,exit_wall_shear_"
              "stress,max_wall_shear_stress,max_wall_shear_stress_z,passes,warnings,error");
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
                                              {"sweep", "--vary", "U=1,2", "--points", "5:10"},
                                              {"sweep", "--vary", "U=1,2", "--points", "1:3"},
                                              {"sweep", "--vary", "U=1,2", "--vary", "U=3,4"},
                                              {"sweep", "--vary", "U=1,2", "--vary", "R=1,2", "--vary", "L1=1,2"}}) {
    EXPECT_EQ(Run(bad), kExitUsage) << bad.back();
  }
  EXPECT_EQ(Run({"sweep", "--vary", "U=1,2", "R=abc"}), kExitInvalidInput);
}

// A melt constant no point changes is refused as a single calculation
// refuses it (exit 3, the constant named), whichever the method; a varied
// one that is bad at some points leaves those points' rows to say so.
TEST_F(StudyCommandTest, FixedBadMeltConstantIsInvalidInput) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"sweep", "--vary", "U=1000,2000", "gammacr=-1"}, "The critical shear rate gammacr = -1 1/s is negative."},
      {{"sweep", "--vary", "U=1000,2000", "--method", "precise", "eta0=0"}, "eta0 = 0 Pa.s is not positive."},
      {{"sweep", "--vary", "n=0.5,1", "gamma0=-5"}, "gamma0 = -5 1/s is not positive."},
      {{"target", "--coating-thickness", "0.05", "--vary", "U=100:5000", "eta0=0"}, "eta0 = 0 Pa.s is not positive."},
      {{"target", "--flow-rate", "40", "--vary", "Pin=1e4:1e6", "--method", "classic", "n=-1"},
       "n = -1 is not positive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Run(c.args), kExitInvalidInput);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  ASSERT_EQ(Run({"sweep", "--vary", "gammacr=-1,10"}), kExitConverged) << err.str();
  // No value of any quantity, and no warnings.
  const std::string noValues(ResultQuantities().size(), ',');
  EXPECT_NE(out.str().find("-1,error," + noValues + "0,,The critical shear rate gammacr = -1 1/s is negative."),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("10,converged,"), std::string::npos) << out.str();
}

TEST_F(StudyCommandTest, TargetWithoutSolutionNamesTheSpanAndExitsFive) {
  EXPECT_EQ(
      Run({"target", "--coating-thickness", "5", "--vary", "U=1000:3000", "--method", "classic", "L1=0.3", "L2=0.1"}),
      kExitNotConverged);
  EXPECT_TRUE(err.str().starts_with("No value of U from 1000 to 3000 cm/s gives a coating thickness of 5 cm"))
      << err.str();
  EXPECT_EQ(Run({"target", "--vary", "U=1000:3000"}), kExitUsage);  // no target
  EXPECT_EQ(Run({"target", "--coating-thickness", "0.05", "--flow-rate", "3", "--vary", "U=1:2"}), kExitUsage);
  EXPECT_EQ(Run({"target", "--coating-thickness", "0.05", "--vary", "n=0.2:0.9"}), kExitUsage);  // not adjustable
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// An interrupted sweep keeps a complete prefix of its rows, in order, in
// whatever document it writes: the rows are written as they finish.
TEST_F(StudyCommandTest, InterruptedSweepKeepsACompletePrefix) {
  // Points that end at once (no die has R3 < R), so that many finish
  // before the interrupt.
  const std::vector<std::string> sweep = {"sweep", "--vary", "R3=0.001:0.04:2000000", "--jobs", "2"};
  for (const char* option : {"--csv", "--json"}) {
    SCOPED_TRACE(option);
    // Through a FIFO, the rows are seen as they come.
    const std::string fifo = PathOf(std::string("points") + option);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> cancel{false};
    CommandLineEnvironment environment;
    environment.cancel = &cancel;
    std::string text;
    std::thread reader([&] {
      std::ifstream in(fifo, std::ios::binary);
      char buffer[4096];
      while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Once some rows are out, as a user would press Ctrl+C.
        if (text.size() > 100000) cancel.store(true);
      }
    });
    std::vector<std::string> args = sweep;
    args.insert(args.end(), {option, fifo});
    out.str("");
    err.str("");
    const int status = RunCommandLine(args, out, err, environment);
    // A reader still waiting for a writer (the command failed) is let go.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (release >= 0) ::close(release);
    reader.join();
    EXPECT_EQ(status, kExitInterrupted) << err.str();
    std::vector<double> values;
    if (std::string(option) == "--csv") {
      std::istringstream lines(text);
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line,
                "R3,status,flow_rate,coating_thickness,wire_tension,peak_pressure,max_shear_rate,exit_wall_shear_"
                "stress,max_wall_shear_stress,max_wall_shear_stress_z,passes,warnings,error");
      while (std::getline(lines, line)) {
        EXPECT_TRUE(line.ends_with("is not larger than the wire radius R = 0.05 cm.")) << line;
        values.push_back(std::stod(line.substr(0, line.find(','))));
      }
      EXPECT_TRUE(text.ends_with("\n"));
    } else {
      const nlohmann::json document = nlohmann::json::parse(text);  // whole, though cut short
      for (const nlohmann::json& row : document) values.push_back(row["R3"].get<double>());
    }
    // A prefix of the sweep, in order, and not the whole of it.
    const std::vector<double> all = SweepValues(0.001, 0.04, 2000000, false);
    ASSERT_GT(values.size(), 0u);
    EXPECT_LT(values.size(), all.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), all.begin()));
  }
}

TEST(SweepTest, RowsReachTheirTakerInOrderAsTheyFinish) {
  for (int jobs : {1, 2, 8}) {
    SCOPED_TRACE(jobs);
    SweepPlan plan = SmallSweep(jobs);
    std::size_t next = 0;
    const std::size_t taken = StreamSweep(plan, 2, 11, [&](const SweepPoint& point) {
      EXPECT_EQ(point.index, 2 + next);
      EXPECT_EQ(point.status, PointStatus::Converged);
      ++next;
    });
    EXPECT_EQ(taken, 9u);
    EXPECT_EQ(next, 9u);
  }
  // A taker that fails stops the sweep, and its error reaches the caller.
  SweepPlan plan = SmallSweep(2);
  std::size_t calls = 0;
  EXPECT_THROW(StreamSweep(plan, 0, 12,
                           [&](const SweepPoint&) {
                             if (++calls == 3) throw ReportWriteError("full");
                           }),
               ReportWriteError);
  EXPECT_EQ(calls, 3u);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The flow rate over the wire radius rises to a maximum of about 47.34
// cm3/s near R = 0.073 cm and falls again: a target just below the maximum
// has two roots close together, between two samples of an even sampling.
TEST_F(StudyCommandTest, TargetNearAMaximumFindsBothRoots) {
  ASSERT_EQ(Run({"target", "--flow-rate", "47.33", "--vary", "R=0.001:0.149", "--json", "-"}), kExitConverged)
      << err.str();
  const nlohmann::json found = nlohmann::json::parse(out.str());
  const double value = found["value"];
  ASSERT_EQ(found["others"].size(), 1u);
  const double other = found["others"][0];
  // The root nearest the present R (0.05) is the answer, the other is named.
  EXPECT_NEAR(value, 0.0716, 5e-4);
  EXPECT_NEAR(other, 0.0742, 5e-4);
  // Each meets the target, and the sweep's maximum lies between them.
  SweepPlan plan;
  plan.base.params = testing::DefaultParameters();
  plan.base.solve.method = Method::Precise;
  plan.axes = {SweepAxis{StudyInputIndex("R"), {value, other, 0.5 * (value + other)}, std::nullopt}};
  const std::vector<SweepPoint> points = RunSweep(plan, 0, 3);
  EXPECT_NEAR(points[0].flowRate, 47.33, 1e-8 * 47.33);
  EXPECT_NEAR(points[1].flowRate, 47.33, 1e-8 * 47.33);
  EXPECT_GT(points[2].flowRate, 47.33);
  // On the terminal: the answer, and a note of the other on standard error.
  ASSERT_EQ(Run({"target", "--flow-rate", "47.33", "--vary", "R=0.001:0.149"}), kExitConverged) << err.str();
  EXPECT_TRUE(out.str().starts_with("R = 0.071")) << out.str();
  EXPECT_TRUE(err.str().starts_with("Another value of R also meets the target: 0.074")) << err.str();
}

// A range that is partly infeasible is searched where it works, and the
// part that does not is named; a range with no solution says what was
// sampled.
TEST_F(StudyCommandTest, TargetSearchesThePartOfTheRangeThatWorks) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string note;  // the start of standard error
  };
  const std::vector<Case> cases = {
      // Below about -1.37e6 Pa no flow rate gives a coating.
      {{"--flow-rate", "5", "--vary", "Pin=-1e7:0"},
       kExitConverged,
       "Pin from -1e+07 to -1.875e+06 Pa could not be calculated: No flow rate"},
      // Below the wire radius (0.05 cm) no die exists.
      {{"--coating-thickness", "0.05", "--vary", "R3=0.01:0.3"}, kExitConverged, "R3 from 0.01 to 0.04"},
      {{"--coating-thickness", "5", "--vary", "U=1000:3000"},
       kExitNotConverged,
       "No value of U from 1000 to 3000 cm/s gives a coating thickness of 5 cm: at the 17 values sampled, the coating "
       "thickness ran from 0.04"},
      {{"--coating-thickness", "0.05", "--vary", "R3=0.001:0.04"},
       kExitNotConverged,
       "No value of R3 from 0.001 to 0.04 cm could be calculated: The die radius R3 = 0.001 cm is not larger than "
       "the wire radius R = 0.05 cm."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"target"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[3]);
    ASSERT_EQ(Run(args), c.status) << err.str();
    EXPECT_TRUE(err.str().starts_with(c.note)) << err.str();
    if (c.status != kExitConverged) continue;
    EXPECT_NE(err.str().find("could not be calculated"), std::string::npos) << err.str();
    // The value found meets the target, computed afresh.
    args.insert(args.end(), {"--json", "-"});
    ASSERT_EQ(Run(args), kExitConverged);
    const nlohmann::json found = nlohmann::json::parse(out.str());
    const double target = std::stod(c.args[1]);
    const std::string quantity = c.args[0] == "--flow-rate" ? "flow_rate" : "coating_thickness";
    EXPECT_NEAR(found["solve"]["results"][quantity].get<double>(), target, 1e-8 * target);
    EXPECT_FALSE(found["unsolved"].empty());
  }
}

// The target's own usage errors: its range as typed, a target that is not a
// number, and one decimal rule (".") for every number of the command.
TEST_F(StudyCommandTest, TargetUsageErrorsQuoteWhatWasTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--coating-thickness", "0.05", "--vary", "U=1"}, "veltrano-cli target: \"U=1\" is not NAME=LOW:HIGH"},
      {{"--coating-thickness", "0.05", "--vary", "U=a:2"}, "veltrano-cli target: \"a\" in \"U=a:2\" is not a number"},
      {{"--coating-thickness", "0.05", "--vary", "U=2:1"}, "veltrano-cli target: \"U=2:1\" needs LOW < HIGH"},
      {{"--coating-thickness", "nan", "--vary", "U=1:2"}, "veltrano-cli target: the target must be a finite number"},
      {{"--coating-thickness", "inf", "--vary", "U=1:2"}, "veltrano-cli target: the target must be a finite number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"target"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
  }
  // In a comma locale, the target, the range and the inputs all take ".".
  ASSERT_EQ(Run({"target", "--coating-thickness", "0.05", "--vary", "U=100.5:5000", "L2=0.5"}, ','), kExitConverged)
      << err.str();
  EXPECT_NE(out.str().find("Coating Thickness (cm)           = 0.05000\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// A target just beyond the largest value sampled is told apart from it in
// the message, with as many digits as it takes.
TEST_F(StudyCommandTest, NoSolutionMessageTellsTheTargetFromTheSpan) {
  // The flow rate rises with the wire speed: its largest sample is at the
  // range's end.
  SweepPlan plan;
  plan.base.params = testing::DefaultParameters();
  plan.base.solve.method = Method::Precise;
  plan.axes = {SweepAxis{StudyInputIndex("U"), {3000}, std::nullopt}};
  const double largest = RunSweep(plan, 0, 1).front().flowRate;
  const double target = largest * (1 + 1e-9);
  ASSERT_EQ(Run({"target", "--flow-rate", RoundTripText(target), "--vary", "U=1000:3000"}), kExitNotConverged);
  const std::string message = err.str();
  const std::size_t of = message.find("gives a flow rate of "), to = message.find(" to ", message.find("ran from "));
  ASSERT_NE(of, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string targetText = message.substr(of + 21, message.find(' ', of + 21) - of - 21);
  const std::string largestText = message.substr(to + 4, message.find(' ', to + 4) - to - 4);
  EXPECT_NE(targetText, largestText) << message;
  EXPECT_LT(std::stod(largestText), std::stod(targetText)) << message;
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

std::size_t ThreadsOfThisProcess() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// A sweep of points that end at once (no die has R3 < R).
SweepPlan QuickSweep(int jobs, std::size_t count) {
  SweepPlan plan;
  plan.base.params = testing::DefaultParameters();
  plan.axes = {
      SweepAxis{StudyInputIndex("R3"), SweepValues(0.001, 0.04, static_cast<int>(count), false), std::nullopt}};
  plan.jobs = jobs;
  return plan;
}

// However many threads are asked for, a sweep runs on at most a few per
// core, and on the threads the system starts when it starts fewer.
TEST(SweepTest, ThreadsAreCappedAndFewerThreadsStillFinish) {
  const std::size_t before = ThreadsOfThisProcess();
  std::size_t most = 0;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(StreamSweep(QuickSweep(1000, 3000), 0, 3000,
                        [&](const SweepPoint&) { most = std::max(most, ThreadsOfThisProcess()); }),
            3000u);
  EXPECT_LE(most - before, kThreadsPerCore * cores);

  // A process limit that lets no thread start (for a user without root's
  // rights, whom the limit binds).
  const int status = testing::AsUnprivileged([] {
    const rlimit none{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 120;
    try {
      return RunSweep(QuickSweep(8, 500), 0, 500).size() == 500 ? 0 : 121;
    } catch (...) {
      return 122;
    }
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace veltrano
