// Sessions as files: what the window saves opens again as it was, results
// to the last bit; a file that is not a session says so.
#include "command/session_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "model/errors.h"
#include "report/result_data.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

using SessionFileTest = testing::TempDirTest;

CalculationResult Solved(Method method, double pin) {
  ParameterSet params = DefaultParameters();
  params.InletPressure = pin;
  SilentView view;
  SolveOptions options;
  options.method = method;
  return Solve(params, view, options);
}

// A session with a bit of everything: comma texts in "." form, a melt, a
// two-input sweep, and runs of both methods, one of them not converged.
Session FullSession() {
  Session session;
  session.inputTexts = DefaultParameterTexts();
  session.inputTexts[7] = "150000";
  session.method = Method::Precise;
  session.reportName = "runs/Result.txt";
  session.melt = R"({"law":"cross","eta0":1200.5,"shift":{"kind":"arrhenius","Ea":42000}})";
  session.meltTemperature = 212.75;
  session.dieTemperature = BoundaryTemperature{false, 205.5};
  session.wireTemperature = BoundaryTemperature{true, 0};
  session.sweep = SweepSetup{{{"die_temperature", "50000", "200000", 7, false}, {"U", "500", "4000", 9, true}},
                             true,
                             Method::Precise,
                             "0.045",
                             "0.002",
                             "wire_tension",
                             false};
  session.runs.push_back({DefaultParameterTexts(), Solved(Method::Classic, 100000), std::nullopt, std::nullopt});
  session.runs.push_back(
      {session.inputTexts, Solved(Method::Precise, 150000), BoundaryTemperature{false, 190}, std::nullopt});
  // A run that did not converge, as the classic method leaves one at
  // Pin = 1e6 Pa after all its passes (made here: that run takes seconds).
  CalculationResult failed;
  failed.inputs = DefaultParameters();
  failed.inputs.InletPressure = 1e6;
  failed.passes = 299;
  failed.failure = "Sorry, this case does not converge!";
  session.runs.push_back({DefaultParameterTexts(), failed, std::nullopt, std::nullopt});
  return session;
}

void ExpectSameBits(double a, double b, const char* what) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << what;
}

TEST_F(SessionFileTest, ASavedSessionOpensAsItWas) {
  const Session saved = FullSession();
  ASSERT_FALSE(saved.runs[2].result.converged);
  const std::string path = PathOf("day.json");
  WriteSessionFile(path, saved);
  const Session opened = ReadSessionFile(path);

  EXPECT_EQ(opened.inputTexts, saved.inputTexts);
  EXPECT_EQ(opened.method, saved.method);
  EXPECT_EQ(opened.reportName, saved.reportName);
  EXPECT_EQ(nlohmann::json::parse(opened.melt), nlohmann::json::parse(saved.melt));
  EXPECT_EQ(opened.meltTemperature, saved.meltTemperature);
  EXPECT_EQ(opened.dieTemperature, saved.dieTemperature);
  EXPECT_EQ(opened.wireTemperature, saved.wireTemperature);
  ASSERT_TRUE(opened.sweep.has_value());
  EXPECT_EQ(opened.sweep->ranges[0].input, "die_temperature");
  ASSERT_EQ(opened.sweep->ranges.size(), 2u);
  EXPECT_EQ(opened.sweep->ranges[1].input, "U");
  EXPECT_EQ(opened.sweep->ranges[1].count, 9);
  EXPECT_TRUE(opened.sweep->ranges[1].logarithmic);
  EXPECT_TRUE(opened.sweep->twoInputs);
  EXPECT_EQ(opened.sweep->method, Method::Precise);
  EXPECT_EQ(opened.sweep->tolerance, "0.002");
  EXPECT_EQ(opened.sweep->mapQuantity, "wire_tension");
  EXPECT_FALSE(opened.sweep->showPoints);
  ASSERT_EQ(opened.runs.size(), saved.runs.size());
  for (std::size_t k = 0; k < saved.runs.size(); ++k) {
    const CalculationResult& a = saved.runs[k].result;
    const CalculationResult& b = opened.runs[k].result;
    EXPECT_EQ(opened.runs[k].inputTexts, saved.runs[k].inputTexts);
    EXPECT_EQ(opened.runs[k].dieTemperature, saved.runs[k].dieTemperature) << "run " << k;
    EXPECT_EQ(opened.runs[k].wireTemperature, saved.runs[k].wireTemperature) << "run " << k;
    // The result writer is the judge: the same document, number for number.
    EXPECT_EQ(ResultJson(b), ResultJson(a)) << "run " << k;
    EXPECT_EQ(b.converged, a.converged);
    EXPECT_EQ(b.failure, a.failure);
    ExpectSameBits(b.flowRate, a.flowRate, "flow rate");
    ExpectSameBits(b.wireTension, a.wireTension, "tension");
    ASSERT_EQ(b.stations.size(), a.stations.size());
    if (!a.stations.empty()) ExpectSameBits(b.stations.back().u[7], a.stations.back().u[7], "u");
    for (const ParameterInfo& info : kParameters) ExpectSameBits(b.inputs.*info.field, a.inputs.*info.field, "input");
  }
  // Saved again, it is the same file.
  EXPECT_EQ(SessionJson(opened), SessionJson(saved));
}

TEST_F(SessionFileTest, AnEmptySessionHasNoMeltNoSweepAndNoRuns) {
  Session empty;
  empty.inputTexts = DefaultParameterTexts();
  const Session opened = SessionFromJson(SessionJson(empty));
  EXPECT_TRUE(opened.melt.empty());
  EXPECT_FALSE(opened.meltTemperature.has_value());
  EXPECT_FALSE(opened.sweep.has_value());
  EXPECT_TRUE(opened.runs.empty());
  EXPECT_EQ(opened.inputTexts, empty.inputTexts);
}

TEST_F(SessionFileTest, ASessionSavedBeforeMeltTemperaturesOpensWithNone) {
  nlohmann::json document = nlohmann::json::parse(SessionJson(FullSession()));
  for (const char* key : {"melt_temperature", "die_temperature", "wire_temperature"}) document.erase(key);
  for (auto& run : document["runs"]) run.erase("die_temperature");
  const Session opened = SessionFromJson(document.dump());
  EXPECT_FALSE(opened.meltTemperature.has_value());
  EXPECT_FALSE(opened.dieTemperature.has_value());
  EXPECT_FALSE(opened.wireTemperature.has_value());
  ASSERT_EQ(opened.runs.size(), 3u);
  EXPECT_FALSE(opened.runs[1].dieTemperature.has_value());
}

TEST_F(SessionFileTest, AThermalSweepMapsItsLargestTemperature) {
  nlohmann::json document = nlohmann::json::parse(SessionJson(FullSession()));
  document["sweep"]["map"] = "max_temperature";
  EXPECT_EQ(SessionFromJson(document.dump()).sweep->mapQuantity, "max_temperature");
}

TEST_F(SessionFileTest, WhatIsNotASessionIsRefusedWithItsReason) {
  const std::string good = SessionJson(FullSession());
  auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json document = nlohmann::json::parse(good);
    edit(document);
    return document.dump();
  };
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {good.substr(0, good.size() / 2), "not a JSON object"},  // cut short
      {R"({"format": "something else", "version": 1})", "\"format\""},
      {edited([](auto& d) { d["version"] = 2; }), "newer Veltrano"},
      {edited([](auto& d) { d["method"] = "guess"; }), "unknown \"method\""},
      {edited([](auto& d) { d["inputs"].erase("Pin"); }), "no \"Pin\" in the inputs"},
      {edited([](auto& d) { d["inputs"]["R"] = 0.05; }), "\"R\" in the inputs is not a text"},
      {edited([](auto& d) { d["melt"] = "cross"; }), "\"melt\""},
      {edited([](auto& d) { d["melt_temperature"] = "hot"; }), "\"melt_temperature\""},
      {edited([](auto& d) { d["die_temperature"] = "hot"; }), "\"die_temperature\" in the file"},
      {edited([](auto& d) { d["runs"][0]["wire_temperature"] = true; }), "\"wire_temperature\" in a run"},
      {edited([](auto& d) { d["sweep"]["ranges"][0]["input"] = "Q"; }), "unknown input \"Q\""},
      {edited([](auto& d) { d["sweep"]["ranges"][0]["count"] = -3; }), "\"count\""},
      {edited([](auto& d) { d["sweep"]["map"] = "viscosity"; }), "unknown result \"viscosity\""},
      {edited([](auto& d) { d["runs"][0]["result"]["stations"][3]["u"].erase(0); }), "21 numbers"},
      {edited([](auto& d) { d["runs"][1]["result"].erase("method"); }), "result is damaged"},
  };
  for (const auto& [text, reason] : rows) {
    try {
      SessionFromJson(text);
      ADD_FAILURE() << "read: " << reason;
    } catch (const SessionFileError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadSessionFile(PathOf("missing.json")), SessionFileError);
  EXPECT_THROW(ReadSessionFile(dir.string()), SessionFileError);  // a folder opens but cannot be read
}

TEST_F(SessionFileTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
  const std::string path = PathOf("day.json");
  WriteSessionFile(path, FullSession());
  const std::string before = testing::ReadBytes(path);
  EXPECT_THROW(WriteSessionFile(PathOf("no-such-folder/day.json"), FullSession()), ReportWriteError);
  Session withBadMelt = FullSession();
  withBadMelt.melt = "[1]";
  EXPECT_THROW(WriteSessionFile(path, withBadMelt), std::invalid_argument);
  EXPECT_EQ(testing::ReadBytes(path), before);
}

}  // namespace
}  // namespace veltrano
