#include "model/case_inputs.h"

#include "model/temperature_shift.h"

namespace veltrano {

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
