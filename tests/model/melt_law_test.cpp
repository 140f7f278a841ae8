// Every viscosity model against its formula, its Newtonian limit, and its
// inverse against itself forward over the whole range of stresses.
#include "model/melt_law.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "model/melt_json.h"

namespace veltrano {
namespace {

MeltDescription Melt(ViscosityModel model, NamedValues parameters) {
  MeltDescription melt;
  melt.name = "test melt";
  melt.model = model;
  melt.parameters = std::move(parameters);
  EXPECT_FALSE(MeltDescriptionProblem(melt)) << MeltDescriptionProblem(melt)->message;
  return melt;
}

// The models' formulas, written out in long double.
long double FormulaViscosity(const MeltDescription& melt, long double rate) {
  const auto p = [&](const char* name) -> long double {
    return melt.parameters.contains(name) ? melt.parameters.at(name) : 0.0L;
  };
  switch (melt.model) {
    case ViscosityModel::TruncatedPowerLaw:
      return p("eta0") * std::pow(std::max(rate, p("gammacr")) / p("gamma0"), p("n") - 1);
    case ViscosityModel::PowerLaw:
      return p("K") * std::pow(rate, p("n") - 1);
    case ViscosityModel::CarreauYasuda:
      return p("eta_inf") +
             (p("eta0") - p("eta_inf")) * std::pow(1 + std::pow(p("lambda") * rate, p("a")), (p("n") - 1) / p("a"));
    case ViscosityModel::Cross: {
      const long double lambda = melt.parameters.contains("lambda") ? p("lambda") : p("eta0") / p("tau_star");
      return p("eta_inf") + (p("eta0") - p("eta_inf")) / (1 + std::pow(lambda * rate, 1 - p("n")));
    }
  }
  return 0;
}

// A set of melts over the models and their parameter ranges.
std::vector<MeltDescription> SampleMelts() {
  return {
      Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 100}, {"gamma0", 10}, {"gammacr", 10}, {"n", 0.5}}),
      Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 150}, {"gamma0", 5}, {"gammacr", 20}, {"n", 0.3}}),
      Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 150}, {"gamma0", 5}, {"gammacr", 0}, {"n", 1.4}}),
      Melt(ViscosityModel::PowerLaw, {{"K", 24205.5357}, {"n", 0.3286}}),
      Melt(ViscosityModel::PowerLaw, {{"K", 3}, {"n", 1.7}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"lambda", 0.1}, {"n", 0.5}, {"a", 2}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 1000}, {"eta_inf", 1}, {"lambda", 1}, {"n", 0.2}, {"a", 0.5}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"eta_inf", 10}, {"lambda", 0.1}, {"n", 0.7}, {"a", 5}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"lambda", 0.1}, {"n", 1.5}, {"a", 0.7}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 300}, {"lambda", 0.01}, {"n", 0.05}, {"a", 1}}),
      // Cells too narrow in stress for the inverse's buckets: found by bisection.
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 1e6}, {"lambda", 1e-3}, {"n", 0.01}, {"a", 1}}),
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 300}, {"eta_inf", 3}, {"lambda", 0.01}, {"n", 0.9}, {"a", 0.2}}),
      Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"n", 0.3}, {"tau_star", 3e4}}),
      Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"eta_inf", 20}, {"n", 0.6}, {"lambda", 0.2}}),
  };
}

std::string Describe(const MeltDescription& melt) { return MeltDescriptionText(melt); }

TEST(MeltLawTest, EachModelFollowsItsFormula) {
  for (const MeltDescription& melt : SampleMelts()) {
    SCOPED_TRACE(Describe(melt));
    const MeltLaw law(melt);
    for (double rate : {1e-3, 0.7, 9.0, 10.0, 11.0, 350.0, 2e4, 7e6}) {
      const long double expected = FormulaViscosity(melt, rate);
      EXPECT_NEAR(law.ViscosityAtRate(rate), expected, 4e-15 * expected) << rate;
      EXPECT_NEAR(law.StressAt(rate), expected * rate, 4e-15 * expected * rate) << rate;
    }
  }
}

// n = 1 (and for Carreau-Yasuda and Cross a vanishing time constant) is
// the Newtonian law of viscosity eta0 (K), forward and inverted.
TEST(MeltLawTest, NewtonianLimitOfEachModel) {
  struct Case {
    MeltDescription melt;
    double viscosity;
    double tolerance;
  };
  const Case cases[] = {
      {Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 80}, {"gamma0", 10}, {"gammacr", 3}, {"n", 1}}), 80, 0},
      {Melt(ViscosityModel::PowerLaw, {{"K", 80}, {"n", 1}}), 80, 0},
      {Melt(ViscosityModel::CarreauYasuda, {{"eta0", 80}, {"eta_inf", 5}, {"lambda", 3}, {"n", 1}, {"a", 0.6}}), 80, 0},
      {Melt(ViscosityModel::CarreauYasuda, {{"eta0", 80}, {"lambda", 1e-14}, {"n", 0.4}, {"a", 2}}), 80, 1e-12},
      {Melt(ViscosityModel::Cross, {{"eta0", 80}, {"n", 0.4}, {"lambda", 1e-40}}), 80, 1e-12},
      {Melt(ViscosityModel::Cross, {{"eta0", 80}, {"n", 0.4}, {"tau_star", 1e40}}), 80, 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.melt));
    const MeltLaw law(c.melt);
    for (double rate : {1e-4, 1.0, 1e3, 1e6}) {
      EXPECT_NEAR(law.ViscosityAtRate(rate), c.viscosity, c.tolerance * c.viscosity);
      const double stress = c.viscosity * rate;
      const ShearResponse response = law.At(stress);
      EXPECT_NEAR(response.rate, rate, c.tolerance * rate + 4 * DBL_EPSILON * rate);
      EXPECT_NEAR(response.slope, 1 / c.viscosity, (c.tolerance + 4 * DBL_EPSILON) / c.viscosity);
    }
  }
}

// The inverse against the law forward from 1e-10 Pa to 1e12 Pa: the stress
// at the rate found is the stress asked for to a few units in the last
// place (where the shear rate is one a die can have; beyond, the rounding
// of the laws' exponents, n - 1 forward and 1 / n backward, grows with the
// logarithm of the rate), the slope is the reciprocal of the forward law's,
// and the rate is odd in the stress.
TEST(MeltLawTest, InverseRoundTripsOverTheWholeStressRange) {
  for (const MeltDescription& melt : SampleMelts()) {
    SCOPED_TRACE(Describe(melt));
    const MeltLaw law(melt);
    double worstInDies = 0, worstBeyond = 0, worstSlope = 0;
    for (double exponent = -10; exponent <= 12; exponent += 0.0173) {
      const double stress = std::pow(10.0, exponent);
      const ShearResponse response = law.At(stress);
      ASSERT_TRUE(std::isfinite(response.rate) && response.rate > 0) << stress;
      const double ulps = std::fabs(law.StressAt(response.rate) - stress) / (stress * DBL_EPSILON);
      if (response.rate >= 1e-6 && response.rate <= 1e8) {
        worstInDies = std::max(worstInDies, ulps);
      } else {
        worstBeyond =
            std::max(worstBeyond, ulps / (8 + std::fabs(std::log(response.rate)) + std::fabs(std::log(stress))));
      }
      // The slope against a central difference of the forward law.
      const double h = 1e-5 * response.rate;
      const double forward = (law.StressAt(response.rate + h) - law.StressAt(response.rate - h)) / (2 * h);
      worstSlope = std::max(worstSlope, std::fabs(response.slope * forward - 1));
      const ShearResponse negative = law.At(-stress);
      EXPECT_EQ(negative.rate, -response.rate);
      EXPECT_EQ(negative.slope, response.slope);
    }
    EXPECT_LE(worstInDies, 8) << "units in the last place";
    EXPECT_LE(worstBeyond, 1) << "units in the last place over 8 + |ln rate| + |ln stress|";
    // The difference quotient's own error is about 1e-10.
    EXPECT_LE(worstSlope, 1e-8);
    EXPECT_EQ(law.At(0).rate, 0);
  }
}

// Near zero stress, below the table: the closed-form Newtonian start of
// the Carreau-Yasuda inverse meets the table where it begins.
TEST(MeltLawTest, CarreauYasudaInverseIsContinuousWhereItsTableBegins) {
  for (double a : {0.3, 0.8, 2.0, 4.0}) {
    SCOPED_TRACE(a);
    const CarreauYasudaLaw law(5000, 0, 0.5, 0.35, a);
    const double start = law.TableStart();
    for (double stress : {start * (1 - 1e-12), start, start * (1 + 1e-12)}) {
      const ShearResponse response = law.At(stress);
      EXPECT_LE(std::fabs(law.StressAt(response.rate) - stress), 8 * DBL_EPSILON * stress);
    }
    EXPECT_NEAR(law.At(start * (1 - 1e-12)).slope, law.At(start).slope, 1e-10 * law.At(start).slope);
  }
}

// What the quadratures are told about the points where the inverse is not
// analytic.
TEST(MeltLawTest, KinksAndBranchPointsOfEachModel) {
  struct Case {
    MeltDescription melt;
    double kink;  // -1: finite and positive
    bool branch;
  };
  const double inf = INFINITY;
  const Case cases[] = {
      {Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 100}, {"gamma0", 10}, {"gammacr", 10}, {"n", 0.3}}), -1, true},
      {Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 100}, {"gamma0", 10}, {"gammacr", 0}, {"n", 0.5}}), 0, false},
      {Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 100}, {"gamma0", 10}, {"gammacr", 10}, {"n", 1}}), inf, false},
      {Melt(ViscosityModel::PowerLaw, {{"K", 100}, {"n", 0.3}}), 0, true},
      {Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"lambda", 0.1}, {"n", 0.5}, {"a", 2}}), inf, false},
      {Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"lambda", 0.1}, {"n", 0.5}, {"a", 1}}), 0, false},
      {Melt(ViscosityModel::CarreauYasuda, {{"eta0", 100}, {"lambda", 0.1}, {"n", 0.5}, {"a", 0.8}}), 0, true},
      {Melt(ViscosityModel::Cross, {{"eta0", 100}, {"lambda", 0.1}, {"n", 0.5}}), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.melt));
    const MeltLaw law(c.melt);
    if (c.kink < 0) {
      EXPECT_TRUE(std::isfinite(law.KinkStress()) && law.KinkStress() > 0);
    } else {
      EXPECT_EQ(law.KinkStress(), c.kink);
    }
    EXPECT_EQ(law.HasBranchPoint(), c.branch);
  }
}

TEST(MeltLawTest, ShiftedViscosityIsTimeTemperatureSuperposition) {
  const MeltLaw law(Melt(ViscosityModel::Cross, {{"eta0", 2000}, {"n", 0.3}, {"tau_star", 3e4}}));
  const double shift = 0.37, rate = 120;
  EXPECT_DOUBLE_EQ(ShiftedViscosity(law, shift, rate), shift * law.ViscosityAtRate(shift * rate));
  EXPECT_EQ(ShiftedViscosity(law, 1, rate), law.ViscosityAtRate(rate));
}

}  // namespace
}  // namespace veltrano
