// Results as data: the JSON document and the CSV table, read back as a
// program would, against the result value and the text report.
#include "report/result_data.h"

#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>

#include "calculation/solve.h"
#include "cli/command_line.h"
#include "model/case_inputs.h"
#include "model/melt_json.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

using Json = nlohmann::json;

using ResultDataTest = testing::CommandLineRunTest;

double ReadDouble(const std::string& text) {
  double value = 0;
  const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(end.ptr, text.data() + text.size()) << text;
  return value;
}

TEST(ShortestNumberTest, ReadsBackToTheSameDouble) {
  for (double value : {0.0, -0.0, 0.1, 1e-5, 42.14787858545311, 1e300, -4.9e-324, 2000.0, 1.0 / 3}) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadDouble(RoundTripText(value))), std::bit_cast<std::uint64_t>(value));
  }
  EXPECT_EQ(RoundTripText(0.1), "0.1");
  EXPECT_EQ(RoundTripText(2000), "2000");
}

TEST_F(ResultDataTest, JsonOnStandardOutputCarriesTheExactResultAlone) {
  ASSERT_EQ(Run({"--json", "-", "--output", PathOf("r.txt")}), kExitConverged) << err.str();
  const Json document = Json::parse(out.str());  // nothing but the document
  SilentView view;
  const CalculationResult result = Solve(DefaultParameters(), view);
  EXPECT_EQ(document["method"], "classic");
  EXPECT_EQ(document["converged"], true);
  EXPECT_EQ(document["passes"], 5);
  EXPECT_EQ(document["results"]["flow_rate"].get<double>(), result.flowRate);
  EXPECT_EQ(document["results"]["coating_thickness"].get<double>(), result.coatingThickness);
  EXPECT_EQ(document["results"]["wire_tension"].get<double>(), result.wireTension);
  EXPECT_EQ(document["results"]["inlet_pressure"].get<double>(), result.stations.front().p);
  // Each input under its own name, as given.
  const double given[] = {0.05, 0.3, 0.15, 0.15, 1.5, 0.5, 2000, 100000, 100, 10, 10, 0.5};
  for (int row = 0; row < kParameterCount; ++row) {
    EXPECT_EQ(document["inputs"][std::string(kParameters[row].name)].get<double>(), given[row]);
  }
  const Json& stations = document["stations"];
  ASSERT_EQ(stations.size(), 401u);
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const Station& station = result.stations[k];
    ASSERT_EQ(stations[k]["z"].get<double>(), station.z);
    ASSERT_EQ(stations[k]["p"].get<double>(), station.p);
    ASSERT_EQ(stations[k]["u"].size(), 21u);
    ASSERT_EQ(stations[k]["u"][20].get<double>(), station.u[20]);
    ASSERT_EQ(stations[k]["tau_wire"].get<double>(), station.tauWire);
  }
  // The report was written as ever.
  EXPECT_EQ(testing::ReadBytes(PathOf("r.txt")),
            testing::ReadBytes(std::filesystem::path(VELTRANO_SOURCE_DIR) / "tests/fixtures/reports/default.txt"));
}

TEST_F(ResultDataTest, CsvHasAHeaderAndOneRowPerStationMatchingTheReport) {
  ASSERT_EQ(Run({"--csv", "-", "--no-report"}), kExitConverged) << err.str();
  std::istringstream lines(out.str());
  std::string header;
  std::getline(lines, header);
  EXPECT_TRUE(header.starts_with("z (cm),rd (cm),p (Pa),dpdz (Pa/cm),u0 (cm/s),u1 (cm/s)")) << header;
  EXPECT_TRUE(header.ends_with("u20 (cm/s),tau_wire (Pa),tau_wall (Pa)")) << header;
  SilentView view;
  const CalculationResult result = Solve(DefaultParameters(), view);
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 401u);
  for (std::size_t k = 0; k < rows.size(); k += 50) {
    std::vector<std::string> cells;
    std::istringstream row(rows[k]);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u + 21u + 2u) << rows[k];
    EXPECT_EQ(ReadDouble(cells[0]), result.stations[k].z);
    EXPECT_EQ(ReadDouble(cells[2]), result.stations[k].p);
    EXPECT_EQ(ReadDouble(cells[3]), result.stations[k].dpdz);
    EXPECT_EQ(ReadDouble(cells[24]), result.stations[k].u[20]);
    EXPECT_EQ(ReadDouble(cells[26]), result.stations[k].tauWall);
  }
}

TEST_F(ResultDataTest, NonConvergingCaseIsAResultWithoutResults) {
  const std::vector<std::string> noLength = {"R1=0.5", "R2=0.5", "R3=0.5", "L1=0.001", "L2=0", "n=1", "Pin=1e6"};
  std::vector<std::string> args = noLength;
  args.insert(args.end(), {"--no-report", "--json", PathOf("r.json")});
  ASSERT_EQ(Run(args), kExitNotConverged);
  const Json document = Json::parse(testing::ReadBytes(PathOf("r.json")));
  EXPECT_EQ(document["converged"], false);
  EXPECT_TRUE(document["results"].is_null());
  EXPECT_EQ(document["error"], "Sorry, this case does not converge!");
  EXPECT_EQ(document["passes"], 300);
}

TEST_F(ResultDataTest, UnwritableFilesExitFourWithAMessage) {
  for (const char* option : {"--json", "--csv"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Run({option, PathOf("missing/r.out"), "--no-report"}), kExitReportNotOpened);
    EXPECT_NE(err.str().find("missing/r.out"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("No such file or directory"), std::string::npos) << err.str();
    // Refused before the calculation, as a report that cannot be opened is.
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(ResultDataTest, PreciseMethodWritesTheSameDocumentsAndTheClassicReportLayout) {
  ASSERT_EQ(Run({"--method", "precise", "--json", "-", "--output", PathOf("r.txt")}), kExitConverged) << err.str();
  const Json document = Json::parse(out.str());
  EXPECT_EQ(document["method"], "precise");
  EXPECT_EQ(document["tolerance"].get<double>(), 1e-10);
  SilentView view;
  SolveOptions precise;
  precise.method = Method::Precise;
  const CalculationResult result = Solve(DefaultParameters(), view, precise);
  EXPECT_EQ(document["results"]["flow_rate"].get<double>(), result.flowRate);
  EXPECT_EQ(document["stations"].size(), 401u);
  // The report in the classic layout: 424 lines, the precise numbers in it.
  const std::string report = testing::ReadBytes(PathOf("r.txt"));
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 424);
  EXPECT_NE(report.find("    Flow Rate (cm3/s)                = 43.28\r\n"), std::string::npos);
  ASSERT_EQ(Run({"--method", "precise", "--no-report", "--tolerance", "1e-6"}), kExitConverged) << err.str();
  EXPECT_TRUE(out.str().starts_with("[ Precise method converged ]\n    Flow Rate (cm3/s)                = 43.28\n"));
  // No flow rate meets a strongly negative inlet pressure: exit 5 with the reason.
  EXPECT_EQ(Run({"--method", "precise", "--no-report", "Pin=-1e9"}), kExitNotConverged);
  EXPECT_TRUE(err.str().starts_with("No flow rate gives a coating")) << err.str();
}

TEST_F(ResultDataTest, OptionsTakeTheirValueInEitherForm) {
  ASSERT_EQ(Run({"--json=" + PathOf("a.json"), "--no-report", "--method=classic"}), kExitConverged) << err.str();
  ASSERT_EQ(Run({"--json", PathOf("b.json"), "--no-report", "--method", "classic"}), kExitConverged) << err.str();
  EXPECT_EQ(testing::ReadBytes(PathOf("a.json")), testing::ReadBytes(PathOf("b.json")));
  EXPECT_EQ(Run({"--method", "exact"}), kExitUsage);
  EXPECT_EQ(Run({"--json", "-", "--csv", "-"}), kExitUsage);
  EXPECT_EQ(Run({"--data="}), kExitUsage);
  EXPECT_EQ(Run({"--data", ""}), kExitUsage);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The JSON's passes are the count the window shows last ("LOOP : N"), for
// every method and every ending: 300 for the classic method that gives up
// (after 299 passes ran), the passes over the die for the precise method,
// whether or not a flow rate was found.
TEST(ResultDataPassesTest, PassesAreTheCountTheWindowShowsLast) {
  struct Case {
    const char* name;
    Method method;
    std::vector<std::pair<std::string, std::string>> inputs;
    bool converges;
  };
  const std::vector<Case> cases = {
      {"classic", Method::Classic, {}, true},
      {"classic, no length",
       Method::Classic,
       {{"R1", "0.5"}, {"R2", "0.5"}, {"R3", "0.5"}, {"L1", "0.001"}, {"L2", "0"}, {"n", "1"}, {"Pin", "1e6"}},
       false},
      {"precise", Method::Precise, {}, true},
      {"precise, too low a pressure", Method::Precise, {{"Pin", "-1e9"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalculationRequest request;
    request.inputTexts = DefaultParameterTexts();
    for (const auto& [name, text] : c.inputs) request.inputTexts[ParameterRow(name)] = text;
    request.writeReport = false;
    request.solve.method = c.method;
    CalculationSession session;
    testing::RecordingView window;
    RunCalculation(session, request, window);
    ASSERT_TRUE(session.Result.has_value());
    EXPECT_EQ(session.Result->converged, c.converges);
    ASSERT_FALSE(window.captions.empty());
    const Json document = Json::parse(ResultJson(*session.Result));
    EXPECT_EQ("LOOP : " + std::to_string(document["passes"].get<int>()), window.captions.back());
  }
}

// A JSON document reads back to the result it was written from: written
// again, it is the same bytes (what a pickled Python result relies on).
TEST(ResultFromJsonTest, ReadsBackEveryNumber) {
  SilentView view;
  SolveOptions precise;
  precise.method = Method::Precise;
  ParameterSet tooLow = DefaultParameters();
  tooLow.InletPressure = -1e9;
  // A power-law melt at a temperature off its reference: the melt and its
  // temperature come back too, and the warning of its low critical stress.
  const auto melt = std::make_shared<const MeltDescription>(ParseMeltDescription(
      R"({"name": "power law", "model": "power-law", "parameters": {"K": 20000.0, "n": 0.4},
          "temperature_shift": {"kind": "arrhenius", "activation_energy": 40000.0, "reference_temperature": 200.0},
          "critical_shear_stress": 1000.0})"));
  const CaseInputs warm(DefaultParameters(), melt, 230.0);
  for (const CalculationResult& result : {Solve(DefaultParameters(), view), Solve(DefaultParameters(), view, precise),
                                          Solve(tooLow, view, precise), Solve(warm, view, precise)}) {
    const std::string json = ResultJson(result);
    const CalculationResult back = ResultFromJson(json);
    EXPECT_TRUE(ResultJson(back) == json);
    EXPECT_EQ(back.failure, result.failure);
    EXPECT_EQ(back.warnings, result.warnings);
    EXPECT_EQ(back.maxWallShearStressZ, result.maxWallShearStressZ);
  }
  EXPECT_EQ(Solve(warm, view, precise).warnings.size(), 1u);
  for (const char* broken : {"", "{}", "[1]", "{\"method\": \"exact\"}"})
    EXPECT_THROW(ResultFromJson(broken), std::invalid_argument) << broken;
  // A warning of a kind this program does not know.
  nlohmann::json document = nlohmann::json::parse(ResultJson(Solve(DefaultParameters(), view)));
  document["warnings"] = nlohmann::json::parse(R"([{"kind": "boiling", "message": "too hot"}])");
  EXPECT_THROW(ResultFromJson(document.dump()), std::invalid_argument);
  // A document written before the shear results: they read as zero.
  document.erase("warnings");
  document["results"].erase("max_shear_rate");
  EXPECT_EQ(ResultFromJson(document.dump()).maxShearRate, 0);
}

}  // namespace
}  // namespace veltrano
