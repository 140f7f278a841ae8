// The thermal method against the laws it must keep on several dies and
// melts (mechanical energy, the heat balance) and the observed order of its
// grid: seconds each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "tests/thermal/thermal_cases.h"

namespace veltrano {
namespace {

using namespace testing;  // NOLINT: the shared test helpers

struct LawCase {
  const char* what;
  ParameterSet die;
  std::shared_ptr<const MeltDescription> melt;
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
};

std::vector<LawCase> LawCases() {
  ParameterSet fast = DefaultParameters();
  fast.WireSpeed = 2000;
  ParameterSet pressure = DefaultParameters();
  pressure.InletPressure = 2e6;
  ParameterSet thin = DefaultParameters();
  thin.WireRadius = 0.02;
  const auto powerLaw = HeatedMelt(ViscosityModel::PowerLaw, {{"K", 24205.5}, {"n", 0.33}},
                                   {ShiftKind::Exponential, {{"reference_temperature", 200.0}, {"b", 0.026}}});
  const auto truncated =
      HeatedMelt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 1500.0}, {"gamma0", 1.0}, {"gammacr", 10.0}, {"n", 0.5}},
                 Arrhenius(40000));
  return {
      {"Carreau-Yasuda, default die", DefaultParameters(), CarreauLdpe(), {}, {}},
      {"Carreau-Yasuda at 2000 cm/s", fast, CarreauLdpe(), {}, {}},
      {"power law, high pressure, die at 220 degC", pressure, powerLaw, BoundaryTemperature{false, 220}, {}},
      {"truncated law, thin wire, adiabatic wire", thin, truncated, {}, BoundaryTemperature{true, 0}},
      {"Carreau-Yasuda, adiabatic die, wire at 150 degC", DefaultParameters(), CarreauLdpe(),
       BoundaryTemperature{true, 0}, BoundaryTemperature{false, 150}},
  };
}

TEST(ThermalMethod, KeepsMechanicalEnergyAndTheHeatBalance) {
  for (const LawCase& c : LawCases()) {
    SCOPED_TRACE(c.what);
    CaseInputs inputs(c.die, c.melt, 200.0);
    inputs.dieTemperature = c.dieTemperature;
    inputs.wireTemperature = c.wireTemperature;
    const CalculationResult r = SolveWith(inputs, Method::Thermal, 1e-8);
    ASSERT_TRUE(r.converged) << r.failure;
    const ThermalResults& heat = *r.thermal;
    // Dissipation integrated over the rings and along the slabs, against
    // the work of the pressure and the wire: two different integrals.
    EXPECT_LT(Relative(heat.dissipatedPower, MechanicalPower(r)), 1e-6)
        << heat.dissipatedPower << " " << MechanicalPower(r);
    // What the melt carries out is what was dissipated less what the
    // walls took.
    const double balance = heat.dissipatedPower - heat.dieHeatFlow - heat.wireHeatFlow;
    EXPECT_LT(std::fabs(CarriedHeat(r) - balance),
              1e-9 * (heat.dissipatedPower + std::fabs(heat.dieHeatFlow) + std::fabs(heat.wireHeatFlow)));
    if (c.dieTemperature && c.dieTemperature->adiabatic) EXPECT_EQ(heat.dieHeatFlow, 0);
    if (c.wireTemperature && c.wireTemperature->adiabatic) EXPECT_EQ(heat.wireHeatFlow, 0);
    EXPECT_GE(heat.maxTemperature, heat.outletMeanTemperature);
  }
}

// The outlet mean temperature on grids twice as fine each time: the error
// against the finest falls by about four per step.
TEST(ThermalMethod, GridConvergesAtSecondOrder) {
  ParameterSet die = DefaultParameters();
  die.WireSpeed = 1000;
  const CaseInputs inputs(die, CarreauLdpe(), 200.0);
  std::vector<double> mean, flow;
  for (int level = 0; level < 4; ++level) {
    const int scale = 1 << level;
    const CalculationResult r = Thermal(inputs, {8 * scale, 16 * scale, 0.8});
    ASSERT_TRUE(r.converged) << r.failure;
    mean.push_back(r.thermal->outletMeanTemperature);
    flow.push_back(r.flowRate);
  }
  const double first = std::log2(std::fabs(mean[1] - mean[0]) / std::fabs(mean[2] - mean[1]));
  const double second = std::log2(std::fabs(mean[2] - mean[1]) / std::fabs(mean[3] - mean[2]));
  std::printf("observed order of the outlet mean temperature: %.2f, %.2f; flow rate %.2f\n", first, second,
              std::log2(std::fabs(flow[1] - flow[0]) / std::fabs(flow[2] - flow[1])));
  // Measured 1.77 and 2.61: the radial and axial errors, of opposite
  // signs, do not shrink in step on the coarse grids; over both steps 2.2.
  EXPECT_GT(first, 1.5);
  EXPECT_GT(second, 1.5);
  EXPECT_NEAR(0.5 * (first + second), 2, 0.4);
}

}  // namespace
}  // namespace veltrano
