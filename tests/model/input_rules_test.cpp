// The one owner of the input rules: the melt constants, a melt description
// in place of them, the melt temperature, and what each method calculates.
#include "model/input_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calculation/solve.h"
#include "model/errors.h"
#include "model/melt_json.h"

namespace veltrano {
namespace {

std::shared_ptr<const MeltDescription> MeltFrom(const std::string& json) {
  return std::make_shared<const MeltDescription>(ParseMeltDescription(json));
}

const char* const kCarreauYasuda =
    R"({"name": "LDPE, example grade", "model": "carreau-yasuda",
        "parameters": {"eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8},
        "temperature_shift": {"kind": "wlf", "C1": 8.86, "C2": 101.6, "reference_temperature": 200}})";
const char* const kTruncated =
    R"({"name": "the defaults at 200 degC", "model": "truncated-power-law",
        "parameters": {"eta0": 100, "gamma0": 10, "gammacr": 10, "n": 0.5},
        "temperature_shift": {"kind": "exponential", "b": 0.02, "reference_temperature": 200}})";

int ParameterRowOf(double ParameterSet::*field) {
  for (int row = 0; row < kParameterCount; ++row) {
    if (kParameters[row].field == field) return row;
  }
  return -1;
}

struct ConstantCase {
  double ParameterSet::*field;
  double value;
  std::optional<std::string> message;
};

TEST(InputRulesTest, MeltConstantsHaveOneWording) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ConstantCase cases[] = {
      {&ParameterSet::Eta0, 0, "The standard viscosity eta0 = 0 Pa.s is not positive."},
      {&ParameterSet::Eta0, -100, "The standard viscosity eta0 = -100 Pa.s is not positive."},
      {&ParameterSet::Gamma0, 0, "The standard shear rate gamma0 = 0 1/s is not positive."},
      {&ParameterSet::GammaCr, -1, "The critical shear rate gammacr = -1 1/s is negative."},
      {&ParameterSet::PowerIndex, 0, "The power-law index n = 0 is not positive."},
      {&ParameterSet::PowerIndex, nan, "The power-law index n = nan is not a finite number."},
      {&ParameterSet::InletPressure, nan, "The inlet pressure Pin = nan Pa is not a finite number."},
      {&ParameterSet::Eta0, 1e300, std::nullopt},
      // gammacr / gamma0 overflows: the critical viscosity is past a double.
      {&ParameterSet::Gamma0, 1e-310,
       "The parameters give a viscosity law outside the range of double precision (at "
       "gammacr)"},
      {&ParameterSet::GammaCr, 0, std::nullopt},  // the plain power law
      {&ParameterSet::PowerIndex, 1.5, std::nullopt},
  };
  for (const ConstantCase& c : cases) {
    ParameterSet params = DefaultParameters();
    params.*c.field = c.value;
    const std::optional<InputProblem> problem = CaseProblem(params);
    SCOPED_TRACE(c.message.value_or("valid"));
    ASSERT_EQ(problem.has_value(), c.message.has_value());
    if (!problem) continue;
    EXPECT_EQ(problem->message.substr(0, c.message->size()), *c.message);
    EXPECT_EQ(kParameters[problem->row].name, problem->message.find("(at gammacr)") == std::string::npos
                                                  ? kParameters[ParameterRowOf(c.field)].name
                                                  : "gammacr");
  }
}

TEST(InputRulesTest, AMeltDescriptionTakesThePlaceOfTheConstants) {
  ParameterSet params = DefaultParameters();
  params.Eta0 = 0;  // not used with a description
  EXPECT_FALSE(CaseProblem(CaseInputs(params, MeltFrom(kCarreauYasuda))));
  // A description made in code is checked too.
  auto broken = std::make_shared<MeltDescription>(ParseMeltDescription(kCarreauYasuda));
  broken->parameters["n"] = -1;
  const std::optional<InputProblem> problem = CaseProblem(CaseInputs(DefaultParameters(), broken));
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->row, -1);
  EXPECT_EQ(problem->message, "The melt \"LDPE, example grade\": The power-law index n = -1 is not positive.");
  // The geometry still comes first.
  params.WireSpeed = 0;
  EXPECT_EQ(CaseProblem(CaseInputs(params, MeltFrom(kCarreauYasuda)))->message,
            "The wire speed U = 0 cm/s is not positive.");
}

TEST(InputRulesTest, MeltTemperatureMustHaveAShiftFactor) {
  const auto melt = MeltFrom(kCarreauYasuda);
  const auto problem = [&](double temperature) {
    return CaseProblem(CaseInputs(DefaultParameters(), melt, temperature)).value_or(InputProblem{0, ""}).message;
  };
  EXPECT_EQ(problem(230), "");
  EXPECT_EQ(problem(-300), "The melt temperature T = -300 degC is not above absolute zero (-273.15 degC).");
  // C2 + T - T_ref <= 0 below 98.4 degC.
  EXPECT_EQ(problem(98.4),
            "The WLF shift's denominator C2 + T - reference_temperature = 0 K is not positive at the "
            "melt temperature T = 98.4 degC: the shift holds only above reference_temperature - C2.");
  EXPECT_NE(problem(98.41).find("outside the range of double precision"), std::string::npos);
  EXPECT_NE(problem(NAN).find("is not a finite number"), std::string::npos);
  // Without a shift any temperature is the law's own.
  const auto unshifted = MeltFrom(R"({"name": "x", "model": "power-law", "parameters": {"K": 1e4, "n": 0.4}})");
  EXPECT_FALSE(CaseProblem(CaseInputs(DefaultParameters(), unshifted, 1000)));
  EXPECT_EQ(EffectiveMeltTemperature(CaseInputs(DefaultParameters(), melt)), 200);
  EXPECT_EQ(CaseShiftFactor(CaseInputs(DefaultParameters(), melt)), 1);
  EXPECT_FALSE(EffectiveMeltTemperature(CaseInputs(DefaultParameters())));
}

TEST(InputRulesTest, TheClassicMethodKnowsOnlyTheTruncatedLawAtItsReference) {
  const auto truncated = MeltFrom(kTruncated);
  const auto carreau = MeltFrom(kCarreauYasuda);
  struct Case {
    CaseInputs inputs;
    std::optional<std::string> classic;  // the start of the classic method's refusal
  };
  const std::string known = "The classic method knows only the truncated power law at its reference temperature: ";
  const Case cases[] = {
      {DefaultParameters(), std::nullopt},
      {CaseInputs(DefaultParameters(), truncated), std::nullopt},
      {CaseInputs(DefaultParameters(), truncated, 200.0), std::nullopt},
      {CaseInputs(DefaultParameters(), truncated, 210.0),
       known + "the melt temperature 210 degC is not the melt's reference temperature 200 degC."},
      {CaseInputs(DefaultParameters(), carreau),
       known + "the melt \"LDPE, example grade\" follows the carreau-yasuda model."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classic.value_or("calculated"));
    const std::optional<std::string> refusal = MethodProblem(Method::Classic, c.inputs);
    ASSERT_EQ(refusal.has_value(), c.classic.has_value());
    if (refusal) EXPECT_EQ(refusal->substr(0, c.classic->size()), *c.classic);
    EXPECT_FALSE(MethodProblem(Method::Precise, c.inputs));
  }
}

TEST(InputRulesTest, SolveRefusesBeforeAnyMethodRuns) {
  SilentView view;
  ParameterSet params = DefaultParameters();
  params.GammaCr = -1;
  for (Method method : {Method::Classic, Method::Precise}) {
    SolveOptions options;
    options.method = method;
    EXPECT_THROW(Solve(params, view, options), InvalidInputError);
  }
  EXPECT_THROW(Solve(CaseInputs(DefaultParameters(), MeltFrom(kCarreauYasuda)), view), MethodMismatch);
}

// A truncated-power-law description is the four constants: the classic
// method gives the same result, and the result echoes the description's
// constants, its melt and its temperature.
TEST(InputRulesTest, ATruncatedDescriptionIsTheFourConstants) {
  SilentView view;
  ParameterSet other = DefaultParameters();
  other.Eta0 = 1;  // replaced by the description's
  const CalculationResult withMelt = Solve(CaseInputs(other, MeltFrom(kTruncated)), view);
  const CalculationResult plain = Solve(DefaultParameters(), view);
  ASSERT_TRUE(plain.converged);
  EXPECT_EQ(withMelt.flowRate, plain.flowRate);
  EXPECT_EQ(withMelt.wireTension, plain.wireTension);
  EXPECT_EQ(withMelt.inputs.Eta0, 100);
  EXPECT_EQ(withMelt.melt->name, "the defaults at 200 degC");
  EXPECT_EQ(withMelt.meltTemperature, 200);
  EXPECT_EQ(plain.melt->name, kInputsMeltName);
  EXPECT_EQ(plain.melt->parameters.at("gammacr"), 10);
  EXPECT_FALSE(plain.meltTemperature);
}

}  // namespace
}  // namespace veltrano
