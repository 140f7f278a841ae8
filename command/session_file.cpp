#include "command/session_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>

#include "model/result_quantity.h"
#include "report/output_file.h"
#include "report/result_data.h"
#include "study/study_inputs.h"
#include "study/sweep.h"

namespace veltrano {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "veltrano-session";
constexpr int kVersion = 1;

[[noreturn]] void Fail(const std::string& why) { throw SessionFileError("Not a Veltrano session: " + why + "."); }

Json InputsJson(const ParameterTexts& texts) {
  Json inputs = Json::object();
  for (std::size_t row = 0; row < texts.size(); ++row) inputs[std::string(kParameters[row].name)] = texts[row];
  return inputs;
}

// A wall as the result documents write it: null for the melt temperature,
// a number of degC, or "adiabatic".
Json WallJson(const std::optional<BoundaryTemperature>& wall) {
  if (!wall) return nullptr;
  return wall->adiabatic ? Json("adiabatic") : Json(wall->temperature);
}

// Absent (files saved before the window had them) or null: the melt temperature.
std::optional<BoundaryTemperature> ReadWall(const Json& object, const char* key, const char* where) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  const Json& value = object.at(key);
  if (value.is_number()) return BoundaryTemperature{false, value.get<double>()};
  if (value.is_string() && value.get<std::string>() == "adiabatic") return BoundaryTemperature{true, 0};
  Fail(std::string("\"") + key + "\" in " + where + " is neither a temperature, \"adiabatic\" nor null");
}

Json SweepJson(const SweepSetup& sweep) {
  Json ranges = Json::array();
  for (const SweepRangeSetup& range : sweep.ranges) {
    ranges.push_back(Json{{"input", range.input},
                          {"from", range.from},
                          {"to", range.to},
                          {"count", range.count},
                          {"logarithmic", range.logarithmic}});
  }
  return Json{
      {"ranges", std::move(ranges)}, {"two_inputs", sweep.twoInputs}, {"method", std::string(MethodName(sweep.method))},
      {"target", sweep.target},      {"tolerance", sweep.tolerance},  {"map", sweep.mapQuantity},
      {"points", sweep.showPoints}};
}

const Json& At(const Json& object, const char* key, const char* where) {
  if (!object.is_object() || !object.contains(key)) Fail(std::string("no \"") + key + "\" in " + where);
  return object.at(key);
}

std::string Text(const Json& object, const char* key, const char* where) {
  const Json& value = At(object, key, where);
  if (!value.is_string()) Fail(std::string("\"") + key + "\" in " + where + " is not a text");
  return value.get<std::string>();
}

bool Flag(const Json& object, const char* key, const char* where) {
  const Json& value = At(object, key, where);
  if (!value.is_boolean()) Fail(std::string("\"") + key + "\" in " + where + " is not true or false");
  return value.get<bool>();
}

Method MethodOf(const Json& object, const char* where) {
  const std::optional<Method> method = MethodFromName(Text(object, "method", where));
  if (!method) Fail(std::string("an unknown \"method\" in ") + where);
  return *method;
}

ParameterTexts ReadInputs(const Json& object, const char* where) {
  const Json& inputs = At(object, "inputs", where);
  ParameterTexts texts;
  for (std::size_t row = 0; row < texts.size(); ++row) {
    texts[row] = Text(inputs, std::string(kParameters[row].name).c_str(), "the inputs");
  }
  return texts;
}

SweepSetup ReadSweep(const Json& object) {
  SweepSetup sweep;
  const Json& ranges = At(object, "ranges", "the sweep");
  if (!ranges.is_array() || ranges.size() > 2) Fail("the sweep's \"ranges\" are not one or two");
  for (const Json& range : ranges) {
    SweepRangeSetup setup;
    setup.input = Text(range, "input", "a sweep range");
    if (StudyInputIndex(setup.input) < 0) Fail("a sweep range varies an unknown input \"" + setup.input + "\"");
    setup.from = Text(range, "from", "a sweep range");
    setup.to = Text(range, "to", "a sweep range");
    const Json& count = At(range, "count", "a sweep range");
    if (!count.is_number_integer() || count.get<long long>() < 1 || count.get<long long>() > 1000000) {
      Fail("a sweep range's \"count\" is not a count");
    }
    setup.count = count.get<int>();
    setup.logarithmic = Flag(range, "logarithmic", "a sweep range");
    sweep.ranges.push_back(std::move(setup));
  }
  sweep.twoInputs = Flag(object, "two_inputs", "the sweep");
  sweep.method = MethodOf(object, "the sweep");
  sweep.target = Text(object, "target", "the sweep");
  sweep.tolerance = Text(object, "tolerance", "the sweep");
  sweep.mapQuantity = Text(object, "map", "the sweep");
  const auto thermalColumn = [&sweep] {
    const std::span<const std::string_view> columns = ThermalColumns();
    return std::find(columns.begin(), columns.end(), sweep.mapQuantity) != columns.end();
  };
  if (!sweep.mapQuantity.empty() && !ResultQuantityFromName(sweep.mapQuantity) && !thermalColumn()) {
    Fail("the sweep maps an unknown result \"" + sweep.mapQuantity + "\"");
  }
  sweep.showPoints = Flag(object, "points", "the sweep");
  return sweep;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string SessionJson(const Session& session) {
  Json document;
  document["format"] = kFormat;
  document["version"] = kVersion;
  document["method"] = std::string(MethodName(session.method));
  document["inputs"] = InputsJson(session.inputTexts);
  document["report_name"] = session.reportName;
  if (session.melt.empty()) {
    document["melt"] = nullptr;
  } else {
    Json melt = Json::parse(session.melt, nullptr, false);
    if (melt.is_discarded() || !melt.is_object()) {
      throw std::invalid_argument("The melt description is not a JSON object.");
    }
    document["melt"] = std::move(melt);
  }
  document["melt_temperature"] = session.meltTemperature ? Json(*session.meltTemperature) : Json(nullptr);
  document["die_temperature"] = WallJson(session.dieTemperature);
  document["wire_temperature"] = WallJson(session.wireTemperature);
  document["sweep"] = session.sweep ? SweepJson(*session.sweep) : Json(nullptr);
  Json runs = Json::array();
  for (const SessionRun& run : session.runs) {
    runs.push_back(Json{{"inputs", InputsJson(run.inputTexts)},
                        {"die_temperature", WallJson(run.dieTemperature)},
                        {"wire_temperature", WallJson(run.wireTemperature)},
                        {"result", Json::parse(ResultJson(run.result))}});
  }
  document["runs"] = std::move(runs);
  // A text that is not UTF-8 (a file name in another encoding) must not
  // stop the session from being saved.
  return document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Session SessionFromJson(std::string_view json) {
  const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) Fail("the file is not a JSON object");
  if (!document.contains("format") || document["format"] != kFormat) Fail("it has no \"format\": \"veltrano-session\"");
  const Json& version = At(document, "version", "the file");
  if (!version.is_number_integer() || version.get<long long>() < 1) Fail("its \"version\" is not a version");
  if (version.get<long long>() > kVersion) {
    throw SessionFileError("The session was saved by a newer Veltrano (session version " +
                           std::to_string(version.get<long long>()) + "); this one reads version " +
                           std::to_string(kVersion) + ".");
  }
  Session session;
  session.method = MethodOf(document, "the file");
  session.inputTexts = ReadInputs(document, "the file");
  session.reportName = Text(document, "report_name", "the file");
  const Json& melt = At(document, "melt", "the file");
  if (melt.is_object()) {
    session.melt = melt.dump();
  } else if (!melt.is_null()) {
    Fail("\"melt\" is neither an object nor null");
  }
  // Absent from the sessions saved before the window chose melts.
  if (document.contains("melt_temperature")) {
    const Json& temperature = document.at("melt_temperature");
    if (temperature.is_number()) {
      session.meltTemperature = temperature.get<double>();
    } else if (!temperature.is_null()) {
      Fail("\"melt_temperature\" is neither a number nor null");
    }
  }
  session.dieTemperature = ReadWall(document, "die_temperature", "the file");
  session.wireTemperature = ReadWall(document, "wire_temperature", "the file");
  const Json& sweep = At(document, "sweep", "the file");
  if (sweep.is_object()) {
    session.sweep = ReadSweep(sweep);
  } else if (!sweep.is_null()) {
    Fail("\"sweep\" is neither an object nor null");
  }
  const Json& runs = At(document, "runs", "the file");
  if (!runs.is_array()) Fail("\"runs\" is not a list");
  for (const Json& run : runs) {
    SessionRun read;
    read.inputTexts = ReadInputs(run, "a run");
    read.dieTemperature = ReadWall(run, "die_temperature", "a run");
    read.wireTemperature = ReadWall(run, "wire_temperature", "a run");
    try {
      read.result = ResultFromJson(At(run, "result", "a run").dump());
    } catch (const std::invalid_argument& e) {
      Fail(std::string("a run's result is damaged (") + e.what() + ")");
    }
    session.runs.push_back(std::move(read));
  }
  return session;
}

void WriteSessionFile(const std::string& path, const Session& session) { WriteOutputFile(path, SessionJson(session)); }

Session ReadSessionFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw SessionFileError("The session \"" + path + "\" can not open.");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, read);
    if (bytes.size() > kMaxSessionFileBytes) Fail("the file is larger than any session");
    if (read < sizeof buffer) break;
  }
  if (std::ferror(file.get())) throw SessionFileError("The session \"" + path + "\" can not be read.");
  return SessionFromJson(bytes);
}

}  // namespace veltrano
