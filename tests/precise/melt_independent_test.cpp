// The precise method with the smooth models (Carreau-Yasuda, Cross), which
// have no closed form, against an independent integration of the same
// model (tests/precise/independent_die.h): seconds each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculation/solve.h"
#include "model/melt_law.h"
#include "tests/precise/independent_die.h"
#include "tests/precise/test_melt.h"

namespace veltrano {
namespace {

using testing::Relative;

std::shared_ptr<const MeltDescription> Melt(ViscosityModel model, NamedValues parameters, TemperatureShift shift = {}) {
  return testing::TestMelt(model, std::move(parameters), std::move(shift));
}

struct SmoothCase {
  const char* what;
  std::shared_ptr<const MeltDescription> melt;
  std::optional<double> temperature;
};

std::vector<SmoothCase> SmoothMelts() {
  const TemperatureShift wlf{ShiftKind::Wlf, {{"C1", 8.86}, {"C2", 101.6}, {"reference_temperature", 190}}};
  return {
      {"Carreau-Yasuda a = 0.8",
       Melt(ViscosityModel::CarreauYasuda, {{"eta0", 5000}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}),
       {}},
      {"Carreau a = 2 with eta_inf, at 200 degC by WLF",
       Melt(ViscosityModel::CarreauYasuda, {{"eta0", 3000}, {"eta_inf", 5}, {"lambda", 0.3}, {"n", 0.4}, {"a", 2}},
            wlf),
       200.0},
      {"Cross by tau_star", Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"n", 0.3}, {"tau_star", 3e4}}), {}},
  };
}

// The relative differences, for the report of what was measured.
struct Agreement {
  double flow = 0, tension = 0;
};

Agreement Compare(const ParameterSet& p, const SmoothCase& c) {
  const CaseInputs inputs(p, c.melt, c.temperature);
  SilentView view;
  SolveOptions options;
  options.method = Method::Precise;
  const CalculationResult r = Solve(inputs, view, options);
  EXPECT_TRUE(r.converged);
  const MeltLaw law(*c.melt);
  const double aT = CaseShiftFactor(inputs);
  testing::IndependentDie independent(p, [&](double rate) { return law.StressAt(aT * rate); });
  const testing::IndependentDie::Solution s = independent.Solve();
  return {Relative(r.flowRate, s.flowRate), Relative(r.wireTension, s.wireTension)};
}

// A straight die at several inlet pressures: one section, so this checks
// the sections' radial integrals and their solution.
TEST(PreciseMeltsIndependently, StraightDie) {
  for (const SmoothCase& c : SmoothMelts()) {
    for (double pin : {0.0, 3e5, -1e5}) {
      SCOPED_TRACE(std::string(c.what) + ", Pin = " + std::to_string(pin));
      ParameterSet p = DefaultParameters();
      p.DieRadius1 = p.DieRadius2 = p.DieRadius3 = 0.15;
      p.InletPressure = pin;
      const Agreement a = Compare(p, c);
      // The precise method's default tolerance is 1e-10; the independent
      // integration's about 1e-11.
      EXPECT_LT(a.flow, 1e-9);
      EXPECT_LT(a.tension, 1e-9);
      std::printf("%s, straight, Pin = %g: flow %.2e, tension %.2e\n", c.what, pin, a.flow, a.tension);
    }
  }
}

// The default die (two tapers) and one that narrows to a thin exit at a
// high pressure: the axial integrals too.
TEST(PreciseMeltsIndependently, TaperedDies) {
  for (const SmoothCase& c : SmoothMelts()) {
    ParameterSet thin = DefaultParameters();
    thin.DieRadius3 = 0.08;
    thin.InletPressure = 1e6;
    for (const ParameterSet& p : {DefaultParameters(), thin}) {
      SCOPED_TRACE(std::string(c.what) + ", R3 = " + std::to_string(p.DieRadius3));
      const Agreement a = Compare(p, c);
      // The Carreau melt (a = 2) in the thin die, at stresses far past its
      // transition, needs the precise method's sections graded toward the
      // zero of the stress, where the law's complex singular points come
      // close: with ten Gauss points across that piece the flow rate was
      // 2.9e-7 off; graded, it agrees to 5e-13, the tension to 2e-13.
      EXPECT_LT(a.flow, 1e-9);
      EXPECT_LT(a.tension, 1e-9);
      std::printf("%s, R3 = %g: flow %.2e, tension %.2e\n", c.what, p.DieRadius3, a.flow, a.tension);
    }
  }
}

}  // namespace
}  // namespace veltrano
