// The melt on the command line: --melt (a description file or a library
// material), --melt-temperature, what the classic method refuses, the JSON
// echo, and the materials command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command_line.h"
#include "command/materials.h"
#include "model/arithmetic.h"
#include "model/melt_json.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kSourceDir = VELTRANO_SOURCE_DIR;

class MeltOptionsTest : public testing::CommandLineRunTest {
 protected:
  void SetUp() override {
    testing::CommandLineRunTest::SetUp();
    // The default melt constants as a description, and as one that shifts
    // with temperature.
    std::ofstream(dir / "defaults.json") << R"({"name": "defaults", "model": "truncated-power-law",
      "parameters": {"eta0": 100, "gamma0": 10, "gammacr": 10, "n": 0.5}})";
    std::ofstream(dir / "shifted.json") << R"({"name": "shifted", "model": "truncated-power-law",
      "parameters": {"eta0": 100, "gamma0": 10, "gammacr": 10, "n": 0.5},
      "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000, "reference_temperature": 200}})";
    std::ofstream(dir / "carreau.json") << R"({"name": "carreau", "model": "carreau-yasuda",
      "parameters": {"eta0": 5000, "eta_inf": 0, "lambda": 0.5, "n": 0.35, "a": 0.8},
      "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000, "reference_temperature": 200},
      "critical_shear_stress": 140000})";
    std::ofstream(dir / "heated.json") << R"({"name": "heated", "model": "carreau-yasuda",
      "parameters": {"eta0": 5000, "eta_inf": 0, "lambda": 0.5, "n": 0.35, "a": 0.8},
      "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000, "reference_temperature": 200},
      "density": 760, "heat_capacity": 2500, "thermal_conductivity": 0.25, "max_temperature": 201})";
    std::ofstream(dir / "bad.json") << R"({"name": "bad", "model": "cross", "parameters": {"eta0": 100, "n": 0.4}})";
  }
  std::string File(const char* name) const { return (dir / name).string(); }
  Json RunJson(std::vector<std::string> args) {
    args.insert(args.end(), {"--no-report", "--json", "-"});
    EXPECT_EQ(Run(args), kExitConverged) << err.str();
    return Json::parse(out.str());
  }
};

TEST_F(MeltOptionsTest, RefusalsAndTheirStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  };
  const std::string report = (dir / "r.txt").string();
  const std::string known = "veltrano-cli: The classic method knows only the truncated power law";
  const std::vector<Case> cases = {
      {{"--melt", File("carreau.json"), "n=0.4", "--method", "precise"},
       kExitUsage,
       "veltrano-cli: --melt gives the melt's law: the melt constant n cannot be set with it"},
      {{"--melt", "no such resin"}, kExitUsage, "veltrano-cli: --melt: \"no such resin\" is neither a file nor"},
      {{"--melt", ""}, kExitUsage, "veltrano-cli: --melt needs a file name"},
      {{"--melt", File("carreau.json")}, kExitUsage, known},
      {{"--melt", "ldpe_rao_powerlaw"}, kExitUsage, known},
      {{"--melt", File("shifted.json"), "--melt-temperature", "210"}, kExitUsage, known},
      {{"--melt", File("bad.json"), "--method", "precise"}, kExitInvalidInput, "The melt description \""},
      {{"--melt", File("carreau.json"), "--method", "precise", "--melt-temperature", "-300", "--output", report},
       kExitInvalidInput,
       "The melt temperature T = -300 degC is not above absolute zero"},
      {{"--melt", File("heated.json"), "--method", "precise", "--die-temperature", "210"},
       kExitUsage,
       "veltrano-cli: The die and wire temperatures are for the thermal method alone"},
      {{"--melt", File("heated.json"), "--method", "thermal", "--wire-temperature", "warm"},
       kExitUsage,
       "veltrano-cli: --wire-temperature takes a temperature in degC or \"adiabatic\""},
      {{"--melt", File("carreau.json"), "--method", "thermal", "--output", report},
       kExitInvalidInput,
       "The thermal method needs the melt's thermal properties: the melt \"carreau\" has no density, "
       "heat_capacity, thermal_conductivity."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_FALSE(fs::exists(report));
}

// The default constants as a description give the classic method's very
// report, at the shift's reference temperature too.
TEST_F(MeltOptionsTest, TruncatedLawDescriptionGivesTheClassicReport) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--melt", File("defaults.json")},
                                        {"--melt", File("shifted.json"), "--melt-temperature", "200"}}) {
    args.insert(args.end(), {"--output", File("r.txt")});
    ASSERT_EQ(Run(args), kExitConverged) << err.str();
    EXPECT_EQ(testing::ReadBytes(dir / "r.txt"), testing::ReadBytes(kSourceDir / "tests/fixtures/reports/default.txt"));
  }
}

TEST_F(MeltOptionsTest, JsonEchoesTheMeltAndItsTemperature) {
  const Json classic = RunJson({});
  EXPECT_EQ(classic["melt"]["model"], "truncated-power-law");
  EXPECT_TRUE(classic["melt_temperature"].is_null());

  const Json atReference = RunJson({"--melt", File("carreau.json"), "--method", "precise"});
  std::ifstream in(dir / "carreau.json");
  EXPECT_EQ(atReference["melt"], MeltToJson(MeltFromJson(Json::parse(in))));
  EXPECT_EQ(atReference["melt_temperature"], 200.0);
  // Warmer: thinner, so more drag flow past the same inlet pressure and
  // less tension.
  const Json warmer = RunJson({"--melt", File("carreau.json"), "--method", "precise", "--melt-temperature", "230"});
  EXPECT_EQ(warmer["melt_temperature"], 230.0);
  EXPECT_LT(warmer["results"]["wire_tension"].get<double>(), atReference["results"]["wire_tension"].get<double>());

  const Json library = RunJson({"--melt", "ldpe_rao_powerlaw", "--method", "precise"});
  EXPECT_EQ(library["melt"], MeltToJson(FindMaterial("ldpe_rao_powerlaw")->melt));
}

// A melt whose critical shear stress the exit's die-wall stress passes: a
// warning in the JSON and one line on standard error, with both numbers;
// the status and the report as without it. The classic default die's exit
// wall stress is 37911 Pa, the precise method's 38862 Pa.
TEST_F(MeltOptionsTest, MeltFractureWarningNamesBothStresses) {
  struct Case {
    double critical;  // Pa
    const char* method;
    bool warned;
  };
  for (const Case& c : {Case{30000, "classic", true}, Case{40000, "classic", false}, Case{38000, "precise", true},
                        Case{39000, "precise", false}}) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.critical));
    std::ofstream(dir / "limit.json") << R"({"name": "limit", "model": "truncated-power-law",
      "parameters": {"eta0": 100, "gamma0": 10, "gammacr": 10, "n": 0.5}, "critical_shear_stress": )"
                                      << c.critical << "}";
    ASSERT_EQ(
        Run({"--melt", File("limit.json"), "--method", c.method, "--json", File("r.json"), "--output", File("r.txt")}),
        kExitConverged)
        << err.str();
    std::ifstream in(dir / "r.json");
    const Json document = Json::parse(in);
    const std::string exit = SixDigitText(document["results"]["exit_wall_shear_stress"].get<double>());
    if (!c.warned) {
      EXPECT_EQ(err.str(), "");
      EXPECT_EQ(document["warnings"], Json::array());
      continue;
    }
    const std::string message = "Melt fracture: the die-wall shear stress at the exit, " + exit +
                                " Pa, exceeds the melt's critical shear stress, " + SixDigitText(c.critical) + " Pa.";
    EXPECT_EQ(err.str(), "Warning: " + message + "\n");
    EXPECT_EQ(document["warnings"], Json::parse(R"([{"kind": "melt_fracture", "message": ")" + message + "\"}]"));
    if (std::string(c.method) == "classic") {
      EXPECT_EQ(testing::ReadBytes(dir / "r.txt"),
                testing::ReadBytes(kSourceDir / "tests/fixtures/reports/default.txt"));
    }
  }
  // A sweep point carries its warnings: the exit's wall stress rises with
  // the inlet pressure past the limit.
  std::ofstream(dir / "limit.json") << R"({"name": "limit", "model": "truncated-power-law",
      "parameters": {"eta0": 100, "gamma0": 10, "gammacr": 10, "n": 0.5}, "critical_shear_stress": 40000})";
  ASSERT_EQ(Run({"sweep", "--melt", File("limit.json"), "--vary", "Pin=1e5,5e5", "--csv", "-"}), kExitConverged)
      << err.str();
  std::istringstream lines(out.str());
  std::string header, low, high;
  std::getline(lines, header);
  std::getline(lines, low);
  std::getline(lines, high);
  EXPECT_TRUE(header.ends_with(",passes,warnings,error")) << header;
  EXPECT_TRUE(low.ends_with(",,")) << low;
  EXPECT_TRUE(high.ends_with(",melt_fracture,")) << high;
  EXPECT_EQ(err.str(), "");  // a sweep's warnings are in its rows
}

// A sweep and a target vary the melt temperature like any input, and meet
// the single calculation at the same temperature.
// The thermal method's results in the JSON and CSV, its warning, and the
// wall temperatures echoed as given.
TEST_F(MeltOptionsTest, ThermalMethodWritesItsTemperatures) {
  const Json result = RunJson({"--melt", File("heated.json"), "--method", "thermal", "--die-temperature", "adiabatic",
                               "--wire-temperature", "190"});
  EXPECT_EQ(result["method"], "thermal");
  EXPECT_EQ(result["thermal"]["die_temperature"], "adiabatic");
  EXPECT_EQ(result["thermal"]["wire_temperature"], 190.0);
  EXPECT_EQ(result["results"]["die_heat_flow"], 0.0);
  const double mean = result["results"]["outlet_mean_temperature"].get<double>();
  EXPECT_EQ(result["stations"].back()["t_wire"], 190.0);
  // The station table's mean is the field's own flow-weighted one: at the
  // exit the outlet mean (Simpson's rule over the 21 nodes was 0.48 K off).
  EXPECT_NEAR(result["stations"].back()["t_mean"].get<double>(), mean, 1e-9);
  ASSERT_EQ(result["warnings"].size(), 1u);
  EXPECT_EQ(result["warnings"][0]["kind"], "max_temperature");
  out.str("");
  ASSERT_EQ(Run({"--melt", File("heated.json"), "--method", "thermal", "--no-report", "--csv", "-"}), kExitConverged);
  const std::string header = out.str().substr(0, out.str().find('\n'));
  EXPECT_TRUE(header.ends_with(",tau_wall (Pa),T_wire (degC),T_mean (degC),T_wall (degC)")) << header;
}

TEST_F(MeltOptionsTest, StudiesVaryTheMeltTemperature) {
  const Json single = RunJson({"--melt", File("carreau.json"), "--method", "precise", "--melt-temperature", "220"});
  const double tension = single["results"]["wire_tension"].get<double>();
  ASSERT_EQ(Run({"sweep", "--melt", File("carreau.json"), "--method", "precise", "--vary", "melt_temperature=200,220",
                 "--json", "-"}),
            kExitConverged)
      << err.str();
  const Json sweep = Json::parse(out.str());
  ASSERT_EQ(sweep.size(), 2u);
  EXPECT_EQ(sweep[1]["melt_temperature"], 220.0);
  EXPECT_EQ(sweep[1]["wire_tension"], tension);
  ASSERT_EQ(Run({"target", "--melt", File("carreau.json"), "--wire-tension", std::to_string(tension), "--vary",
                 "melt_temperature=180:260", "--json", "-"}),
            kExitConverged)
      << err.str();
  EXPECT_NEAR(Json::parse(out.str())["value"].get<double>(), 220.0, 1e-6);
  // The classic method knows no melt temperature but the reference.
  EXPECT_EQ(Run({"sweep", "--melt", File("carreau.json"), "--vary", "melt_temperature=200,220"}), kExitUsage);
}

TEST_F(MeltOptionsTest, MaterialsCommandListsTheLibrary) {
  const std::vector<Material> library = LoadMaterials(*MaterialsFolder());
  ASSERT_FALSE(library.empty());
  ASSERT_EQ(Run({"materials"}), kExitConverged) << err.str();
  for (const Material& material : library) {
    EXPECT_NE(out.str().find(material.key + "\n  name: " + material.melt.name + "\n  model: "), std::string::npos);
  }
  ASSERT_EQ(Run({"materials", "--json", "-"}), kExitConverged) << err.str();
  const Json list = Json::parse(out.str());
  ASSERT_EQ(list.size(), library.size());
  for (std::size_t k = 0; k < library.size(); ++k) {
    EXPECT_EQ(list[k]["key"], library[k].key);
    Json melt = list[k];
    melt.erase("key");
    EXPECT_EQ(MeltFromJson(melt), library[k].melt);
  }
}

}  // namespace
}  // namespace veltrano
