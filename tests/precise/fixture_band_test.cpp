// The precise method on the fixture dies against the classic method's
// results: the classic discretisation (21 nodes, a first-order velocity
// integration from the wire) errs low, more so the wider the gap is against
// the wire radius; the precise results lie above the classic ones by that
// error and no more.
#include <gtest/gtest.h>

#include "command/calculation_command.h"
#include "tests/fixture_dies.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

struct Band {
  const char* fixture;
  double flow, thickness, tension;  // the largest relative excess of precise over classic
};

// Measured: flow +1.5 to +3.4 %, thickness +1.1 to +2.5 %, tension +2.7 to
// +5.7 %; the thin wire (gap 6.5 wire radii at the exit) +12.4, +7.9, +13.5 %.
// Each bound is the measured excess rounded up.
constexpr Band kBands[] = {
    {"default.txt", 0.03, 0.025, 0.06},          {"thin_wire.txt", 0.13, 0.085, 0.14},
    {"fast_wire.txt", 0.03, 0.025, 0.06},        {"second_taper_narrowing.txt", 0.03, 0.025, 0.06},
    {"no_second_taper.txt", 0.035, 0.025, 0.06}, {"long_die.txt", 0.03, 0.025, 0.06},
    {"loop_123.txt", 0.02, 0.015, 0.03},         {"melt_constants.txt", 0.035, 0.025, 0.06},
};

TEST(PreciseFixtureTest, PreciseResultsExceedTheClassicByItsDiscretisationErrorOnly) {
  ASSERT_EQ(std::size(kBands), testing::FixtureDies().size());
  for (std::size_t i = 0; i < std::size(kBands); ++i) {
    const testing::FixtureDie& die = testing::FixtureDies()[i];
    const Band& band = kBands[i];
    SCOPED_TRACE(die.fixture);
    ASSERT_EQ(std::string(band.fixture), die.fixture);
    const ParameterSet params = testing::FixtureInputs(die);
    SilentView view;
    const CalculationResult classic = Solve(params, view);
    SolveOptions options;
    options.method = Method::Precise;
    const CalculationResult precise = Solve(params, view, options);
    ASSERT_TRUE(classic.converged && precise.converged);
    const auto excess = [](double p, double c) { return (p - c) / c; };
    EXPECT_GT(excess(precise.flowRate, classic.flowRate), 0);
    EXPECT_LT(excess(precise.flowRate, classic.flowRate), band.flow);
    EXPECT_GT(excess(precise.coatingThickness, classic.coatingThickness), 0);
    EXPECT_LT(excess(precise.coatingThickness, classic.coatingThickness), band.thickness);
    EXPECT_GT(excess(precise.wireTension, classic.wireTension), 0);
    EXPECT_LT(excess(precise.wireTension, classic.wireTension), band.tension);
  }
}

}  // namespace
}  // namespace veltrano
