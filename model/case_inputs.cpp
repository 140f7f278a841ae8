#include "model/case_inputs.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "model/temperature_shift.h"

namespace veltrano {

std::optional<BoundaryTemperature> ParseBoundaryTemperature(std::string_view text) {
  if (text == "adiabatic") return BoundaryTemperature{true, 0};
  double value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return std::nullopt;
  return BoundaryTemperature{false, value};
}

std::string BoundaryTemperatureText(const BoundaryTemperature& boundary) {
  if (boundary.adiabatic) return "adiabatic";
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, boundary.temperature);
  return std::string(text, end.ptr);
}

std::shared_ptr<const MeltDescription> EffectiveMelt(const CaseInputs& inputs) {
  if (inputs.melt) return inputs.melt;
  return std::make_shared<const MeltDescription>(TruncatedPowerLawMelt(inputs.params));
}

std::optional<double> EffectiveMeltTemperature(const CaseInputs& inputs) {
  if (inputs.meltTemperature) return inputs.meltTemperature;
  if (inputs.melt) return inputs.melt->shift.ReferenceTemperature();
  return std::nullopt;
}

double CaseShiftFactor(const CaseInputs& inputs) {
  const std::optional<double> temperature = EffectiveMeltTemperature(inputs);
  if (!inputs.melt || !temperature) return 1;
  return ShiftFactor(inputs.melt->shift, *temperature);
}

ParameterSet EchoedParameters(const CaseInputs& inputs) {
  ParameterSet params = inputs.params;
  if (inputs.melt && inputs.melt->model == ViscosityModel::TruncatedPowerLaw) {
    const NamedValues& p = inputs.melt->parameters;
    params.Eta0 = p.at("eta0");
    params.Gamma0 = p.at("gamma0");
    params.GammaCr = p.at("gammacr");
    params.PowerIndex = p.at("n");
  }
  return params;
}

}  // namespace veltrano
