#include "model/input_rules.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "model/arithmetic.h"
#include "model/temperature_shift.h"

namespace veltrano {

std::optional<InputProblem> GeometryProblem(const ParameterSet& params) {
  // "R1 = 0.3 cm": the input by its name, value and unit.
  const auto named = [&params](std::string_view name) {
    const ParameterInfo& info = kParameters[ParameterRow(name)];
    return std::string(name) + " = " + SixDigitText(params.*info.field) + " " + std::string(info.unit);
  };
  const auto problem = [](std::string_view name, std::string message) {
    return InputProblem{ParameterRow(name), std::move(message)};
  };
  if (!(params.WireRadius > 0)) return problem("R", "The wire radius " + named("R") + " is not positive.");
  for (const char* radius : {"R1", "R2", "R3"}) {
    if (!(params.*kParameters[ParameterRow(radius)].field > params.WireRadius)) {
      return problem(radius,
                     "The die radius " + named(radius) + " is not larger than the wire radius " + named("R") + ".");
    }
  }
  for (const char* length : {"L1", "L2"}) {
    if (params.*kParameters[ParameterRow(length)].field < 0) {
      return problem(length, "The die length " + named(length) + " is negative.");
    }
  }
  if (!(params.WireSpeed > 0)) return problem("U", "The wire speed " + named("U") + " is not positive.");
  return std::nullopt;
}

std::optional<InputProblem> MeltConstantsProblem(const ParameterSet& params) {
  const std::optional<MeltProblem> problem = MeltDescriptionProblem(TruncatedPowerLawMelt(params));
  if (!problem) return std::nullopt;
  // "parameters.eta0": the constant's own input row.
  const std::string name = problem->field.substr(problem->field.find('.') + 1);
  return InputProblem{ParameterRow(name), problem->message};
}

std::optional<InputProblem> CaseProblem(const CaseInputs& inputs) {
  // Finite numbers first: the rules below compare them. With a melt
  // description the four constants play no part.
  const int checked = inputs.melt ? kEditableParameterCount : kParameterCount;
  for (int row = 0; row < checked; ++row) {
    const ParameterInfo& info = kParameters[row];
    const double value = inputs.params.*info.field;
    if (!std::isfinite(value)) {
      return InputProblem{
          row, "The " + QuantityText(info.description, info.name, value, info.unit) + " is not a finite number."};
    }
  }
  if (std::optional<InputProblem> problem = GeometryProblem(inputs.params)) return problem;
  if (!inputs.melt) return MeltConstantsProblem(inputs.params);
  if (const std::optional<MeltProblem> problem = MeltDescriptionProblem(*inputs.melt)) {
    return InputProblem{-1, "The melt \"" + inputs.melt->name + "\": " + problem->message};
  }
  if (const std::optional<double> temperature = EffectiveMeltTemperature(inputs)) {
    if (std::optional<std::string> message = ShiftProblemAt(inputs.melt->shift, *temperature, "melt temperature")) {
      return InputProblem{-1, *message};
    }
  }
  return std::nullopt;
}

std::optional<InputProblem> ThermalInputProblem(const CaseInputs& inputs) {
  const std::shared_ptr<const MeltDescription> melt = EffectiveMelt(inputs);
  std::string missing;
  int count = 0;
  const std::pair<const std::optional<double>*, const char*> properties[] = {
      {&melt->density, "density"},
      {&melt->heatCapacity, "heat_capacity"},
      {&melt->thermalConductivity, "thermal_conductivity"}};
  for (const auto& [value, name] : properties) {
    if (value->has_value()) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
    ++count;
  }
  if (count > 0) {
    return InputProblem{-1, "The thermal method needs the melt's thermal properties: the melt \"" + melt->name +
                                "\" has no " + missing +
                                ". Give them in a melt description file (density kg/m3, heat_capacity J/(kg.K), "
                                "thermal_conductivity W/(m.K))."};
  }
  const std::optional<double> temperature = EffectiveMeltTemperature(inputs);
  if (!temperature) {
    return InputProblem{-1, "The thermal method needs a melt temperature: the melt \"" + melt->name +
                                "\" has no reference temperature; give the melt temperature."};
  }
  const std::pair<const std::optional<BoundaryTemperature>*, const char*> walls[] = {
      {&inputs.dieTemperature, "die temperature"}, {&inputs.wireTemperature, "wire temperature"}};
  for (const auto& [wall, what] : walls) {
    if (!wall->has_value()) continue;
    if (std::optional<std::string> message = WallTemperatureProblem(*melt, **wall, what)) {
      return InputProblem{-1, *message};
    }
  }
  return std::nullopt;
}

std::optional<std::string> WallTemperatureProblem(const MeltDescription& melt, const BoundaryTemperature& wall,
                                                  std::string_view what) {
  if (wall.adiabatic) return std::nullopt;
  const double value = wall.temperature;
  if (!(std::isfinite(value) && value > kAbsoluteZero)) {
    return "The " + std::string(what) + " " + SixDigitText(value) +
           " degC is not a finite temperature above absolute zero.";
  }
  return ShiftProblemAt(melt.shift, value, what);
}

std::optional<std::string> MethodProblem(Method method, const CaseInputs& inputs) {
  if (method != Method::Thermal && (inputs.dieTemperature || inputs.wireTemperature)) {
    return "The die and wire temperatures are for the thermal method alone; the " + std::string(MethodName(method)) +
           " method keeps the melt at one temperature.";
  }
  if (method != Method::Classic || !inputs.melt) return std::nullopt;
  const MeltDescription& melt = *inputs.melt;
  const std::string known = "The classic method knows only the truncated power law at its reference temperature: ";
  if (melt.model != ViscosityModel::TruncatedPowerLaw) {
    return known + "the melt \"" + melt.name + "\" follows the " + std::string(InfoOf(melt.model).name) +
           " model. The precise method calculates any melt.";
  }
  const std::optional<double> reference = melt.shift.ReferenceTemperature();
  if (melt.shift.kind != ShiftKind::None && inputs.meltTemperature && *inputs.meltTemperature != *reference) {
    return known + "the melt temperature " + SixDigitText(*inputs.meltTemperature) +
           " degC is not the melt's reference temperature " + SixDigitText(*reference) +
           " degC. The precise method calculates any melt temperature.";
  }
  return std::nullopt;
}

}  // namespace veltrano
