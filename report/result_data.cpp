#include "report/result_data.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "model/melt_json.h"
#include "model/parameters.h"

namespace veltrano {

namespace {

using Json = nlohmann::ordered_json;

Json StationJson(const Station& station) {
  Json u = Json::array();
  for (double value : station.u) u.push_back(value);
  return Json{{"z", station.z},
              {"rd", station.rd},
              {"p", station.p},
              {"dpdz", station.dpdz},
              {"u", std::move(u)},
              {"tau_wire", station.tauWire},
              {"tau_wall", station.tauWall}};
}

}  // namespace

std::string RoundTripText(double value) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

std::string ResultJson(const CalculationResult& result) {
  Json document;
  document["method"] = std::string(MethodName(result.method));
  if (result.method == Method::Precise) document["tolerance"] = result.tolerance;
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
    document["results"] = Json{{"flow_rate", result.flowRate},
                               {"coating_thickness", result.coatingThickness},
                               {"wire_tension", result.wireTension},
                               {"inlet_pressure", result.inletPressure}};
  } else {
    document["results"] = nullptr;
    document["error"] = result.failure;
  }
  Json stations = Json::array();
  for (const Station& station : result.stations) stations.push_back(StationJson(station));
  document["stations"] = std::move(stations);
  return document.dump(1) + "\n";
}

std::optional<CalculationResult> ResultFromJson(std::string_view text) {
  try {
    const Json document = Json::parse(text);
    CalculationResult result;
    const std::optional<Method> method = MethodFromName(document.at("method").get<std::string>());
    if (!method) return std::nullopt;
    result.method = *method;
    if (document.contains("tolerance")) result.tolerance = document["tolerance"].get<double>();
    for (const ParameterInfo& info : kParameters) {
      result.inputs.*info.field = document.at("inputs").at(std::string(info.name)).get<double>();
    }
    result.converged = document.at("converged").get<bool>();
    result.passes = document.at("passes").get<int>();
    if (result.converged) {
      const Json& results = document.at("results");
      result.flowRate = results.at("flow_rate").get<double>();
      result.coatingThickness = results.at("coating_thickness").get<double>();
      result.wireTension = results.at("wire_tension").get<double>();
      result.inletPressure = results.at("inlet_pressure").get<double>();
    } else {
      result.failure = document.at("error").get<std::string>();
    }
    for (const Json& row : document.at("stations")) {
      Station station;
      station.z = row.at("z").get<double>();
      station.rd = row.at("rd").get<double>();
      station.p = row.at("p").get<double>();
      station.dpdz = row.at("dpdz").get<double>();
      const Json& u = row.at("u");
      if (u.size() != station.u.size()) return std::nullopt;
      for (std::size_t node = 0; node < station.u.size(); ++node) station.u[node] = u[node].get<double>();
      station.tauWire = row.at("tau_wire").get<double>();
      station.tauWall = row.at("tau_wall").get<double>();
      result.stations.push_back(station);
    }
    return result;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::string ResultCsv(const CalculationResult& result) {
  std::string text = "z (cm),rd (cm),p (Pa),dpdz (Pa/cm)";
  for (int node = 0; node < kStationPoints; ++node) text += ",u" + std::to_string(node) + " (cm/s)";
  text += ",tau_wire (Pa),tau_wall (Pa)\n";
  for (const Station& station : result.stations) {
    text += RoundTripText(station.z);
    for (double value : {station.rd, station.p, station.dpdz}) text += "," + RoundTripText(value);
    for (double value : station.u) text += "," + RoundTripText(value);
    text += "," + RoundTripText(station.tauWire) + "," + RoundTripText(station.tauWall) + "\n";
  }
  return text;
}

}  // namespace veltrano
