// The thermal method against the laws it must keep on several dies and
// melts (mechanical energy, the heat balance) and the observed order of its
// grid: seconds each.
#include <gtest/gtest.h>

#include <algorithm>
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
  bool backflow = false;  // by the bore, from the inlet on
};

std::vector<LawCase> LawCases() {
  ParameterSet fast = DefaultParameters();
  fast.WireSpeed = 5000;  // the default die runs at 2000
  ParameterSet pressure = DefaultParameters();
  pressure.InletPressure = 2e6;
  ParameterSet thin = DefaultParameters();
  thin.WireRadius = 0.02;
  const auto powerLaw = HeatedMelt(ViscosityModel::PowerLaw, {{"K", 24205.5}, {"n", 0.33}},
                                   {ShiftKind::Exponential, {{"reference_temperature", 200.0}, {"b", 0.026}}});
  // A wide inlet and no inlet pressure: the pressure the taper builds drives
  // the melt by the bore backwards, out through the inlet.
  ParameterSet wide = DefaultParameters();
  wide.WireSpeed = 600;
  wide.InletPressure = 0;
  wide.DieRadius1 = 0.6;
  wide.DieRadius2 = 0.3;
  const auto truncated =
      HeatedMelt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 1500.0}, {"gamma0", 1.0}, {"gammacr", 10.0}, {"n", 0.5}},
                 Arrhenius(40000));
  return {
      {"Carreau-Yasuda, default die", DefaultParameters(), CarreauLdpe(), {}, {}},
      {"Carreau-Yasuda at 5000 cm/s", fast, CarreauLdpe(), {}, {}},
      {"power law, high pressure, die at 220 degC", pressure, powerLaw, BoundaryTemperature{false, 220}, {}},
      {"truncated law, thin wire, adiabatic wire", thin, truncated, {}, BoundaryTemperature{true, 0}},
      {"Carreau-Yasuda, adiabatic die, wire at 150 degC", DefaultParameters(), CarreauLdpe(),
       BoundaryTemperature{true, 0}, BoundaryTemperature{false, 150}},
      {"Carreau-Yasuda, wide inlet at no pressure: backflow", wide, CarreauLdpe(), {}, {}, true},
  };
}

// The volume flux backwards through the inlet, cm3/s (negative): 2 pi r u
// summed where u < 0, by the midpoint rule across the gap.
double InletBackflow(const CalculationResult& r) {
  const double R = r.inputs.WireRadius, Rd = r.field->BoreRadius(0);
  constexpr int kPoints = 400;
  double back = 0;
  for (int j = 0; j < kPoints; ++j) {
    const double radius = R + (Rd - R) * (j + 0.5) / kPoints;
    back += std::min(r.field->At(radius, 0).u, 0.0) * 2 * std::acos(-1.0) * radius * (Rd - R) / kPoints;
  }
  return back;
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
    // walls took, and less what melt flowing backwards out through the
    // inlet takes upstream: rho c_p Q (T_in - the flow-weighted mean there).
    const double balance = heat.dissipatedPower - heat.dieHeatFlow - heat.wireHeatFlow;
    const double upstream = CarriedHeat(r) / (heat.outletMeanTemperature - heat.inletTemperature) *
                            (heat.inletTemperature - heat.field->MeanAt(0));
    const double largest = heat.dissipatedPower + std::fabs(heat.dieHeatFlow) + std::fabs(heat.wireHeatFlow);
    EXPECT_LT(std::fabs(CarriedHeat(r) + upstream - balance), 1e-9 * largest);
    EXPECT_EQ(heat.backflow, c.backflow);
    if (c.backflow) {
      EXPECT_EQ(heat.backflowZStart, 0);
      EXPECT_EQ(heat.backflowGapEnd, 1);
      // The melt leaves upstream warmed, but no warmer than the hottest.
      const double C = *r.melt->density * *r.melt->heatCapacity * 1e-6;
      EXPECT_GT(upstream, 0);
      EXPECT_LT(upstream, C * -InletBackflow(r) * (heat.maxTemperature - heat.inletTemperature));
      std::printf(
          "backflow: dissipated %.9g W, Pin Q + U F %.9g W (relative %.2e); carried upstream %.3e W, "
          "balance with it %.2e W, without %.2e W\n",
          heat.dissipatedPower, MechanicalPower(r), Relative(heat.dissipatedPower, MechanicalPower(r)), upstream,
          CarriedHeat(r) + upstream - balance, CarriedHeat(r) - balance);
    } else {
      // All the melt at the inlet flows in, at the inlet temperature.
      EXPECT_LT(std::fabs(upstream), 1e-12 * largest);
    }
    if (c.dieTemperature && c.dieTemperature->adiabatic) EXPECT_EQ(heat.dieHeatFlow, 0);
    if (c.wireTemperature && c.wireTemperature->adiabatic) EXPECT_EQ(heat.wireHeatFlow, 0);
    EXPECT_GE(heat.maxTemperature, heat.outletMeanTemperature);
  }
}

// At the smallest tolerance the coupling settles, the slow cells by an
// adiabatic bore included (the march's round-off once held their
// temperatures' changes above the bound), and agrees with a looser run.
TEST(ThermalMethod, SettlesAtTheSmallestTolerance) {
  const double smallest = InfoOf(Method::Thermal).tolerance->smallest;
  for (const LawCase& c : LawCases()) {
    SCOPED_TRACE(c.what);
    CaseInputs inputs(c.die, c.melt, 200.0);
    inputs.dieTemperature = c.dieTemperature;
    inputs.wireTemperature = c.wireTemperature;
    const CalculationResult tight = SolveWith(inputs, Method::Thermal, smallest);
    const CalculationResult loose = SolveWith(inputs, Method::Thermal, 1e-10);
    ASSERT_TRUE(tight.converged && loose.converged) << tight.failure;
    EXPECT_LT(Relative(tight.flowRate, loose.flowRate), 1e-9);
    EXPECT_LT(Relative(tight.wireTension, loose.wireTension), 1e-9);
    const double rise = std::max(1.0, tight.thermal->maxTemperature - tight.thermal->inletTemperature);
    EXPECT_LT(std::fabs(tight.thermal->outletMeanTemperature - loose.thermal->outletMeanTemperature), 1e-9 * rise);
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
