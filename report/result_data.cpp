#include "report/result_data.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "model/melt_json.h"
#include "model/parameters.h"
#include "model/result_quantity.h"
#include "model/result_warning.h"

namespace veltrano {

namespace {

using Json = nlohmann::ordered_json;

Json StationJson(const Station& station) {
  Json u = Json::array();
  for (double value : station.u) u.push_back(value);
  if (station.temperatures) {
    const std::array<double, 3>& t = *station.temperatures;
    return Json{{"z", station.z},
                {"rd", station.rd},
                {"p", station.p},
                {"dpdz", station.dpdz},
                {"u", std::move(u)},
                {"tau_wire", station.tauWire},
                {"tau_wall", station.tauWall},
                {"t_wire", t[0]},
                {"t_mean", t[1]},
                {"t_wall", t[2]}};
  }
  return Json{{"z", station.z},
              {"rd", station.rd},
              {"p", station.p},
              {"dpdz", station.dpdz},
              {"u", std::move(u)},
              {"tau_wire", station.tauWire},
              {"tau_wall", station.tauWall}};
}

Json BoundaryJson(const BoundaryTemperature& boundary) {
  return boundary.adiabatic ? Json("adiabatic") : Json(boundary.temperature);
}

BoundaryTemperature BoundaryFromJson(const Json& value) {
  if (value.is_string() && value.get<std::string>() == "adiabatic") return {true, 0};
  if (!value.is_number()) throw std::invalid_argument("Not a result document: a wall temperature is not a number.");
  return {false, value.get<double>()};
}

// The reading side of the keys above; every miss names its key.
class Reader {
 public:
  static const Json& At(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) Fail(std::string("no \"") + key + "\"");
    return object.at(key);
  }
  static double Number(const Json& object, const char* key) {
    const Json& value = At(object, key);
    if (!value.is_number()) Fail(std::string("\"") + key + "\" is not a number");
    return value.get<double>();
  }
  [[noreturn]] static void Fail(const std::string& why) {
    throw std::invalid_argument("Not a result document: " + why + ".");
  }

  static Station ReadStation(const Json& object) {
    Station station;
    station.z = Number(object, "z");
    station.rd = Number(object, "rd");
    station.p = Number(object, "p");
    station.dpdz = Number(object, "dpdz");
    const Json& u = At(object, "u");
    if (!u.is_array() || u.size() != station.u.size()) Fail("a station's \"u\" is not 21 numbers");
    for (std::size_t node = 0; node < station.u.size(); ++node) {
      if (!u[node].is_number()) Fail("a station's \"u\" is not 21 numbers");
      station.u[node] = u[node].get<double>();
    }
    station.tauWire = Number(object, "tau_wire");
    station.tauWall = Number(object, "tau_wall");
    if (object.contains("t_wire")) {
      station.temperatures =
          std::array<double, 3>{Number(object, "t_wire"), Number(object, "t_mean"), Number(object, "t_wall")};
    }
    return station;
  }
};

}  // namespace

std::string RoundTripText(double value) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

Json WarningsJson(std::span<const ResultWarning> warnings) {
  Json list = Json::array();
  for (const ResultWarning& warning : warnings) {
    list.push_back(Json{{"kind", std::string(WarningKindName(warning.kind))}, {"message", warning.message}});
  }
  return list;
}

std::string ResultJson(const CalculationResult& result) {
  Json document;
  document["method"] = std::string(MethodName(result.method));
  if (InfoOf(result.method).tolerance) document["tolerance"] = result.tolerance;
  Json inputs = Json::object();
  for (const ParameterInfo& info : kParameters) inputs[std::string(info.name)] = result.inputs.*info.field;
  document["inputs"] = std::move(inputs);
  // The melt calculated, whole, and its temperature (null for a law that
  // does not shift with temperature).
  if (result.melt) document["melt"] = MeltToJson(*result.melt);
  document["melt_temperature"] = result.meltTemperature ? Json(*result.meltTemperature) : Json(nullptr);
  document["converged"] = result.converged;
  document["passes"] = result.passes;
  if (result.converged) {
    Json results = Json{{"flow_rate", result.flowRate},
                        {"coating_thickness", result.coatingThickness},
                        {"wire_tension", result.wireTension},
                        {"inlet_pressure", result.inletPressure}};
    // Then the rest of the quantities a study tabulates, under their names.
    for (const ResultQuantityInfo& info : ResultQuantities()) {
      const std::string name(info.name);
      if (!results.contains(name)) results[name] = result.*info.field;
    }
    document["results"] = std::move(results);
    if (result.thermal) {
      const ThermalResults& heat = *result.thermal;
      Json& results = document["results"];
      results["outlet_mean_temperature"] = heat.outletMeanTemperature;
      results["max_temperature"] = heat.maxTemperature;
      results["max_temperature_z"] = heat.maxTemperatureZ;
      results["max_temperature_r"] = heat.maxTemperatureR;
      results["die_heat_flow"] = heat.dieHeatFlow;
      results["wire_heat_flow"] = heat.wireHeatFlow;
      results["dissipated_power"] = heat.dissipatedPower;
      results["brinkman_number"] = heat.brinkmanNumber;
      results["graetz_number"] = heat.graetzNumber;
      Json backflow = nullptr;
      if (heat.backflow) {
        backflow = Json{{"z_start", heat.backflowZStart},
                        {"z_end", heat.backflowZEnd},
                        {"gap_start", heat.backflowGapStart},
                        {"gap_end", heat.backflowGapEnd}};
      }
      document["thermal"] = Json{{"inlet_temperature", heat.inletTemperature},
                                 {"die_temperature", BoundaryJson(heat.die)},
                                 {"wire_temperature", BoundaryJson(heat.wire)},
                                 {"cells", heat.cells},
                                 {"slabs", heat.slabs},
                                 {"coupling_iterations", heat.couplingIterations},
                                 {"backflow", std::move(backflow)}};
    }
  } else {
    document["results"] = nullptr;
    document["error"] = result.failure;
  }
  document["warnings"] = WarningsJson(result.warnings);
  Json stations = Json::array();
  for (const Station& station : result.stations) stations.push_back(StationJson(station));
  document["stations"] = std::move(stations);
  return document.dump(1) + "\n";
}

CalculationResult ResultFromJson(std::string_view json) {
  const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) Reader::Fail("not a JSON object");
  const Reader read;
  CalculationResult result;
  const Json& method = read.At(document, "method");
  const std::optional<Method> known = method.is_string() ? MethodFromName(method.get<std::string>()) : std::nullopt;
  if (!known) Reader::Fail("an unknown \"method\"");
  result.method = *known;
  if (InfoOf(result.method).tolerance) result.tolerance = read.Number(document, "tolerance");
  const Json& inputs = read.At(document, "inputs");
  for (const ParameterInfo& info : kParameters)
    result.inputs.*info.field = read.Number(inputs, std::string(info.name).c_str());
  if (document.contains("melt")) {
    try {
      result.melt = std::make_shared<const MeltDescription>(MeltFromJson(document["melt"]));
    } catch (const std::exception& error) {
      Reader::Fail(std::string("\"melt\": ") + error.what());
    }
  }
  if (document.contains("melt_temperature") && !document["melt_temperature"].is_null()) {
    result.meltTemperature = read.Number(document, "melt_temperature");
  }
  const Json& converged = read.At(document, "converged");
  if (!converged.is_boolean()) Reader::Fail("\"converged\" is not true or false");
  result.converged = converged.get<bool>();
  const Json& passes = read.At(document, "passes");
  if (!passes.is_number_integer() || passes.get<long long>() < 0 || passes.get<long long>() > 1000000) {
    Reader::Fail("\"passes\" is not a count");
  }
  result.passes = passes.get<int>();
  if (result.converged) {
    const Json& results = read.At(document, "results");
    result.flowRate = read.Number(results, "flow_rate");
    result.coatingThickness = read.Number(results, "coating_thickness");
    result.wireTension = read.Number(results, "wire_tension");
    result.inletPressure = read.Number(results, "inlet_pressure");
    if (document.contains("thermal")) {
      const Json& thermal = document["thermal"];
      ThermalResults heat;
      heat.outletMeanTemperature = read.Number(results, "outlet_mean_temperature");
      heat.maxTemperature = read.Number(results, "max_temperature");
      heat.maxTemperatureZ = read.Number(results, "max_temperature_z");
      heat.maxTemperatureR = read.Number(results, "max_temperature_r");
      heat.dieHeatFlow = read.Number(results, "die_heat_flow");
      heat.wireHeatFlow = read.Number(results, "wire_heat_flow");
      heat.dissipatedPower = read.Number(results, "dissipated_power");
      heat.brinkmanNumber = read.Number(results, "brinkman_number");
      heat.graetzNumber = read.Number(results, "graetz_number");
      heat.inletTemperature = read.Number(thermal, "inlet_temperature");
      heat.die = BoundaryFromJson(read.At(thermal, "die_temperature"));
      heat.wire = BoundaryFromJson(read.At(thermal, "wire_temperature"));
      heat.cells = static_cast<int>(read.Number(thermal, "cells"));
      heat.slabs = static_cast<int>(read.Number(thermal, "slabs"));
      heat.couplingIterations = static_cast<int>(read.Number(thermal, "coupling_iterations"));
      const Json& backflow = read.At(thermal, "backflow");
      if (!backflow.is_null()) {
        heat.backflow = true;
        heat.backflowZStart = read.Number(backflow, "z_start");
        heat.backflowZEnd = read.Number(backflow, "z_end");
        heat.backflowGapStart = read.Number(backflow, "gap_start");
        heat.backflowGapEnd = read.Number(backflow, "gap_end");
      }
      result.thermal = heat;
    }
    // Documents written before the shear results were added lack them.
    for (const ResultQuantityInfo& info : ResultQuantities()) {
      const std::string name(info.name);
      if (results.contains(name)) result.*info.field = read.Number(results, name.c_str());
    }
  } else {
    const Json& error = read.At(document, "error");
    if (!error.is_string()) Reader::Fail("\"error\" is not a text");
    result.failure = error.get<std::string>();
  }
  if (document.contains("warnings")) {
    const Json& warnings = document["warnings"];
    if (!warnings.is_array()) Reader::Fail("\"warnings\" is not a list");
    for (const Json& warning : warnings) {
      const Json& kind = read.At(warning, "kind");
      const std::optional<WarningKind> known =
          kind.is_string() ? WarningKindFromName(kind.get<std::string>()) : std::nullopt;
      if (!known) Reader::Fail("a warning of an unknown \"kind\"");
      const Json& message = read.At(warning, "message");
      if (!message.is_string()) Reader::Fail("a warning's \"message\" is not a text");
      result.warnings.push_back({*known, message.get<std::string>()});
    }
  }
  const Json& stations = read.At(document, "stations");
  if (!stations.is_array()) Reader::Fail("\"stations\" is not a list");
  result.stations.reserve(stations.size());
  for (const Json& station : stations) result.stations.push_back(read.ReadStation(station));
  return result;
}

std::string ResultCsv(const CalculationResult& result) {
  std::string text = "z (cm),rd (cm),p (Pa),dpdz (Pa/cm)";
  for (int node = 0; node < kStationPoints; ++node) text += ",u" + std::to_string(node) + " (cm/s)";
  text += ",tau_wire (Pa),tau_wall (Pa)";
  const bool temperatures = !result.stations.empty() && result.stations.front().temperatures.has_value();
  if (temperatures) text += ",T_wire (degC),T_mean (degC),T_wall (degC)";
  text += "\n";
  for (const Station& station : result.stations) {
    text += RoundTripText(station.z);
    for (double value : {station.rd, station.p, station.dpdz}) text += "," + RoundTripText(value);
    for (double value : station.u) text += "," + RoundTripText(value);
    text += "," + RoundTripText(station.tauWire) + "," + RoundTripText(station.tauWall);
    if (temperatures && station.temperatures) {
      for (double value : *station.temperatures) text += "," + RoundTripText(value);
    }
    text += "\n";
  }
  return text;
}

}  // namespace veltrano
