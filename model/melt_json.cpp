#include "model/melt_json.h"

#include <nlohmann/json.hpp>

#include "model/errors.h"

namespace veltrano {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void Refuse(const std::string& field, const std::string& message) {
  throw MeltDescriptionError(field, message);
}

const char* TypeName(const Json& value) {
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a text";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  if (value.is_boolean()) return "true or false";
  return "null";
}

double Number(const Json& value, const std::string& field) {
  if (!value.is_number()) Refuse(field, "The field " + field + " is " + TypeName(value) + ", not a number.");
  return value.get<double>();
}

std::string Text(const Json& value, const std::string& field) {
  if (!value.is_string()) Refuse(field, "The field " + field + " is " + TypeName(value) + ", not a text.");
  return value.get<std::string>();
}

void RequireObject(const Json& value, const std::string& field) {
  if (!value.is_object()) Refuse(field, "The field " + field + " is " + TypeName(value) + ", not an object.");
}

NamedValues Numbers(const Json& object, const std::string& path, std::initializer_list<std::string_view> skip = {}) {
  NamedValues values;
  for (const auto& [key, value] : object.items()) {
    bool skipped = false;
    for (std::string_view name : skip) skipped = skipped || name == key;
    if (!skipped) values[key] = Number(value, path + key);
  }
  return values;
}

TemperatureShift ShiftFrom(const Json& json) {
  RequireObject(json, "temperature_shift");
  if (!json.contains("kind")) Refuse("temperature_shift.kind", "The temperature shift has no kind.");
  const std::string kind = Text(json["kind"], "temperature_shift.kind");
  const std::optional<ShiftKind> known = ShiftKindFromName(kind);
  if (!known) {
    std::string kinds;
    for (const ShiftKindInfo& info : ShiftKinds()) kinds += (kinds.empty() ? "" : ", ") + std::string(info.name);
    Refuse("temperature_shift.kind", "The temperature shift's kind \"" + kind + "\" is none of " + kinds + ".");
  }
  TemperatureShift shift;
  shift.kind = *known;
  shift.values = Numbers(json, "temperature_shift.", {"kind"});
  return shift;
}

CheckPoint CheckPointFrom(const Json& json, const std::string& path) {
  RequireObject(json, path);
  CheckPoint point;
  bool seen[3] = {false, false, false};
  for (const auto& [key, value] : json.items()) {
    std::string field = path;
    field += '.';
    field += key;
    if (key == "temperature") {
      point.temperature = Number(value, field);
      seen[0] = true;
    } else if (key == "shear_rate") {
      point.shearRate = Number(value, field);
      seen[1] = true;
    } else if (key == "viscosity") {
      point.viscosity = Number(value, field);
      seen[2] = true;
    } else if (key == "source") {
      point.source = Text(value, field);
    } else {
      Refuse(field, "A check point has no field \"" + key +
                        "\"; its fields are temperature, shear_rate, viscosity "
                        "and source.");
    }
  }
  const char* names[3] = {"temperature", "shear_rate", "viscosity"};
  for (int i = 0; i < 3; ++i) {
    if (!seen[i]) Refuse(path + "." + names[i], "The check point " + path + " has no " + names[i] + ".");
  }
  return point;
}

FitSummary FitFrom(const Json& json) {
  RequireObject(json, "fit");
  FitSummary fit;
  for (const auto& [key, value] : json.items()) {
    if (key == "standard_errors") {
      RequireObject(value, "fit.standard_errors");
      fit.standardErrors = Numbers(value, "fit.standard_errors.");
    } else if (key == "rms_log_error") {
      fit.rmsLogError = Number(value, "fit.rms_log_error");
    } else if (key == "points") {
      const double points = Number(value, "fit.points");
      if (points != std::floor(points) || points > 1e9) {
        Refuse("fit.points", "The fit's number of points fit.points is not a whole number.");
      }
      fit.points = static_cast<int>(points);
    } else {
      Refuse("fit." + key, "The fit has no field \"" + key +
                               "\"; its fields are standard_errors, rms_log_error and "
                               "points.");
    }
  }
  return fit;
}

}  // namespace

MeltDescription MeltFromJson(const Json& json) {
  if (!json.is_object()) Refuse("", std::string("A melt description is a JSON object, not ") + TypeName(json) + ".");
  MeltDescription melt;
  for (const char* required : {"name", "model", "parameters"}) {
    if (!json.contains(required)) Refuse(required, std::string("The melt description has no ") + required + ".");
  }
  for (const auto& [key, value] : json.items()) {
    if (key == "name") {
      melt.name = Text(value, key);
    } else if (key == "model") {
      const std::string model = Text(value, key);
      const std::optional<ViscosityModel> known = ViscosityModelFromName(model);
      if (!known) {
        std::string models;
        for (const ViscosityModelInfo& info : ViscosityModels()) {
          models += (models.empty() ? "" : ", ") + std::string(info.name);
        }
        std::string message = "The model \"" + model + "\" is none of ";
        message += models;
        message += '.';
        Refuse("model", message);
      }
      melt.model = *known;
    } else if (key == "parameters") {
      RequireObject(value, key);
      melt.parameters = Numbers(value, "parameters.");
    } else if (key == "temperature_shift") {
      melt.shift = ShiftFrom(value);
    } else if (key == "source") {
      melt.source = Text(value, key);
    } else if (key == "temperature_range") {
      if (!value.is_array() || value.size() != 2) {
        Refuse(key, "The field temperature_range is not a pair [lowest, highest] of temperatures.");
      }
      melt.temperatureRange = {Number(value[0], "temperature_range[0]"), Number(value[1], "temperature_range[1]")};
    } else if (key == "check_points") {
      if (!value.is_array())
        Refuse(key, std::string("The field check_points is ") + TypeName(value) + ", not an array.");
      for (std::size_t k = 0; k < value.size(); ++k) {
        melt.checkPoints.push_back(CheckPointFrom(value[k], "check_points[" + std::to_string(k) + "]"));
      }
    } else if (key == "fit") {
      melt.fit = FitFrom(value);
    } else {
      bool property = false;
      for (const MeltPropertyInfo& info : MeltProperties()) {
        if (info.rule.name == key) {
          melt.*info.field = Number(value, key);
          property = true;
        }
      }
      if (!property) Refuse(key, "A melt description has no field \"" + key + "\".");
    }
  }
  if (const std::optional<MeltProblem> problem = MeltDescriptionProblem(melt)) {
    Refuse(problem->field, problem->message);
  }
  return melt;
}

MeltDescription ParseMeltDescription(std::string_view text) {
  Json json;
  try {
    json = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& error) {
    Refuse("", std::string("The melt description is not valid JSON: ") + error.what());
  }
  return MeltFromJson(json);
}

Json MeltToJson(const MeltDescription& melt) {
  Json json;
  json["name"] = melt.name;
  const ViscosityModelInfo& model = InfoOf(melt.model);
  json["model"] = std::string(model.name);
  Json parameters = Json::object();
  for (const QuantityRule& rule : model.parameters) {
    const auto found = melt.parameters.find(rule.name);
    if (found != melt.parameters.end()) parameters[std::string(rule.name)] = found->second;
  }
  json["parameters"] = std::move(parameters);
  if (melt.shift.kind != ShiftKind::None || !melt.shift.values.empty()) {
    const ShiftKindInfo& kind = InfoOf(melt.shift.kind);
    Json shift = {{"kind", std::string(kind.name)}};
    for (const QuantityRule& rule : kind.fields) {
      const auto found = melt.shift.values.find(rule.name);
      if (found != melt.shift.values.end()) shift[std::string(rule.name)] = found->second;
    }
    json["temperature_shift"] = std::move(shift);
  }
  for (const MeltPropertyInfo& info : MeltProperties()) {
    if (const std::optional<double>& value = melt.*info.field) json[std::string(info.rule.name)] = *value;
  }
  if (melt.source) json["source"] = *melt.source;
  if (melt.temperatureRange) json["temperature_range"] = {(*melt.temperatureRange)[0], (*melt.temperatureRange)[1]};
  if (!melt.checkPoints.empty()) {
    Json points = Json::array();
    for (const CheckPoint& point : melt.checkPoints) {
      Json object = {
          {"temperature", point.temperature}, {"shear_rate", point.shearRate}, {"viscosity", point.viscosity}};
      if (!point.source.empty()) object["source"] = point.source;
      points.push_back(std::move(object));
    }
    json["check_points"] = std::move(points);
  }
  if (melt.fit) {
    Json errors = Json::object();
    for (const auto& [name, error] : melt.fit->standardErrors) errors[name] = error;
    json["fit"] = {
        {"standard_errors", std::move(errors)}, {"rms_log_error", melt.fit->rmsLogError}, {"points", melt.fit->points}};
  }
  return json;
}

std::string MeltDescriptionText(const MeltDescription& melt) { return MeltToJson(melt).dump(2) + "\n"; }

}  // namespace veltrano
