// The precise method's peak pressure and largest shear against the closed
// form of a straight die, against its own station table and flow field,
// and against the classic method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calculation/solve.h"
#include "calculation/station_table.h"
#include "continuum/die_solution.h"
#include "tests/fixture_dies.h"
#include "tests/precise/closed_forms.h"
#include "tests/precise/test_melt.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

using testing::Relative;

CalculationResult Precise(const CaseInputs& inputs, double tolerance, bool stationTable) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  options.tolerance = tolerance;
  CalculationResult result = Solve(inputs, view, options);
  if (stationTable) AddStationTable(result, view, options);
  return result;
}

// A Newtonian melt in a straight die: every section carries the same
// Couette-Poiseuille flow, so the wall stress is the same all along and
// the pressure falls linearly from Pin to 0.
TEST(PreciseExtremesTest, NewtonianStraightDieIsCouettePoiseuilleFlow) {
  for (double pin : {1e5, 1e6, -1e6}) {
    SCOPED_TRACE(pin);
    ParameterSet p = testing::DefaultParameters();
    const double R = p.WireRadius, Rd = 0.15, L = p.DieLength1 + p.DieLength2;
    p.DieRadius1 = p.DieRadius2 = p.DieRadius3 = Rd;
    p.PowerIndex = 1;
    p.InletPressure = pin;
    const testing::CouettePoiseuille exact(R, Rd, p.WireSpeed, p.Eta0, -pin / L);
    const double wall = std::fabs(exact.Stress(Rd)), wire = std::fabs(exact.Stress(R));
    const CalculationResult r = Precise(p, 1e-10, false);
    ASSERT_TRUE(r.converged) << r.failure;
    EXPECT_LT(Relative(r.exitWallShearStress, wall), 1e-9);
    EXPECT_LT(Relative(r.maxWallShearStress, wall), 1e-9);
    EXPECT_GE(r.maxWallShearStressZ, 0);
    EXPECT_LE(r.maxWallShearStressZ, L);
    EXPECT_LT(Relative(r.maxShearRate, std::max(wall, wire) / p.Eta0), 1e-9);
    EXPECT_NEAR(r.peakPressure, std::max(pin, 0.0), 1e-9 * std::fabs(pin));
  }
}

struct ExtremesCase {
  const char* name;
  std::vector<std::string> inputs;  // NAME=TEXT over the defaults
  bool carreauYasuda = false;
};

void PrintTo(const ExtremesCase& c, std::ostream* os) { *os << c.name; }

class PreciseExtremesTableTest : public ::testing::TestWithParam<ExtremesCase> {};

// The extremes against the station table sampled from the same solution
// every 0.005 cm: never below the table's largest (the table samples the
// same function), above it only by what sampling misses; the largest
// shear rate against the field's own rates at every station, across the
// whole gap where the rate is largest.
TEST_P(PreciseExtremesTableTest, AgreeWithTheSampledStationsAndField) {
  const ExtremesCase& c = GetParam();
  const ParameterSet p = testing::FixtureInputs({c.name, c.inputs});
  CaseInputs inputs(p);
  if (c.carreauYasuda) {
    inputs.melt = testing::TestMelt(ViscosityModel::CarreauYasuda,
                                    {{"eta0", 3000}, {"eta_inf", 0}, {"lambda", 0.3}, {"n", 0.4}, {"a", 0.8}});
  }
  const CalculationResult r = Precise(inputs, 1e-8, true);
  ASSERT_TRUE(r.converged) << r.failure;
  const std::vector<Station>& s = r.stations;
  const FlowField& field = *r.field;

  double tablePressure = 0, tableWall = 0;
  for (const Station& station : s) {
    tablePressure = std::max(tablePressure, station.p);
    tableWall = std::max(tableWall, std::fabs(station.tauWall));
  }
  EXPECT_GE(r.peakPressure, tablePressure * (1 - 1e-9));
  EXPECT_LT(Relative(r.peakPressure, tablePressure), 1e-5);
  EXPECT_GE(r.maxWallShearStress, tableWall * (1 - 1e-9));
  EXPECT_LT(Relative(r.maxWallShearStress, tableWall), 1e-4);
  EXPECT_LT(Relative(r.exitWallShearStress, std::fabs(s.back().tauWall)), 1e-9);
  // The place named holds the largest wall stress.
  const double z = r.maxWallShearStressZ;
  EXPECT_LT(Relative(std::fabs(field.At(field.BoreRadius(z), z).tau), r.maxWallShearStress), 1e-8);

  double tableRate = 0;
  double rateZ = 0;
  for (const Station& station : s) {
    for (double radius : {p.WireRadius, station.rd}) {
      const double rate = std::fabs(field.At(radius, station.z).shearRate);
      if (rate > tableRate) {
        tableRate = rate;
        rateZ = station.z;
      }
    }
  }
  EXPECT_GE(r.maxShearRate, tableRate * (1 - 1e-9));
  EXPECT_LT(Relative(r.maxShearRate, tableRate), 1e-4);
  // Inside the gap the rate is smaller than at its ends.
  const double bore = field.BoreRadius(rateZ);
  for (int j = 0; j <= 40; ++j) {
    const double radius = p.WireRadius + (bore - p.WireRadius) * j / 40;
    EXPECT_LE(std::fabs(field.At(radius, rateZ).shearRate), r.maxShearRate * (1 + 1e-9)) << radius;
  }
}

INSTANTIATE_TEST_SUITE_P(Dies, PreciseExtremesTableTest,
                         ::testing::Values(
                             // A straight second taper: the wall stress is largest all along it.
                             ExtremesCase{"default", {}},
                             // The largest wall stress at the exit.
                             ExtremesCase{"second_taper_narrowing", {"R3=0.1"}},
                             // The largest wall stress at the joint of the tapers, a kink.
                             ExtremesCase{"second_taper_widening", {"R2=0.12"}},
                             // At a high inlet pressure the pressure is largest at the inlet.
                             ExtremesCase{"high_pressure", {"Pin=1e6"}}, ExtremesCase{"carreau_yasuda", {}, true}),
                         [](const ::testing::TestParamInfo<ExtremesCase>& info) {
                           return std::string(info.param.name);
                         });

// The classic method errs low by a few percent (its first-order radial
// profile); its extremes agree with the precise ones to that accuracy. The
// shear rate goes as the stress to the power 1/n, so for n = 0.5 its
// relative error is twice the wire stress's (about 7 % near the inlet).
TEST(PreciseExtremesTest, AgreeWithTheClassicMethodOnTheDefaultDie) {
  SilentView view;
  const CalculationResult classic = Solve(testing::DefaultParameters(), view);
  const CalculationResult precise = Precise(testing::DefaultParameters(), 1e-8, false);
  EXPECT_LT(Relative(classic.peakPressure, precise.peakPressure), 0.05);
  EXPECT_LT(Relative(classic.exitWallShearStress, precise.exitWallShearStress), 0.04);
  EXPECT_LT(Relative(classic.maxWallShearStress, precise.maxWallShearStress), 0.04);
  EXPECT_LT(Relative(classic.maxShearRate, precise.maxShearRate), 0.2);
  // Both find the wall stress largest along the straight second taper.
  EXPECT_GE(classic.maxWallShearStressZ, 1.5);
  EXPECT_GE(precise.maxWallShearStressZ, 1.5 - 1e-12);
}

}  // namespace
}  // namespace veltrano
