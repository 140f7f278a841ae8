// The classic method's peak pressure and largest shear against the fixture
// reports and its own station profiles: read from the accepted pass as the
// march left it, and never changing a digit of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "calculation/solve.h"
#include "tests/fixture_dies.h"

namespace veltrano {
namespace {

// The largest pressure of a fixture report's table (its third column),
// inlet row included, as printed.
double ReportPeakPressure(const char* fixture) {
  std::ifstream file(std::string(VELTRANO_SOURCE_DIR) + "/tests/fixtures/reports/" + fixture);
  std::string line;
  double largest = -1;
  bool table = false;
  while (std::getline(file, line)) {
    if (line.find("[ Results ]") != std::string::npos) table = true;
    if (!table || line.find('=') != std::string::npos) continue;
    std::istringstream fields(line);
    double z = 0, rd = 0, p = 0;
    if (fields >> z >> rd >> p) largest = std::max(largest, p);
  }
  EXPECT_GT(largest, 0) << fixture;
  return largest;
}

class ClassicExtremesTest : public ::testing::TestWithParam<testing::FixtureDie> {};

TEST_P(ClassicExtremesTest, MatchTheReportAndTheStationProfiles) {
  const testing::FixtureDie& die = GetParam();
  const ParameterSet p = testing::FixtureInputs(die);
  SilentView view;
  const CalculationResult r = Solve(p, view);
  ASSERT_TRUE(r.converged);
  // The report prints five significant digits.
  const double printed = ReportPeakPressure(die.fixture);
  EXPECT_LE(std::fabs(r.peakPressure - printed), 5e-5 * printed);

  // Node 0's shear rate carries the velocity to node 1: the steepest of
  // those steps is the largest rate at the wire, which is the largest of
  // all where the wire's stress is the largest.
  double wireRate = 0, wireStress = 0, wallStress = 0, wallZ = 0;
  for (const Station& s : r.stations) {
    const double dr = (s.rd - p.WireRadius) / 20;
    wireRate = std::max(wireRate, std::fabs(s.u[1] - s.u[0]) / dr);
    wireStress = std::max(wireStress, std::fabs(s.tauWire));
    if (std::fabs(s.tauWall) > wallStress) {
      wallStress = std::fabs(s.tauWall);
      wallZ = s.z;
    }
  }
  EXPECT_LE(wireRate, r.maxShearRate * (1 + 1e-9));
  if (wireStress >= wallStress) EXPECT_NEAR(wireRate, r.maxShearRate, 1e-9 * r.maxShearRate);
  EXPECT_EQ(r.maxWallShearStress, wallStress);
  EXPECT_EQ(r.maxWallShearStressZ, wallZ);
  EXPECT_TRUE(r.warnings.empty());  // the melt constants name no limit
}

INSTANTIATE_TEST_SUITE_P(FixtureDies, ClassicExtremesTest, ::testing::ValuesIn(testing::FixtureDies(false)));

}  // namespace
}  // namespace veltrano
