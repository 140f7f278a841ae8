// The thermal method: the isothermal limit against the precise method,
// fully developed Couette flow with viscous heating in closed form, and the
// inputs it refuses. (The laws on several dies and its grid's order:
// thermal_laws_test.cpp, seconds each.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "continuum/cross_section.h"
#include "model/errors.h"
#include "model/melt_law.h"
#include "tests/thermal/annular_heating.h"
#include "tests/thermal/thermal_cases.h"

namespace veltrano {
namespace {

using namespace testing;  // NOLINT: the shared test helpers

TEST(ThermalMethod, WithoutATemperatureShiftGivesThePreciseFlow) {
  // Without a shift the flow is the precise method's own; with a shift too
  // small to matter it is solved on the heated melt's per-slab rule.
  struct Row {
    const char* what;
    TemperatureShift shift;
    ParameterSet die;
  };
  ParameterSet fast = DefaultParameters();
  fast.WireSpeed = 2000;
  ParameterSet taper = DefaultParameters();
  taper.InletPressure = 3e6;
  const Row rows[] = {{"no shift, default die", {}, DefaultParameters()},
                      {"no shift, fast wire", {}, fast},
                      {"a negligible shift, default die", Arrhenius(1e-5), DefaultParameters()},
                      {"a negligible shift, high pressure", Arrhenius(1e-5), taper}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CaseInputs inputs(row.die, CarreauLdpe(row.shift), 200.0);
    const CalculationResult precise = SolveWith(inputs, Method::Precise, 1e-11);
    const CalculationResult thermal = SolveWith(inputs, Method::Thermal, 1e-11);
    ASSERT_TRUE(precise.converged && thermal.converged) << thermal.failure;
    EXPECT_LT(Relative(thermal.flowRate, precise.flowRate), 1e-9);
    EXPECT_LT(Relative(thermal.coatingThickness, precise.coatingThickness), 1e-9);
    EXPECT_LT(Relative(thermal.wireTension, precise.wireTension), 1e-9);
    ASSERT_TRUE(thermal.thermal);
  }
}

TEST(ThermalMethod, ShortAxialRuleOnTheSlabsAgreesWithTheLongOne) {
  // The 7-point rule on each slab against the 15-point one, both at a
  // tolerance tighter than the default: they differ by no more than it.
  ParameterSet taper = DefaultParameters();
  taper.InletPressure = 3e6;
  ParameterSet thin = DefaultParameters();
  thin.WireRadius = 0.02;
  const auto truncated =
      HeatedMelt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 1500.0}, {"gamma0", 1.0}, {"gammacr", 10.0}, {"n", 0.5}},
                 Arrhenius(40000));
  const std::pair<ParameterSet, std::shared_ptr<const MeltDescription>> rows[] = {
      {DefaultParameters(), CarreauLdpe()}, {taper, CarreauLdpe()}, {thin, truncated}};
  for (const auto& [die, melt] : rows) {
    SCOPED_TRACE(die.InletPressure);
    const CaseInputs inputs(die, melt, 200.0);
    ThermalGrid longRule;
    longRule.axialRule = continuum::AxialRule::Long;
    const CalculationResult fine = Thermal(inputs, longRule, 1e-10);
    const CalculationResult slab = Thermal(inputs, ThermalGrid{}, 1e-10);
    ASSERT_TRUE(fine.converged && slab.converged);
    EXPECT_LT(Relative(slab.flowRate, fine.flowRate), 1e-9);
    EXPECT_LT(Relative(slab.wireTension, fine.wireTension), 1e-9);
    const double rise = fine.thermal->maxTemperature - fine.thermal->inletTemperature;
    EXPECT_LT(std::fabs(slab.thermal->outletMeanTemperature - fine.thermal->outletMeanTemperature), 1e-9 * rise);
    EXPECT_LT(std::fabs(slab.thermal->maxTemperature - fine.thermal->maxTemperature), 1e-9 * rise);
    EXPECT_LT(Relative(slab.thermal->dissipatedPower, fine.thermal->dissipatedPower), 1e-9);
    // Fewer sections for the same digits.
    EXPECT_LT(slab.viscosityEvaluations, fine.viscosityEvaluations);
  }
}

// A long straight die in drag flow (no pressure at either end) ends in
// fully developed Couette flow; with a Newtonian melt and both walls at the
// melt temperature the profile is the closed form of docs/thermal.md.
ParameterSet LongStraightDie() {
  ParameterSet p = DefaultParameters();
  p.WireRadius = 0.05;
  p.DieRadius1 = p.DieRadius2 = p.DieRadius3 = 0.15;
  p.DieLength1 = 40;
  p.DieLength2 = 20;
  p.WireSpeed = 10;
  p.InletPressure = 0;
  return p;
}

TEST(ThermalMethod, LongStraightDieEndsInCouetteFlowWithViscousHeating) {
  const auto newtonian = HeatedMelt(ViscosityModel::PowerLaw, {{"K", 1000.0}, {"n", 1.0}});
  const CaseInputs inputs(LongStraightDie(), newtonian, 200.0);
  const thermal::AnnularHeating exact{0.05, 0.15, 10, 0, 1000, 0.25e-2, 200};
  const double rise = 1000 * 0.1 * 0.1 / (8 * 0.25);  // eta U^2 / (8 k), K
  std::vector<double> errors;
  for (int cells : {8, 16, 32}) {
    const CalculationResult r = Thermal(inputs, {cells, 48, 0.8});
    ASSERT_TRUE(r.converged) << r.failure;
    double error = 0;
    for (int j = 0; j <= 20; ++j) {
      const double radius = 0.05 + 0.1 * j / 20;
      error = std::max(error, std::fabs(r.thermal->field->At(radius, 60) - exact.Temperature(radius)));
    }
    errors.push_back(error / rise);
    if (cells == 32) EXPECT_NEAR(r.thermal->maxTemperature - 200, rise, 0.01 * rise);
  }
  EXPECT_LT(errors.back(), 5e-3);
  // Linear interpolation between cell centres is second order as well.
  for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_GT(std::log2(errors[i - 1] / errors[i]), 1.7);
}

TEST(ThermalMethod, RefusesAMeltWithoutThermalProperties) {
  auto melt = std::make_shared<MeltDescription>(*CarreauLdpe());
  melt->heatCapacity.reset();
  melt->thermalConductivity.reset();
  try {
    SolveWith(CaseInputs(DefaultParameters(), melt, 200.0), Method::Thermal, 1e-8);
    FAIL() << "no error";
  } catch (const InvalidInputError& error) {
    EXPECT_NE(std::string(error.what()).find("heat_capacity, thermal_conductivity"), std::string::npos) << error.what();
  }
  // The melt constants alone have none.
  EXPECT_THROW(SolveWith(CaseInputs(DefaultParameters()), Method::Thermal, 1e-8), InvalidInputError);
  CaseInputs precise(DefaultParameters(), CarreauLdpe(), 200.0);
  precise.dieTemperature = BoundaryTemperature{false, 210};
  EXPECT_THROW(SolveWith(precise, Method::Precise, 1e-10), MethodMismatch);
}

// The continuum code the precise and thermal methods share names the method
// that runs it in its errors; the precise method's messages stay as they
// were, to the byte. A section split at more radii than its pieces may
// number, given directly and as a thermal grid of 2000 cells.
TEST(ThermalMethod, FailuresNameTheMethodThatRuns) {
  const std::string rest =
      " could not divide a cross-section into few enough pieces (2048); the inputs are far "
      "outside its range.";
  const MeltLaw law(*CarreauLdpe());
  auto breaks = std::make_shared<std::vector<double>>();
  for (int j = 1; j < 3000; ++j) breaks->push_back(0.05 + 0.15 * j / 3000);
  const continuum::SectionMelt melt(
      law, 1, [](double) { return 1.0; }, breaks);
  const std::pair<Method, std::string> rows[] = {{Method::Precise, "The precise method" + rest},
                                                 {Method::Thermal, "The thermal method" + rest}};
  for (const auto& [method, message] : rows) {
    SCOPED_TRACE(message);
    std::uint64_t evaluations = 0;
    try {
      continuum::IntegrateSection(melt, {0.05, 0.2, 2000}, {-2e5, 4e3}, evaluations, method);
      ADD_FAILURE() << "no error";
    } catch (const CalculationError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  try {
    Thermal(CaseInputs(DefaultParameters(), CarreauLdpe(), 200.0), {2000, 48, 0.8});
    ADD_FAILURE() << "no error";
  } catch (const CalculationError& error) {
    EXPECT_EQ(std::string(error.what()), "The thermal method" + rest);
  }
}

}  // namespace
}  // namespace veltrano
