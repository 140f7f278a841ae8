// The precise method with every melt model: against closed forms (the
// power law's drag flow, the Newtonian limit of each model) and against the
// time-temperature superposition of its own parameters. (The smooth models
// against an independent integration: melt_independent_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calculation/solve.h"
#include "continuum/cross_section.h"
#include "model/melt_json.h"
#include "model/melt_law.h"
#include "model/temperature_shift.h"
#include "tests/precise/closed_forms.h"
#include "tests/precise/independent_die.h"
#include "tests/precise/test_melt.h"

namespace veltrano {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

using testing::Relative;

std::shared_ptr<const MeltDescription> Melt(ViscosityModel model, NamedValues parameters, TemperatureShift shift = {}) {
  return testing::TestMelt(model, std::move(parameters), std::move(shift));
}

CalculationResult Precise(const CaseInputs& inputs, double tolerance = 1e-10) {
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  options.tolerance = tolerance;
  return Solve(inputs, view, options);
}

ParameterSet StraightDie() {
  ParameterSet p = DefaultParameters();
  p.DieRadius1 = p.DieRadius2 = p.DieRadius3 = 0.15;
  return p;
}

// A straight die with no inlet pressure carries pure drag flow, G = 0 and
// tau = -C1 / r: the power law eta = K rate^(n - 1) gives rate = -(C1 / K)^(1
// / n) r^(-1 / n), integrated in closed form.
TEST(PreciseMelts, PowerLawModelDragFlowInClosedForm) {
  for (double n : {0.3286, 0.5, 0.8, 1.6}) {
    SCOPED_TRACE(n);
    const double K = 24205.5357 * std::pow(0.01, 1 - n);  // a resin's consistency, rescaled to a moderate stress
    ParameterSet p = StraightDie();
    p.InletPressure = 0;
    const double R = p.WireRadius, Rd = 0.15, U = p.WireSpeed, L = p.DieLength1 + p.DieLength2;
    const double e = 1 / n;
    auto power = [e](double r, double k) { return std::pow(r, k - e + 1) / (k - e + 1); };  // int r^(k - e)
    const double B = U / (power(Rd, 0) - power(R, 0));                                      // rate = -B r^-e
    const double Q = kPi * B * (power(Rd, 2) - power(R, 2) - R * R * (power(Rd, 0) - power(R, 0)));
    const double C1 = K * std::pow(B, n);
    const CalculationResult r = Precise(CaseInputs(p, Melt(ViscosityModel::PowerLaw, {{"K", K}, {"n", n}})));
    ASSERT_TRUE(r.converged);
    EXPECT_LT(Relative(r.flowRate, Q), 1e-9);
    EXPECT_LT(Relative(r.wireTension, 2 * kPi * C1 * L * 1e-4), 1e-9);
  }
}

// n = 1 makes each model Newtonian (Cross by a vanishing time constant):
// the straight die's Couette-Poiseuille flow.
TEST(PreciseMelts, NewtonianLimitOfEachModelIsCouettePoiseuilleFlow) {
  const double eta = 80;
  const std::shared_ptr<const MeltDescription> melts[] = {
      Melt(ViscosityModel::PowerLaw, {{"K", eta}, {"n", 1}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", eta}, {"eta_inf", 3}, {"lambda", 2}, {"n", 1}, {"a", 0.7}}),
      Melt(ViscosityModel::Cross, {{"eta0", eta}, {"n", 0.4}, {"lambda", 1e-40}}),
  };
  for (const auto& melt : melts) {
    SCOPED_TRACE(MeltDescriptionText(*melt));
    for (double pin : {1e5, -2e6}) {
      ParameterSet p = StraightDie();
      p.InletPressure = pin;
      const double L = p.DieLength1 + p.DieLength2;
      const testing::CouettePoiseuille exact(p.WireRadius, 0.15, p.WireSpeed, eta, -pin / L);
      const CalculationResult r = Precise(CaseInputs(p, melt));
      ASSERT_TRUE(r.converged);
      EXPECT_LT(Relative(r.flowRate, exact.FlowRate(p.WireRadius, 0.15)), 1e-9);
      EXPECT_LT(Relative(r.wireTension, -2 * kPi * p.WireRadius * exact.WireStress(p.WireRadius) * L * 1e-4), 1e-9);
    }
  }
}

// At a temperature T the law is eta = aT eta_ref(aT rate): for
// Carreau-Yasuda the reference law with eta0, eta_inf and lambda each times
// aT. Solving either way gives one die.
TEST(PreciseMelts, MeltTemperatureShiftsTheLawByItsFactor) {
  const TemperatureShift shift{ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 200}}};
  const auto melt = Melt(ViscosityModel::CarreauYasuda,
                         {{"eta0", 5000}, {"eta_inf", 2}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}, shift);
  for (double temperature : {170.0, 240.0}) {
    SCOPED_TRACE(temperature);
    const double aT = ShiftFactor(shift, temperature);
    const auto scaled = Melt(ViscosityModel::CarreauYasuda,
                             {{"eta0", 5000 * aT}, {"eta_inf", 2 * aT}, {"lambda", 0.5 * aT}, {"n", 0.35}, {"a", 0.8}});
    const CalculationResult atT = Precise(CaseInputs(DefaultParameters(), melt, temperature));
    const CalculationResult reference = Precise(CaseInputs(DefaultParameters(), scaled));
    ASSERT_TRUE(atT.converged && reference.converged);
    EXPECT_LT(Relative(atT.flowRate, reference.flowRate), 1e-9);
    EXPECT_LT(Relative(atT.wireTension, reference.wireTension), 1e-9);
    EXPECT_EQ(atT.meltTemperature, temperature);
  }
}

// The thermal method will give each radius its own shift factor: one
// factor given radius by radius integrates exactly as the uniform one.
TEST(PreciseMelts, SectionIntegralsTakeAShiftFactorPerRadius) {
  const MeltLaw law(*Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"n", 0.3}, {"tau_star", 3e4}}));
  const continuum::Gap gap{0.05, 0.2, 2000};
  const continuum::StressConstants constants{-2e5, 4e3};
  std::uint64_t evaluations = 0;
  const continuum::SectionMelt uniform(law, 0.6);
  const continuum::SectionMelt byRadius(law, 0.6, [](double) { return 0.6; });
  const continuum::SectionSums a = continuum::IntegrateSection(uniform, gap, constants, evaluations, Method::Precise);
  const continuum::SectionSums b = continuum::IntegrateSection(byRadius, gap, constants, evaluations, Method::Precise);
  EXPECT_EQ(a.rateIntegral, b.rateIntegral);
  EXPECT_EQ(a.dI2dC1, b.dI2dC1);
  // A warmer wall half: a smaller factor there, a larger integral.
  const continuum::SectionMelt warmerWall(law, 0.6, [](double r) { return r > 0.125 ? 0.3 : 0.6; });
  EXPECT_GT(
      std::fabs(continuum::IntegrateSection(warmerWall, gap, constants, evaluations, Method::Precise).rateIntegral),
      std::fabs(a.rateIntegral));
}

// A Carreau-Yasuda law with a whole a is analytic at zero stress, but its
// rate has complex singular points at stresses of order (eta0 - eta_inf) /
// lambda. In a section whose zero of the stress lies in the gap with wall
// stresses tens of times that, ten Gauss points across the piece beside the
// zero missed the conditions by up to 1e-6 (the precise method's flow rate
// in the thin die was 2.9e-7 off). The sections of that die, solved
// independently (tests/precise/independent_die.h, to 1e-11), must meet the
// precise method's sums.
TEST(PreciseMelts, SectionSumsBesideTheZeroStressOfAnAnalyticLaw) {
  ParameterSet thin = DefaultParameters();
  thin.DieRadius3 = 0.08;
  const double flowRate = 22.22;  // the thin die's at Pin = 1e6 Pa
  for (double a : {1.0, 2.0, 3.0}) {
    const MeltLaw law(
        *Melt(ViscosityModel::CarreauYasuda, {{"eta0", 3000}, {"eta_inf", 5}, {"lambda", 0.3}, {"n", 0.4}, {"a", a}}));
    const continuum::SectionMelt melt(law, 1);
    // Where the bore widens (zero stress mid-gap) and at the thin exit (near the wire).
    for (double z : {0.75, 2.0}) {
      SCOPED_TRACE("a = " + std::to_string(a) + ", z = " + std::to_string(z));
      testing::IndependentDie independent(thin, [&](double rate) { return law.StressAt(rate); });
      const testing::IndependentDie::Constants c = independent.Section(z, flowRate);
      const double R = thin.WireRadius, U = thin.WireSpeed;
      const double Rd = z <= thin.DieLength1
                            ? thin.DieRadius1 + (thin.DieRadius2 - thin.DieRadius1) * z / thin.DieLength1
                            : thin.DieRadius3;
      const double zero = std::sqrt(2 * c.constant / c.gradient);
      ASSERT_TRUE(zero > R && zero < Rd) << "the zero of the stress lies in the gap";
      ASSERT_GT(std::fabs(continuum::Stress({c.gradient, c.constant}, R)), 1e5) << "far past the transition";
      std::uint64_t evaluations = 0;
      const continuum::SectionSums sums =
          continuum::IntegrateSection(melt, {R, Rd, U}, {c.gradient, c.constant}, evaluations, Method::Precise);
      EXPECT_LT(std::fabs(sums.rateIntegral + U) / U, 1e-11);
      EXPECT_LT(std::fabs(-kPi * sums.rateMoment - flowRate) / (kPi * U * (Rd - R) * (Rd + R)), 1e-11);
    }
  }
}

// With the shift factor varying across the gap (ln aT linear between
// temperature nodes, as the thermal method gives it) the sums take fewer
// Gauss points on the short pieces between the nodes. They must still meet
// an independent integration: tanh-sinh on each piece between the nodes
// and the zero of the stress, the same integrand. Rows: the thin die's
// sections beside the zero stress of an analytic law (the hardest case of
// the test above), a Cross law and the truncated power law with its kink.
TEST(PreciseMelts, SectionSumsAcrossTemperatureNodesMeetAnIndependentIntegration) {
  struct Row {
    const char* what;
    std::shared_ptr<const MeltDescription> melt;
    double boreRadius;
    continuum::StressConstants constants;
  };
  const auto carreau =
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 3000}, {"eta_inf", 5}, {"lambda", 0.3}, {"n", 0.4}, {"a", 2}});
  const Row rows[] = {
      {"Carreau-Yasuda, zero stress mid-gap", carreau, 0.17, {-6.1e6, 6.6e4}},
      {"Carreau-Yasuda, drag by the wire", carreau, 0.08, {1.2e6, 1.5e4}},
      {"Cross", Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"n", 0.3}, {"tau_star", 3e4}}), 0.2, {-2e5, 4e3}},
      {"truncated power law",
       Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 3e4}, {"gamma0", 1}, {"gammacr", 20}, {"n", 0.35}}),
       0.2,
       {-2e6, 1.5e4}}};
  const double R = 0.05, U = 2000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MeltLaw law(*row.melt);
    const double Rd = row.boreRadius;
    // 16 cells graded toward both walls, ln aT rising by 0.8 toward the wire.
    auto nodes = std::make_shared<std::vector<double>>();
    std::vector<double> xi = {0};
    for (int j = 0; j < 16; ++j) {
      const double s0 = j / 16.0, s1 = (j + 1) / 16.0;
      auto face = [](double s) { return s - 0.8 * std::sin(2 * kPi * s) / (2 * kPi); };
      xi.push_back(0.5 * (face(s0) + face(s1)));
    }
    xi.push_back(1);
    for (std::size_t j = 1; j + 1 < xi.size(); ++j) nodes->push_back(R + xi[j] * (Rd - R));
    auto logShift = [&](double r) {
      const double x = std::clamp((r - R) / (Rd - R), 0.0, 1.0);
      std::size_t j = 1;
      while (j + 1 < xi.size() && xi[j] < x) ++j;
      const double t = (x - xi[j - 1]) / (xi[j] - xi[j - 1]);
      auto at = [](double y) { return -0.8 * (1 - y) * (1 - y) + 0.1 * std::sin(7 * y); };
      return at(xi[j - 1]) + t * (at(xi[j]) - at(xi[j - 1]));
    };
    const continuum::SectionMelt melt(
        law, 1, [&](double r) { return std::exp(logShift(r)); }, nodes);
    std::uint64_t evaluations = 0;
    const continuum::SectionSums sums =
        continuum::IntegrateSection(melt, {R, Rd, U}, row.constants, evaluations, Method::Precise);
    // The same ln aT given as its values at the nodes, as the thermal method gives it.
    auto radial = std::make_shared<continuum::RadialShift>();
    for (double x : xi) {
      radial->radius.push_back(R + x * (Rd - R));
      radial->logFactor.push_back(-0.8 * (1 - x) * (1 - x) + 0.1 * std::sin(7 * x));
    }
    radial->radius.back() = Rd;
    const continuum::SectionMelt byNodes(law, 1, radial);
    const continuum::SectionSums fromNodes =
        continuum::IntegrateSection(byNodes, {R, Rd, U}, row.constants, evaluations, Method::Precise);

    // The reference: split at the nodes, the zero of the stress and the kinks.
    std::vector<double> cuts = {R, Rd};
    cuts.insert(cuts.end(), nodes->begin(), nodes->end());
    const double g = row.constants.gradient, c = row.constants.constant;
    const double critical = law.KinkStress();
    for (double level : {0.0, critical, -critical}) {
      if (!std::isfinite(level)) continue;
      // 0.5 g r^2 - level r - c = 0
      const double disc = level * level + 2 * g * c;
      if (disc < 0) continue;
      for (double sign : {-1.0, 1.0}) {
        const double r = (level + sign * std::sqrt(disc)) / g;
        if (r > R && r < Rd) cuts.push_back(r);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    boost::math::quadrature::tanh_sinh<double> quadrature;
    double rateIntegral = 0, rateMoment = 0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      auto rate = [&](double r) { return law.At(continuum::Stress(row.constants, r)).rate / std::exp(logShift(r)); };
      rateIntegral += quadrature.integrate(rate, cuts[k], cuts[k + 1], 1e-14);
      rateMoment +=
          quadrature.integrate([&](double r) { return rate(r) * (r - R) * (r + R); }, cuts[k], cuts[k + 1], 1e-14);
    }
    EXPECT_LT(Relative(sums.rateIntegral, rateIntegral), 1e-12);
    EXPECT_LT(Relative(sums.rateMoment, rateMoment), 1e-12);
    EXPECT_LT(Relative(fromNodes.rateIntegral, rateIntegral), 1e-12);
    EXPECT_LT(Relative(fromNodes.rateMoment, rateMoment), 1e-12);
  }
}

// A section solved with its rings in one sum (the thermal method's energy
// problem) against the section solved on its own and each ring summed
// apart: from a guess a step from the answer (the rings carried along
// Newton's step) and from one far from it (solved, then summed).
TEST(PreciseMelts, SectionWithItsRingsMatchesTheRingsSummedApart) {
  const double R = 0.05, Rd = 0.17, U = 2000, flowRate = 0.25 * kPi * U * (Rd - R) * (Rd + R);
  const continuum::Gap gap{R, Rd, U};
  auto radial = std::make_shared<continuum::RadialShift>();
  std::vector<double> faces;
  for (int j = 0; j <= 8; ++j) {
    const double s = j / 8.0;
    faces.push_back(R + (s - 0.8 * std::sin(2 * kPi * s) / (2 * kPi)) * (Rd - R));
  }
  faces.back() = Rd;
  radial->radius.push_back(R);
  for (int j = 0; j < 8; ++j) radial->radius.push_back(0.5 * (faces[j] + faces[j + 1]));
  radial->radius.push_back(Rd);
  for (double r : radial->radius) radial->logFactor.push_back(-0.6 * (Rd - r) / (Rd - R));
  const std::shared_ptr<const MeltDescription> melts[] = {
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 3000}, {"eta_inf", 5}, {"lambda", 0.3}, {"n", 0.4}, {"a", 2}}),
      Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 3e4}, {"gamma0", 1}, {"gammacr", 20}, {"n", 0.35}})};
  for (const auto& description : melts) {
    const MeltLaw law(*description);
    const continuum::SectionMelt melt(law, 1, radial);
    std::uint64_t evaluations = 0;
    const continuum::SectionSolution exact = continuum::SolveSection(
        melt, gap, flowRate, continuum::NewtonianConstants(gap, flowRate, 1000), evaluations, Method::Thermal);
    for (double offset : {1e-9, 1e-2}) {
      SCOPED_TRACE(offset);
      const continuum::StressConstants guess{exact.constants.gradient * (1 + offset),
                                             exact.constants.constant * (1 - offset)};
      const continuum::RingedSection section = continuum::SolveSectionWithRings(
          melt, gap, flowRate, guess, faces, evaluations, Method::Thermal, continuum::kRepeatedSectionSettle);
      EXPECT_LT(Relative(section.solution.constants.gradient, exact.constants.gradient), 1e-12);
      EXPECT_LT(Relative(section.solution.constants.constant, exact.constants.constant), 1e-12);
      ASSERT_EQ(section.rings.size(), faces.size() - 1);
      double rate = 0, power = 0;
      std::vector<continuum::RingSums> apart;
      for (std::size_t i = 0; i + 1 < faces.size(); ++i) {
        apart.push_back(
            continuum::IntegrateRing(melt, exact.constants, faces[i], faces[i + 1], evaluations, Method::Thermal));
        rate += std::fabs(apart.back().rate);
        power += std::fabs(apart.back().power);
      }
      for (std::size_t i = 0; i < apart.size(); ++i) {
        EXPECT_LT(std::fabs(section.rings[i].rate - apart[i].rate), 1e-12 * rate) << i;
        EXPECT_LT(std::fabs(section.rings[i].rateMoment - apart[i].rateMoment), 1e-12 * Rd * Rd * rate) << i;
        EXPECT_LT(std::fabs(section.rings[i].power - apart[i].power), 1e-12 * power) << i;
      }
    }
  }
}

}  // namespace
}  // namespace veltrano
