// The energy march alone, against a manufactured solution (its observed
// order of convergence, with and without backflow), the closed form of
// fully developed annular flow (drag, pressure, both, and with backflow)
// with viscous heating, the Bessel series of the thermal entry of plug flow
// (Graetz), a uniform field that must stay uniform, and the exact discrete
// heat balance.
#include "thermal/energy_march.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/errors.h"
#include "tests/thermal/annular_graetz.h"
#include "tests/thermal/annular_heating.h"

namespace veltrano::thermal {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

// The integrands are smooth and the intervals a cell or a slab wide, so a
// fixed 20-point rule is exact to round-off; an adaptive rule asked for a
// relative 1e-14 on integrals near zero would split to its depth limit.
double Integrate(const std::function<double(double)>& f, double a, double b) {
  return boost::math::quadrature::gauss<double, 20>::integrate(f, a, b);
}

std::vector<double> UniformStations(double length, int slabs) {
  std::vector<double> z(static_cast<std::size_t>(slabs) + 1);
  for (int k = 0; k <= slabs; ++k) z[k] = length * k / slabs;
  return z;
}

// A flow through a taper given by its flux function: the volume flux
// between the wire and the line xi at z is Q phi(xi, z), phi(0, z) = 0 and
// phi(1, z) = 1, and a temperature field given outright. The source that
// makes the field exact is each cell's and slab's balance of the exact
// fluxes.
struct Manufactured {
  double R = 0.1, Q = 0.01, C = 2.0, K = 0.0025, length = 1.0;
  double swirl = 0.2;  // the size of c(z) = 4 swirl z (1 - z); backflow by the wall above 1 / pi
  double rise = 10.0;
  double stationGrading = 0;  // 0: uniform slabs

  double Bore(double z) const { return 0.3 - 0.1 * z; }
  double Shape(double z) const { return 4 * swirl * z * (1 - z); }
  double ShapeSlope(double z) const { return 4 * swirl * (1 - 2 * z); }
  double Phi(double xi, double z) const { return xi + Shape(z) * xi * std::sin(kPi * xi); }
  double PhiXi(double xi, double z) const {
    return 1 + Shape(z) * (std::sin(kPi * xi) + kPi * xi * std::cos(kPi * xi));
  }
  double PhiZ(double xi, double z) const { return ShapeSlope(z) * xi * std::sin(kPi * xi); }
  // 200 degC at the inlet, the wire and the wall.
  double T(double xi, double z) const { return 200 + rise * z * (1 + z) * std::sin(kPi * xi) * (1 + 0.5 * xi); }
  double TXi(double xi, double z) const {
    return rise * z * (1 + z) * (kPi * std::cos(kPi * xi) * (1 + 0.5 * xi) + 0.5 * std::sin(kPi * xi));
  }

  EnergyProblem Problem(int cells, int slabs) const {
    EnergyProblem p;
    p.wireRadius = R;
    p.faces = GradedFaces(cells, 0.8);
    p.z = UniformStations(length, slabs);
    if (stationGrading > 0) {
      // Stations crowded toward both ends, as an adaptive march might place them.
      p.z = GradedFaces(slabs, stationGrading);
      for (double& z : p.z) z *= length;
    }
    p.heatCapacity = C;
    p.conductivity = K;
    p.inletTemperature = 200;
    p.wire = p.wall = {false, 200};
    for (double z : p.z) {
      p.boreRadius.push_back(Bore(z));
      for (int i = 0; i < cells; ++i) p.flux.push_back(Q * (Phi(p.faces[i + 1], z) - Phi(p.faces[i], z)));
    }
    for (int k = 0; k < slabs; ++k) {
      const double z0 = p.z[k], z1 = p.z[k + 1];
      for (int i = 0; i < cells; ++i) {
        const double a = p.faces[i], b = p.faces[i + 1];
        auto carried = [&](double z) { return Integrate([&](double xi) { return T(xi, z) * PhiXi(xi, z); }, a, b); };
        auto radial = [&](double xi) {
          return Integrate([&](double z) { return -Q * PhiZ(xi, z) * T(xi, z); }, z0, z1);
        };
        auto conducted = [&](double xi) {
          return Integrate(
              [&](double z) {
                const double h = Bore(z) - R;
                return 2 * kPi * K * (R + xi * h) * TXi(xi, z) / h;
              },
              z0, z1);
        };
        double source = C * Q * (carried(z1) - carried(z0)) + C * (radial(b) - radial(a));
        source -= conducted(b) - conducted(a);
        p.dissipation.push_back(source);
      }
    }
    return p;
  }
};

struct Errors {
  double field = 0;   // largest error at a slab centre
  double outlet = 0;  // of the flow-weighted temperature at the exit
};

Errors ManufacturedErrors(const Manufactured& mms, int cells, int slabs) {
  const EnergyProblem p = mms.Problem(cells, slabs);
  const EnergySolution s = MarchEnergy(p);
  Errors e;
  for (int k = 0; k < slabs; ++k) {
    const double z = 0.5 * (p.z[k] + p.z[k + 1]);
    for (int i = 0; i < cells; ++i) {
      const double xi = 0.5 * (p.faces[i] + p.faces[i + 1]);
      e.field = std::max(e.field, std::fabs(s.Centre(k, i) - mms.T(xi, z)));
    }
  }
  const double exact = Integrate([&](double xi) { return mms.T(xi, mms.length) * mms.PhiXi(xi, mms.length); }, 0, 1);
  e.outlet = std::fabs(s.outflow / (mms.C * mms.Q) - exact);
  return e;
}

// Heat out minus heat in against the sources, relative to the largest term.
double BalanceResidual(const EnergyProblem& p, const EnergySolution& s) {
  double dissipated = 0, size = std::fabs(s.inflow) + std::fabs(s.outflow);
  for (double d : p.dissipation) {
    dissipated += d;
    size += std::fabs(d);
  }
  double lost = 0;
  for (std::size_t k = 0; k < s.wireHeat.size(); ++k) {
    lost += s.wireHeat[k] + s.wallHeat[k];
    size += std::fabs(s.wireHeat[k]) + std::fabs(s.wallHeat[k]);
  }
  return std::fabs(s.outflow - s.inflow - (dissipated - lost)) / size;
}

TEST(EnergyMarch, ManufacturedFieldConvergesAtSecondOrder) {
  struct Row {
    const char* name;
    double swirl;
    bool backflow;
    double stationGrading;
  };
  const Row rows[] = {{"forward", 0.2, false, 0},
                      {"backflow", 0.5, true, 0},
                      {"forward_graded_stations", 0.2, false, 0.7},
                      {"backflow_graded_stations", 0.5, true, 0.7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Manufactured mms;
    mms.swirl = row.swirl;
    mms.stationGrading = row.stationGrading;
    std::vector<Errors> errors;
    for (int n : {10, 20, 40, 80}) errors.push_back(ManufacturedErrors(mms, n, n));
    for (std::size_t j = 1; j < errors.size(); ++j) {
      const double fieldOrder = std::log2(errors[j - 1].field / errors[j].field);
      const double outletOrder = std::log2(errors[j - 1].outlet / errors[j].outlet);
      RecordProperty(std::string(row.name) + "_order_" + std::to_string(j),
                     std::to_string(fieldOrder) + " " + std::to_string(outletOrder));
      EXPECT_GT(fieldOrder, 1.8) << j;
      EXPECT_GT(outletOrder, 1.7) << j;
    }
    EXPECT_LT(errors.back().field, 2e-3 * mms.rise);
    const EnergySolution s = MarchEnergy(mms.Problem(20, 20));
    EXPECT_EQ(s.backflow.present, row.backflow);
    EXPECT_EQ(s.sweeps > 1, row.backflow);
  }
}

// Where the march reports backflow: the stations and cells with a negative
// flux, from the flux function's own sign.
TEST(EnergyMarch, ReportsWhereTheMeltFlowsBackwards) {
  Manufactured mms;
  mms.swirl = 0.5;
  const EnergyProblem p = mms.Problem(40, 50);
  const EnergySolution s = MarchEnergy(p);
  ASSERT_TRUE(s.backflow.present);
  // c(z) = 2 z (1 - z) > 1 / pi between these two.
  const double lo = 0.5 - std::sqrt(0.25 - 0.5 / kPi), hi = 0.5 + std::sqrt(0.25 - 0.5 / kPi);
  EXPECT_NEAR(s.backflow.zStart, lo, 0.02 + 1e-9);
  EXPECT_NEAR(s.backflow.zEnd, hi, 0.02 + 1e-9);
  EXPECT_EQ(s.backflow.xiEnd, 1.0);
  EXPECT_GT(s.backflow.xiStart, 0.7);
  EXPECT_GT(s.sweeps, 5);

  // Started from its own answer (as a coupling iteration starts from the
  // one before), the march settles in one forward and backward pair.
  const EnergySolution again = MarchEnergy(p, &s);
  EXPECT_LE(again.sweeps, 3);
  for (std::size_t j = 0; j < s.centre.size(); ++j) EXPECT_NEAR(again.centre[j], s.centre[j], 1e-10);

  // Stopped early, the sweeps leave the field and the balance within the
  // settling asked for.
  EnergyProblem loose = p;
  loose.settle = 1e-3;
  const EnergySolution early = MarchEnergy(loose);
  EXPECT_LT(early.sweeps, s.sweeps);
  double fieldChange = 0;
  for (std::size_t j = 0; j < s.centre.size(); ++j) {
    fieldChange = std::max(fieldChange, std::fabs(early.centre[j] - s.centre[j]));
  }
  EXPECT_LT(fieldChange, 1e-2);
  EXPECT_LT(std::fabs(early.outflow - s.outflow), p.heatCapacity * mms.Q * 1e-2);
}

// A malformed problem is an error naming what is wrong, never a field
// computed from it.
TEST(EnergyMarch, RefusesMalformedProblems) {
  struct Row {
    const char* name;
    void (*spoil)(EnergyProblem&);
    const char* message;
  };
  const Row rows[] = {
      {"faces out of order", [](EnergyProblem& p) { std::swap(p.faces[2], p.faces[3]); }, "cell faces out of order"},
      {"faces short of the wall", [](EnergyProblem& p) { p.faces.back() = 0.9; }, "no cells from the wire"},
      {"one station", [](EnergyProblem& p) { p.z.resize(1); }, "fewer than two stations"},
      {"a missing flux", [](EnergyProblem& p) { p.flux.pop_back(); }, "a flux for each cell"},
      {"a missing source", [](EnergyProblem& p) { p.dissipation.pop_back(); }, "a dissipated power for each"},
      {"no conductivity", [](EnergyProblem& p) { p.conductivity = 0; }, "heat capacity and conductivity"},
      {"a bore inside the wire", [](EnergyProblem& p) { p.boreRadius[3] = 0.05; }, "a bore no wider than the wire"},
      {"flow rates that differ", [](EnergyProblem& p) { p.flux[5 * 8 + 2] *= 1.001; }, "another flow rate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EnergyProblem p = Manufactured().Problem(8, 10);
    row.spoil(p);
    try {
      MarchEnergy(p);
      ADD_FAILURE() << "no error";
    } catch (const CalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

TEST(EnergyMarch, UniformTemperatureStaysUniform) {
  for (double swirl : {0.2, 0.5}) {
    SCOPED_TRACE(swirl);
    Manufactured mms;
    mms.swirl = swirl;
    EnergyProblem p = mms.Problem(16, 24);
    std::fill(p.dissipation.begin(), p.dissipation.end(), 0.0);
    p.inletTemperature = 180;
    p.wire = {true, 0};
    p.wall = {true, 0};
    const EnergySolution s = MarchEnergy(p);
    for (double v : s.centre) EXPECT_NEAR(v, 180, 1e-11);
    for (double v : s.station) EXPECT_NEAR(v, 180, 1e-11);
  }
}

// Without a source, no temperature may leave the range of the inlet's and
// the walls' (the maximum principle), however strongly the flow crosses
// the cell faces: at Q = 10 here, face values interpolated linearly
// between the cells overshot the inlet's 240 degC by 1.3 K.
TEST(EnergyMarch, StaysWithinTheInletAndWallTemperatures) {
  for (double swirl : {0.2, 0.5}) {
    for (double Q : {1.0, 10.0, 100.0}) {
      SCOPED_TRACE(std::to_string(swirl) + " " + std::to_string(Q));
      Manufactured mms;
      mms.swirl = swirl;
      mms.Q = Q;
      EnergyProblem p = mms.Problem(10, 100);
      std::fill(p.dissipation.begin(), p.dissipation.end(), 0.0);
      p.inletTemperature = 240;
      const EnergySolution s = MarchEnergy(p);
      const auto [low, high] = std::minmax_element(s.centre.begin(), s.centre.end());
      EXPECT_GE(*low, 200.0);
      EXPECT_LE(*high, 240.0 + 1e-9);
    }
  }
}

TEST(EnergyMarch, HeatBalanceHoldsExactly) {
  struct Row {
    double swirl;
    WallCondition wire, wall;
  };
  for (const Row& row : {Row{0.2, {false, 150}, {false, 230}}, Row{0.5, {true, 0}, {false, 260}},
                         Row{0.5, {false, 300}, {true, 0}}, Row{0.2, {true, 0}, {true, 0}}}) {
    SCOPED_TRACE(row.swirl);
    Manufactured mms;
    mms.swirl = row.swirl;
    EnergyProblem p = mms.Problem(24, 30);
    p.wire = row.wire;
    p.wall = row.wall;
    const EnergySolution s = MarchEnergy(p);
    EXPECT_LT(BalanceResidual(p, s), 1e-13);
  }
}

// A long straight annulus with a Newtonian melt and both walls at one
// temperature: far enough downstream, the fully developed profile of the
// closed form, whatever the inlet temperature; in drag flow, pressure flow,
// both together, and against an adverse gradient that turns the melt back
// by the bore. Second order in the cells, the balance to round-off.
TEST(EnergyMarch, LongAnnulusReachesTheClosedForm) {
  struct Row {
    const char* name;
    double U, G;  // cm/s, Pa/cm
    bool backflow;
  };
  const Row rows[] = {{"drag", 5.0, 0, false},
                      {"pressure", 0, -3e8, false},
                      {"drag and pressure", 5.0, -1e8, false},
                      {"drag against an adverse gradient", 5.0, 2e8, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // R, Rd (cm), U, G, eta (Pa.s), k (W/(cm.K)), walls (degC)
    const AnnularHeating exact{0.1, 0.2, row.U, row.G, 1e5, 0.01, 200.0};
    const double C = 2.0, length = 40.0, h = exact.Rd - exact.R;
    double rise = 0;  // the largest of the closed form, for a scale
    for (int j = 0; j <= 1000; ++j) rise = std::max(rise, exact.Temperature(exact.R + h * j / 1000) - exact.wall);
    std::vector<double> errors;
    for (int cells : {10, 20, 40}) {
      EnergyProblem p;
      p.wireRadius = exact.R;
      p.faces = GradedFaces(cells, 0.8);
      p.z = UniformStations(length, 400);
      p.boreRadius.assign(p.z.size(), exact.Rd);
      p.heatCapacity = C;
      p.conductivity = exact.k;
      p.inletTemperature = 190;
      p.wire = p.wall = {false, exact.wall};
      for (std::size_t n = 0; n < p.z.size(); ++n) {
        for (int i = 0; i < cells; ++i) {
          p.flux.push_back(exact.CellFlux(exact.R + p.faces[i] * h, exact.R + p.faces[i + 1] * h));
        }
      }
      for (std::size_t k = 0; k + 1 < p.z.size(); ++k) {
        for (int i = 0; i < cells; ++i) {
          p.dissipation.push_back((p.z[k + 1] - p.z[k]) *
                                  exact.CellDissipation(exact.R + p.faces[i] * h, exact.R + p.faces[i + 1] * h));
        }
      }
      const EnergySolution s = MarchEnergy(p);
      EXPECT_EQ(s.backflow.present, row.backflow);
      double error = 0;
      for (int i = 0; i < cells; ++i) {
        const double r = exact.R + 0.5 * (p.faces[i] + p.faces[i + 1]) * h;
        error = std::max(error, std::fabs(s.Station(400, i) - exact.Temperature(r)));
      }
      errors.push_back(error / rise);
      EXPECT_LT(BalanceResidual(p, s), 1e-13);
    }
    for (std::size_t j = 1; j < errors.size(); ++j) {
      RecordProperty(std::string(row.name) + " order " + std::to_string(j),
                     std::to_string(std::log2(errors[j - 1] / errors[j])));
      EXPECT_GT(std::log2(errors[j - 1] / errors[j]), 1.8);
    }
    EXPECT_LT(errors.back(), 5e-3);
  }
}

// The thermal entry of plug flow through an annulus without dissipation,
// the walls held below the inlet temperature: the flow-weighted mean and
// the profile along the entry against the Bessel series of the Graetz
// problem, refined in both directions together. The walls' jump at the
// inlet is the field's one rough spot; downstream of it the march stays
// second order.
TEST(EnergyMarch, PlugFlowEntryFollowsTheGraetzSeries) {
  const double R = 0.1, Rd = 0.2, U = 1.0, C = 2.0, K = 0.01, T0 = 240, Tw = 200, length = 0.4;
  const AnnularGraetz series(R, Rd, U, K / C, 40);
  ASSERT_EQ(series.Terms(), 40);
  EXPECT_NEAR(series.MeanTheta(0), 1.0, 2e-2);    // the series at the inlet, where it converges slowest
  const double checks[] = {0.05, 0.1, 0.2, 0.4};  // cm, stations on every grid
  std::vector<double> meanErrors, fieldErrors;
  for (int refine : {1, 2, 4}) {
    const int cells = 10 * refine, slabs = 40 * refine;
    EnergyProblem p;
    p.wireRadius = R;
    p.faces = GradedFaces(cells, 0.5);
    p.z = UniformStations(length, slabs);
    p.boreRadius.assign(p.z.size(), Rd);
    p.heatCapacity = C;
    p.conductivity = K;
    p.inletTemperature = T0;
    p.wire = p.wall = {false, Tw};
    double Q = 0;
    for (std::size_t n = 0; n < p.z.size(); ++n) {
      for (int i = 0; i < cells; ++i) {
        const double a = R + p.faces[i] * (Rd - R), b = R + p.faces[i + 1] * (Rd - R);
        p.flux.push_back(kPi * U * (b * b - a * a));
        if (n == 0) Q += p.flux.back();
      }
    }
    p.dissipation.assign(static_cast<std::size_t>(slabs) * cells, 0.0);
    const EnergySolution s = MarchEnergy(p);
    double meanError = 0, fieldError = 0;
    for (double z : checks) {
      const int station = static_cast<int>(std::lround(z / length * slabs));
      double mean = 0;
      for (int i = 0; i < cells; ++i) {
        const double T = s.Station(station, i);
        mean += p.flux[static_cast<std::size_t>(station) * cells + i] * T / Q;
        const double r = R + 0.5 * (p.faces[i] + p.faces[i + 1]) * (Rd - R);
        fieldError = std::max(fieldError, std::fabs(T - (Tw + (T0 - Tw) * series.Theta(r, z))));
      }
      meanError = std::max(meanError, std::fabs(mean - (Tw + (T0 - Tw) * series.MeanTheta(z))));
    }
    meanErrors.push_back(meanError / (T0 - Tw));
    fieldErrors.push_back(fieldError / (T0 - Tw));
    EXPECT_LT(BalanceResidual(p, s), 1e-13);
  }
  for (std::size_t j = 1; j < meanErrors.size(); ++j) {
    const double meanOrder = std::log2(meanErrors[j - 1] / meanErrors[j]);
    const double fieldOrder = std::log2(fieldErrors[j - 1] / fieldErrors[j]);
    RecordProperty("graetz order " + std::to_string(j), std::to_string(meanOrder) + " " + std::to_string(fieldOrder));
    EXPECT_GT(meanOrder, 1.8) << j;
    EXPECT_GT(fieldOrder, 1.8) << j;
  }
  EXPECT_LT(meanErrors.back(), 1e-3);
}

}  // namespace
}  // namespace veltrano::thermal
