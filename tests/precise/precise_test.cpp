// The precise method against closed-form solutions, independent
// integrations, the classic method and itself.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "calculation/solve.h"
#include "calculation/station_table.h"
#include "continuum/cross_section.h"
#include "model/errors.h"
#include "precise/precise_method.h"
#include "tests/precise/closed_forms.h"

namespace veltrano {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

double Relative(double value, double expected) { return std::fabs(value - expected) / std::fabs(expected); }

CalculationResult Precise(const ParameterSet& params, double tolerance = 1e-10) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  options.tolerance = tolerance;
  CalculationResult result = Solve(params, view, options);
  AddStationTable(result, view, options);
  return result;
}

ParameterSet StraightDie() {
  ParameterSet p = DefaultParameters();
  p.DieRadius1 = p.DieRadius2 = p.DieRadius3 = 0.15;
  return p;
}

double Thickness(double R, double U, double Q) { return std::sqrt(R * R + Q / (kPi * U)) - R; }

TEST(PreciseMethod, NewtonianStraightDieIsCouettePoiseuilleFlow) {
  for (double pin : {1e5, 1e6, 1e7, -1e7}) {
    SCOPED_TRACE(pin);
    ParameterSet p = StraightDie();
    p.PowerIndex = 1;
    p.InletPressure = pin;
    const double L = p.DieLength1 + p.DieLength2;
    const testing::CouettePoiseuille exact(p.WireRadius, 0.15, p.WireSpeed, p.Eta0, -pin / L);
    const double Q = exact.FlowRate(p.WireRadius, 0.15);
    const CalculationResult r = Precise(p);
    EXPECT_LT(Relative(r.flowRate, Q), 1e-9);
    EXPECT_LT(Relative(r.coatingThickness, Thickness(p.WireRadius, p.WireSpeed, Q)), 1e-9);
    EXPECT_LT(Relative(r.wireTension, -2 * kPi * p.WireRadius * exact.WireStress(p.WireRadius) * L * 1e-4), 1e-9);
    // The stations: the linear pressure and the velocity profile.
    for (const Station& s : {r.stations.front(), r.stations[150], r.stations.back()}) {
      EXPECT_LT(Relative(s.dpdz, exact.G), 1e-9);
      EXPECT_NEAR(s.p, -exact.G * (L - s.z), 1e-9 * std::fabs(pin));
      for (int j = 0; j < 21; ++j) {
        const double radius = p.WireRadius + j * (0.15 - p.WireRadius) / 20;
        EXPECT_NEAR(s.u[j], exact.Velocity(radius), 1e-9 * p.WireSpeed);
      }
    }
  }
}

TEST(PreciseMethod, NewtonianTaperedDieMatchesIntegratedSections) {
  ParameterSet p = DefaultParameters();
  p.DieRadius3 = 0.1;
  p.PowerIndex = 1;
  const double R = p.WireRadius, U = p.WireSpeed, eta = p.Eta0;
  auto bore = [&](double z) {
    return z <= p.DieLength1 ? p.DieRadius1 + (p.DieRadius2 - p.DieRadius1) * z / p.DieLength1
                             : p.DieRadius2 + (p.DieRadius3 - p.DieRadius2) * (z - p.DieLength1) / p.DieLength2;
  };
  // Each section's flow rate is affine in G: Q = Q0 + k G, the drag flow
  // plus the pressure flow between walls at rest.
  auto drag = [&](double z) { return testing::CouettePoiseuille(R, bore(z), U, eta, 0).FlowRate(R, bore(z)); };
  auto slope = [&](double z) { return testing::CouettePoiseuille(R, bore(z), 0, eta, 1).FlowRate(R, bore(z)); };
  auto integrate = [&](auto f) {
    using Rule = boost::math::quadrature::gauss_kronrod<double, 61>;
    const double L1 = p.DieLength1, L = p.DieLength1 + p.DieLength2;
    return Rule::integrate(f, 0.0, L1, 10, 1e-13) + Rule::integrate(f, L1, L, 10, 1e-13);
  };
  // -int G dz = Pin with G = (Q - Q0) / k.
  const double Q = (integrate([&](double z) { return drag(z) / slope(z); }) - p.InletPressure) /
                   integrate([&](double z) { return 1 / slope(z); });
  const double tension = -2 * kPi * R * 1e-4 * integrate([&](double z) {
    return testing::CouettePoiseuille(R, bore(z), U, eta, (Q - drag(z)) / slope(z)).WireStress(R);
  });
  const CalculationResult r = Precise(p);
  EXPECT_LT(Relative(r.flowRate, Q), 1e-9);
  EXPECT_LT(Relative(r.coatingThickness, Thickness(R, U, Q)), 1e-9);
  EXPECT_LT(Relative(r.wireTension, tension), 1e-9);
}

// A straight die with no inlet pressure carries pure drag flow, G = 0 and
// tau = -C1 / r; above the critical stress everywhere, the power law
// integrates in closed form.
TEST(PreciseMethod, PowerLawDragFlowInClosedForm) {
  struct Case {
    double n, gammaCr;
  };
  for (const Case c : {Case{0.5, 0}, Case{0.5, 1}, Case{0.4, 0}, Case{0.7, 0.1}, Case{1.5, 0}}) {
    SCOPED_TRACE(c.n);
    ParameterSet p = StraightDie();
    p.PowerIndex = c.n;
    p.GammaCr = c.gammaCr;
    p.InletPressure = 0;
    const double R = p.WireRadius, Rd = 0.15, U = p.WireSpeed, L = p.DieLength1 + p.DieLength2;
    const double e = 1 / c.n;
    auto power = [e](double r, double k) { return std::pow(r, k - e + 1) / (k - e + 1); };  // int r^(k - e)
    // rate = -K r^-e with K = gamma0 (C1 / (eta0 gamma0))^e: int rate dr = -U.
    const double K = U / (power(Rd, 0) - power(R, 0));
    const double Q = kPi * K * (power(Rd, 2) - power(R, 2) - R * R * (power(Rd, 0) - power(R, 0)));
    const double C1 = p.Eta0 * p.Gamma0 * std::pow(K / p.Gamma0, c.n);
    const double criticalStress = p.Eta0 * p.Gamma0 * std::pow(p.GammaCr / p.Gamma0, c.n);
    ASSERT_GT(C1 / Rd, criticalStress);
    const CalculationResult r = Precise(p);
    EXPECT_LT(Relative(r.flowRate, Q), 1e-9);
    EXPECT_LT(Relative(r.coatingThickness, Thickness(R, U, Q)), 1e-9);
    EXPECT_LT(Relative(r.wireTension, 2 * kPi * C1 * L * 1e-4), 1e-9);
    EXPECT_LT(std::fabs(r.stations[200].dpdz) * Rd / (C1 / Rd), 1e-9);
  }
}

TEST(PreciseMethod, SectionSafeguardAgreesWithNewton) {
  const continuum::Gap gap{0.05, 0.2, 2000};
  for (double n : {0.3, 0.5, 1.0, 1.5}) {
    ParameterSet p = DefaultParameters();
    p.PowerIndex = n;
    const MeltLaw law(p);
    const continuum::SectionMelt melt(law, 1);
    for (double Q : {0.0, 30.0, 200.0}) {
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(Q));
      std::uint64_t evaluations = 0;
      const continuum::StressConstants start = continuum::NewtonianConstants(gap, Q, 5);
      const auto newton = continuum::SolveSection(melt, gap, Q, start, evaluations, Method::Precise, true);
      const auto bracketed = continuum::SolveSection(melt, gap, Q, start, evaluations, Method::Precise, false);
      EXPECT_TRUE(bracketed.bracketed);
      const double scale = std::fabs(newton.constants.constant) / gap.wireRadius / gap.boreRadius;
      EXPECT_NEAR(newton.constants.gradient, bracketed.constants.gradient, 1e-11 * scale);
      EXPECT_LT(Relative(newton.constants.constant, bracketed.constants.constant), 1e-11);
    }
  }
}

TEST(PreciseMethod, LooseAndTightTolerancesAgree) {
  for (double pin : {1e5, 1e6}) {
    ParameterSet p = DefaultParameters();
    p.InletPressure = pin;
    const CalculationResult loose = Precise(p, 1e-6);
    const CalculationResult tight = Precise(p, 1e-12);
    EXPECT_LT(Relative(loose.flowRate, tight.flowRate), 1e-6);
    EXPECT_LT(Relative(loose.coatingThickness, tight.coatingThickness), 1e-6);
    EXPECT_LT(Relative(loose.wireTension, tight.wireTension), 1e-6);
    EXPECT_LT(Relative(tight.inletPressure, pin), 1e-12);
  }
}

TEST(PreciseMethod, BadInputsNameTheirCause) {
  struct Case {
    double ParameterSet::*field;
    double value;
    const char* cause;
  };
  const Case cases[] = {
      {&ParameterSet::WireRadius, 0, "wire radius"},
      {&ParameterSet::WireRadius, 0.15, "die radius R2"},
      {&ParameterSet::DieRadius3, 0.04, "die radius R3"},
      {&ParameterSet::DieLength1, -1, "L1"},
      {&ParameterSet::DieLength2, -1, "L2"},
      {&ParameterSet::WireSpeed, 0, "wire speed"},
      {&ParameterSet::Eta0, -1, "standard viscosity"},
      {&ParameterSet::Gamma0, 0, "standard shear rate"},
      {&ParameterSet::GammaCr, -1, "critical shear rate"},
      {&ParameterSet::PowerIndex, 0, "power-law index"},
      {&ParameterSet::InletPressure, NAN, "not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    ParameterSet p = DefaultParameters();
    p.*c.field = c.value;
    try {
      Precise(p);
      ADD_FAILURE() << "no error";
    } catch (const CalculationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
    }
  }
  // No admissible flow rate is a result that did not converge, with the reason.
  ParameterSet tooLow = DefaultParameters();
  tooLow.InletPressure = -1e9;
  const CalculationResult none = Precise(tooLow);
  EXPECT_FALSE(none.converged);
  EXPECT_TRUE(none.failure.starts_with("No flow rate gives a coating")) << none.failure;

  ParameterSet noLength = DefaultParameters();
  noLength.DieLength1 = noLength.DieLength2 = 0;
  EXPECT_THROW(
      try { Precise(noLength); } catch (const CalculationError& e) {
        EXPECT_NE(std::string(e.what()).find("no length"), std::string::npos);
        throw;
      },
      CalculationError);
  EXPECT_THROW(Precise(DefaultParameters(), 0), CalculationError);
}

TEST(PreciseMethod, CancelledCalculationStops) {
  std::atomic<bool> cancel{true};
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  options.cancel = &cancel;
  EXPECT_THROW(Solve(DefaultParameters(), view, options), CalculationCancelled);
  // The station table sampled afterwards stops too, and leaves none.
  options.cancel = nullptr;
  CalculationResult result = Solve(DefaultParameters(), view, options);
  options.cancel = &cancel;
  EXPECT_THROW(AddStationTable(result, view, options), CalculationCancelled);
  EXPECT_TRUE(result.stations.empty());
}

// Both methods charge one work budget: a limit far below what the default
// die needs stops the precise method too, while the full budget lets it end.
TEST(PreciseMethod, ChargesTheCalculationsWorkBudget) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  const CalculationResult full = Solve(DefaultParameters(), view, options);
  ASSERT_GT(full.viscosityEvaluations, 10000u);
  // The station table counts against the solve's budget: a limit that the
  // solve keeps but its table does not stops the table.
  CalculationResult limited = full;
  options.evaluationLimit = full.viscosityEvaluations + 1000;
  EXPECT_THROW(AddStationTable(limited, view, options), SearchLimitReached);
  EXPECT_TRUE(limited.stations.empty());
  options.evaluationLimit = 1000;
  EXPECT_THROW(Solve(DefaultParameters(), view, options), SearchLimitReached);
  options.method = Method::Classic;
  EXPECT_THROW(Solve(DefaultParameters(), view, options), SearchLimitReached);
}

// The classic method's grid and searches err by a few percent; measured:
// flow +2.7 %, coating +2.0 %, tension +5.2 %.
TEST(PreciseMethod, DefaultDieNearTheClassicResult) {
  SilentView view;
  const CalculationResult classic = Solve(DefaultParameters(), view);
  ASSERT_TRUE(classic.converged);
  const CalculationResult precise = Precise(DefaultParameters());
  EXPECT_TRUE(precise.converged);
  EXPECT_EQ(precise.method, Method::Precise);
  EXPECT_LT(Relative(precise.flowRate, classic.flowRate), 0.03);
  EXPECT_LT(Relative(precise.coatingThickness, classic.coatingThickness), 0.03);
  EXPECT_LT(Relative(precise.wireTension, classic.wireTension), 0.06);
  ASSERT_EQ(precise.stations.size(), classic.stations.size());
  EXPECT_DOUBLE_EQ(precise.stations.back().z, classic.stations.back().z);
}

TEST(PreciseMethod, ConvergesWhereTheClassicMethodGivesUp) {
  ParameterSet p = DefaultParameters();
  p.InletPressure = 1e6;
  const CalculationResult r = Precise(p);
  EXPECT_TRUE(r.converged);
  EXPECT_LT(Relative(r.inletPressure, 1e6), 1e-12);
  EXPECT_GT(r.flowRate, 0);
}

// The field, sampled anywhere, carries the result's flow rate and agrees
// with the stations.
TEST(PreciseMethod, FieldIsConsistentWithTheResult) {
  const CalculationResult r = Precise(DefaultParameters());
  ASSERT_NE(r.field, nullptr);
  const FlowField& field = *r.field;
  EXPECT_LT(Relative(field.Pressure(0), r.inletPressure), 1e-12);
  EXPECT_NEAR(field.Pressure(field.DieLength()), 0, 1e-9 * r.inletPressure);
  for (int k : {1, 137, 299, 399}) {
    const Station& s = r.stations[k];
    SCOPED_TRACE(s.z);
    const double R = r.inputs.WireRadius;
    const double rd = field.BoreRadius(s.z);
    EXPECT_DOUBLE_EQ(rd, s.rd);
    EXPECT_NEAR(field.Pressure(s.z), s.p, 1e-9 * r.inletPressure);
    EXPECT_LT(Relative(field.PressureGradient(s.z), s.dpdz), 1e-9);
    const double h = 1e-4;
    const double slope = (field.Pressure(s.z + h) - field.Pressure(s.z - h)) / (2 * h);
    EXPECT_LT(Relative(slope, s.dpdz), 1e-6);
    for (int j = 0; j < 21; ++j) {
      const LocalFlow local = field.At(R + j * (rd - R) / 20, s.z);
      EXPECT_NEAR(local.u, s.u[j], 1e-9 * r.inputs.WireSpeed);
      EXPECT_LT(Relative(local.viscosity * local.shearRate, local.tau), 1e-12);
    }
    const double flow = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
        [&](double radius) { return 2 * kPi * radius * field.At(radius, s.z).u; }, R, rd, 15, 1e-13);
    EXPECT_LT(Relative(flow, r.flowRate), 1e-9);
  }
}

// Solve leaves the table out; AddStationTable samples it once from the
// field, which copies of the result share: tables sampled on two threads at
// once are the same bit for bit, and charge their evaluations.
TEST(PreciseMethod, StationTableIsSampledOnRequest) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  const CalculationResult solved = Solve(DefaultParameters(), view, options);
  ASSERT_TRUE(solved.converged);
  EXPECT_TRUE(solved.stations.empty());
  EXPECT_TRUE(StationTableMissing(solved));
  std::vector<CalculationResult> copies(2, solved);
  std::vector<std::thread> threads;
  threads.reserve(copies.size());
  for (CalculationResult& copy : copies) {
    threads.emplace_back([&copy] {
      SilentView silent;
      AddStationTable(copy, silent);
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(copies[0].stations.size(), 401u);
  ASSERT_EQ(copies[1].stations.size(), 401u);
  EXPECT_FALSE(StationTableMissing(copies[0]));
  EXPECT_GT(copies[0].viscosityEvaluations, 2 * solved.viscosityEvaluations);
  EXPECT_EQ(copies[1].viscosityEvaluations, copies[0].viscosityEvaluations);
  for (std::size_t k = 0; k < 401; ++k) {
    const Station &a = copies[0].stations[k], &b = copies[1].stations[k];
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.dpdz, b.dpdz);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.tauWire, b.tauWire);
    EXPECT_EQ(a.tauWall, b.tauWall);
  }
  // A second request leaves the table as it is.
  CalculationResult again = copies[0];
  AddStationTable(again, view);
  EXPECT_EQ(again.viscosityEvaluations, copies[0].viscosityEvaluations);
  EXPECT_EQ(again.stations.back().u, copies[0].stations.back().u);
}

TEST(PreciseMethod, CalculationsRunSideBySide) {
  std::vector<ParameterSet> inputs(4, DefaultParameters());
  inputs[1].InletPressure = 1e6;
  inputs[2].PowerIndex = 0.7;
  inputs[3].DieRadius3 = 0.1;
  std::vector<CalculationResult> alone;
  alone.reserve(inputs.size());
  for (const ParameterSet& p : inputs) alone.push_back(Precise(p));
  std::vector<CalculationResult> together(inputs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = Precise(inputs[i]); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(together[i].flowRate, alone[i].flowRate);
    EXPECT_EQ(together[i].wireTension, alone[i].wireTension);
    EXPECT_EQ(together[i].stations[77].u, alone[i].stations[77].u);
  }
}

}  // namespace
}  // namespace veltrano
