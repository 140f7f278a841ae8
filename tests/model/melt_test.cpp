// The melt description: its rules with the field each names, its JSON,
// and the temperature shifts against factors computed by hand.
#include "model/melt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "model/errors.h"
#include "model/melt_json.h"
#include "model/temperature_shift.h"

namespace veltrano {
namespace {

// A description with every field, each number distinct.
constexpr const char* kFullDescription = R"({
  "name": "LDPE, example grade",
  "model": "carreau-yasuda",
  "parameters": {"eta0": 5000.0, "eta_inf": 0.5, "lambda": 0.5, "n": 0.35, "a": 0.8},
  "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
  "density": 760.0, "heat_capacity": 2500.0, "thermal_conductivity": 0.25,
  "critical_shear_stress": 140000.0, "max_temperature": 290.0,
  "source": "authors, title, year, table",
  "temperature_range": [150.0, 250.0],
  "check_points": [{"temperature": 190.0, "shear_rate": 100.0, "viscosity": 321.5, "source": "Table 2"}],
  "fit": {"standard_errors": {"eta0": 12.5, "activation_energy": 900.0}, "rms_log_error": 0.012, "points": 24}
})";

TEST(MeltDescriptionTest, JsonRoundTripKeepsEveryField) {
  const MeltDescription melt = ParseMeltDescription(kFullDescription);
  EXPECT_EQ(melt.name, "LDPE, example grade");
  EXPECT_EQ(melt.model, ViscosityModel::CarreauYasuda);
  EXPECT_EQ(melt.parameters.at("a"), 0.8);
  EXPECT_EQ(melt.shift.kind, ShiftKind::Arrhenius);
  EXPECT_EQ(melt.shift.ReferenceTemperature(), 200.0);
  EXPECT_EQ(melt.criticalShearStress, 140000.0);
  ASSERT_EQ(melt.checkPoints.size(), 1u);
  EXPECT_EQ(melt.checkPoints[0].source, "Table 2");
  ASSERT_TRUE(melt.fit.has_value());
  EXPECT_EQ(melt.fit->points, 24);
  // Written and read back: the same value, and the same text again.
  const std::string text = MeltDescriptionText(melt);
  EXPECT_EQ(ParseMeltDescription(text), melt);
  EXPECT_EQ(MeltDescriptionText(ParseMeltDescription(text)), text);
  // Numbers keep every bit.
  MeltDescription odd = melt;
  odd.parameters["lambda"] = 0.1 + 0.2;
  odd.density = 1e-300;
  EXPECT_EQ(ParseMeltDescription(MeltDescriptionText(odd)), odd);
}

TEST(MeltDescriptionTest, OnlyNameModelAndParametersAreRequired) {
  const MeltDescription melt =
      ParseMeltDescription(R"({"name": "water-like", "model": "power-law", "parameters": {"K": 1e-3, "n": 1}})");
  EXPECT_EQ(melt.shift.kind, ShiftKind::None);
  EXPECT_FALSE(melt.shift.ReferenceTemperature());
  EXPECT_FALSE(melt.density);
  EXPECT_EQ(MeltDescriptionText(melt),
            "{\n  \"name\": \"water-like\",\n  \"model\": \"power-law\",\n  \"parameters\": {\n    \"K\": 0.001,\n"
            "    \"n\": 1.0\n  }\n}\n");
}

struct RefusedCase {
  const char* what;
  std::string json;
  std::string field;
  std::string message;  // a part of the message
};

// A valid Carreau-Yasuda description with one part replaced: `parameters`
// and `rest` are spliced into it.
std::string Cy(const std::string& parameters = R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
               const std::string& rest = "") {
  return R"({"name": "x", "model": "carreau-yasuda", "parameters": {)" + parameters + "}" + rest + "}";
}

TEST(MeltDescriptionTest, RefusesEachBrokenRuleNamingItsField) {
  const std::vector<RefusedCase> cases = {
      {"not JSON", "{\"name\": ", "", "is not valid JSON"},
      {"beyond a double", Cy(R"("eta0": 1e999, "lambda": 0.5, "n": 0.35, "a": 0.8)"), "", "number overflow"},
      {"not an object", "[1, 2]", "", "is a JSON object, not an array"},
      {"no name", R"({"model": "power-law", "parameters": {"K": 1, "n": 1}})", "name", "has no name"},
      {"empty name", R"({"name": "", "model": "power-law", "parameters": {"K": 1, "n": 1}})", "name", "has no name"},
      {"no parameters", R"({"name": "x", "model": "power-law"})", "parameters", "has no parameters"},
      {"unknown model", R"({"name": "x", "model": "bingham", "parameters": {}})", "model",
       "\"bingham\" is none of truncated-power-law, power-law, carreau-yasuda, cross"},
      {"unknown field", Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)", R"(, "colour": "blue")"), "colour",
       "no field \"colour\""},
      {"a text for a number", Cy(R"("eta0": "5000", "lambda": 0.5, "n": 0.35, "a": 0.8)"), "parameters.eta0",
       "is a text, not a number"},
      {"missing parameter", Cy(R"("eta0": 5000, "n": 0.35, "a": 0.8)"), "parameters.lambda",
       "needs lambda (time constant, s)"},
      {"unknown parameter", R"({"name": "x", "model": "power-law", "parameters": {"K": 1, "n": 1, "k": 2}})",
       "parameters.k", "has no field \"k\"; its fields are K, n"},
      {"zero viscosity", Cy(R"("eta0": 0, "lambda": 0.5, "n": 0.35, "a": 0.8)"), "parameters.eta0",
       "The zero-shear viscosity eta0 = 0 Pa.s is not positive."},
      {"negative eta_inf", Cy(R"("eta0": 5000, "eta_inf": -1, "lambda": 0.5, "n": 0.35, "a": 0.8)"),
       "parameters.eta_inf", "The infinite-shear viscosity eta_inf = -1 Pa.s is negative."},
      {"eta_inf at eta0", Cy(R"("eta0": 5000, "eta_inf": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)"),
       "parameters.eta_inf", "eta_inf = 5000 Pa.s is not below the zero-shear viscosity eta0 = 5000 Pa.s"},
      {"n zero", Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0, "a": 0.8)"), "parameters.n",
       "The power-law index n = 0 is not positive."},
      {"n negative", R"({"name": "x", "model": "power-law", "parameters": {"K": 1, "n": -0.5}})", "parameters.n",
       "n = -0.5 is not positive"},
      {"zero a", Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0)"), "parameters.a", "a = 0 is not positive"},
      {"negative critical rate",
       R"({"name": "x", "model": "truncated-power-law", "parameters": {"eta0": 1, "gamma0": 1, "gammacr": -1, "n": 1}})",
       "parameters.gammacr", "The critical shear rate gammacr = -1 1/s is negative."},
      {"cross at n = 1", R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 1, "lambda": 1}})",
       "parameters.n", "n = 1 of the cross model is not below 1"},
      {"cross with lambda and tau_star",
       R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 0.5, "lambda": 1, "tau_star": 1e4}})",
       "parameters.lambda", "takes lambda or tau_star, not both"},
      {"cross with neither", R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 0.5}})",
       "parameters.lambda", "needs lambda (time constant, s) or tau_star"},
      {"law beyond a double",
       R"({"name": "x", "model": "truncated-power-law", "parameters": {"eta0": 1e300, "gamma0": 1e300, "gammacr": 1, "n": 0.5}})",
       "parameters.n", "outside the range of double precision"},
      {"unknown shift",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)", R"(, "temperature_shift": {"kind": "vft"})"),
       "temperature_shift.kind", "\"vft\" is none of none, arrhenius, wlf, exponential"},
      {"shift without its field",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
          R"(, "temperature_shift": {"kind": "arrhenius", "reference_temperature": 200})"),
       "temperature_shift.activation_energy", "needs activation_energy (activation energy, J/mol)"},
      {"reference below absolute zero",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
          R"(, "temperature_shift": {"kind": "exponential", "b": 0.02, "reference_temperature": -300})"),
       "temperature_shift.reference_temperature", "is not above absolute zero"},
      {"WLF denominator within the data",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
          R"(, "temperature_shift": {"kind": "wlf", "C1": 8.86, "C2": 101.6, "reference_temperature": 200},
                "temperature_range": [90, 250])"),
       "temperature_range", "denominator C2 + T - reference_temperature = -8.4 K is not positive"},
      {"negative density", Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)", R"(, "density": -760)"), "density",
       "The density density = -760 kg/m3 is not positive."},
      {"degradation below absolute zero",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)", R"(, "max_temperature": -280)"), "max_temperature",
       "is not above absolute zero"},
      {"reversed range",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)", R"(, "temperature_range": [250, 150])"),
       "temperature_range", "runs from high to low"},
      {"check point without viscosity",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
          R"(, "check_points": [{"temperature": 200, "shear_rate": 10, "viscosity": 0}])"),
       "check_points[0].viscosity", "is not positive"},
      {"fit for no parameter",
       Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0.35, "a": 0.8)",
          R"(, "fit": {"standard_errors": {"K": 1}, "rms_log_error": 0.1, "points": 5})"),
       "fit.standard_errors.K", "not a parameter"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseMeltDescription(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const MeltDescriptionError& error) {
      EXPECT_EQ(error.Field(), c.field);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Values that JSON cannot hold still reach a description made in code.
TEST(MeltDescriptionTest, NonFiniteNumbersAreRefused) {
  MeltDescription melt = ParseMeltDescription(Cy());
  melt.parameters["lambda"] = std::numeric_limits<double>::quiet_NaN();
  const std::optional<MeltProblem> problem = MeltDescriptionProblem(melt);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->field, "parameters.lambda");
  EXPECT_EQ(problem->message, "The time constant lambda = nan s is not a finite number.");
  melt = ParseMeltDescription(Cy());
  melt.heatCapacity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(MeltDescriptionProblem(melt)->field, "heat_capacity");
}

// The boundaries of the rules that keep the stress rising with the shear
// rate: n > 0 (all models), and n < 1 for Cross, whose exponent is 1 - n.
TEST(MeltDescriptionTest, IndexBoundariesOfTheModels) {
  struct Case {
    std::string json;
    bool accepted;
  };
  const Case cases[] = {
      {Cy(R"("eta0": 5000, "lambda": 0.5, "n": 1e-3, "a": 0.8)"), true},
      {Cy(R"("eta0": 5000, "lambda": 0.5, "n": 0, "a": 0.8)"), false},
      {Cy(R"("eta0": 5000, "lambda": 0.5, "n": 1.8, "a": 0.8)"), true},  // shear thickening rises too
      {R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 0.999, "tau_star": 1e4}})", true},
      {R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 1, "tau_star": 1e4}})", false},
      {R"({"name": "x", "model": "cross", "parameters": {"eta0": 10, "n": 1e-3, "tau_star": 1e4}})", true},
      {R"({"name": "x", "model": "power-law", "parameters": {"K": 10, "n": 1e-3}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    bool accepted = true;
    try {
      ParseMeltDescription(c.json);
    } catch (const MeltDescriptionError&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted);
  }
}

TEST(TemperatureShiftTest, FactorsAgreeWithHandComputedValues) {
  struct Case {
    ShiftKind kind;
    NamedValues values;
    double temperature;
    double factor;  // computed by hand from the formula, to 16 digits
  };
  const Case cases[] = {
      {ShiftKind::None, {}, 1000, 1},
      // exp(45000 / 8.314462618 (1 / 503.15 - 1 / 473.15))
      {ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 200}}, 230, 0.505589774616123},
      {ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 200}}, 150, 3.8636860455012254},
      {ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 200}}, 200, 1},
      // 10^(-8.86 * 10 / (101.6 + 10))
      {ShiftKind::Wlf, {{"C1", 8.86}, {"C2", 101.6}, {"reference_temperature", 190}}, 200, 0.16072861039648506},
      // exp(-0.026263 * 20)
      {ShiftKind::Exponential, {{"b", 0.026263}, {"reference_temperature", 200}}, 220, 0.5914015799649183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.kind).name) + " at " + std::to_string(c.temperature));
    const TemperatureShift shift{c.kind, c.values};
    // exp and pow turn the rounding of their argument into a relative
    // error of about its size: a few units in the last place.
    EXPECT_NEAR(ShiftFactor(shift, c.temperature), c.factor, 8 * DBL_EPSILON * c.factor);
    EXPECT_FALSE(ShiftProblemAt(shift, c.temperature));
  }
}

TEST(TemperatureShiftTest, TemperaturesWithoutAFactorAreNamed) {
  const TemperatureShift wlf{ShiftKind::Wlf, {{"C1", 8.86}, {"C2", 101.6}, {"reference_temperature", 190}}};
  // C2 + T - T_ref = 0 at 88.4 degC.
  EXPECT_FALSE(ShiftProblemAt(wlf, 95, "melt temperature"));  // aT = 1e127
  EXPECT_EQ(*ShiftProblemAt(wlf, 88.375, "melt temperature"),
            "The WLF shift's denominator C2 + T - reference_temperature = -0.025 K is not positive at the melt "
            "temperature T = 88.375 degC: the shift holds only above reference_temperature - C2.");
  const TemperatureShift arrhenius{ShiftKind::Arrhenius,
                                   {{"activation_energy", 45000}, {"reference_temperature", 200}}};
  EXPECT_EQ(*ShiftProblemAt(arrhenius, -273.15, "melt temperature"),
            "The melt temperature T = -273.15 degC is not above absolute zero (-273.15 degC).");
  EXPECT_NE(ShiftProblemAt(arrhenius, -273, "melt temperature")->find("outside the range of double precision"),
            std::string::npos);
  EXPECT_NE(ShiftProblemAt(arrhenius, NAN)->find("is not a finite number"), std::string::npos);
}

}  // namespace
}  // namespace veltrano
