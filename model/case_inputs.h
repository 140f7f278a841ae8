#pragma once
// The inputs of one calculation as one value: the die and process inputs,
// the melt, and the melt's temperature.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/melt.h"
#include "model/parameters.h"

namespace veltrano {

// A boundary of the gap in the thermal method: held at a temperature, or
// adiabatic.
struct BoundaryTemperature {
  bool adiabatic = false;
  double temperature = 0;  // degC, unless adiabatic

  bool operator==(const BoundaryTemperature&) const = default;
};

// "adiabatic", or a temperature in degC written with "." ("210", "1.5e2");
// nothing when the text is neither.
std::optional<BoundaryTemperature> ParseBoundaryTemperature(std::string_view text);
// The text that reads back as the same boundary.
std::string BoundaryTemperatureText(const BoundaryTemperature& boundary);

struct CaseInputs {
  ParameterSet params;
  // None: the truncated power law of params' four melt constants.
  std::shared_ptr<const MeltDescription> melt;
  // degC; none: the melt's reference temperature.
  std::optional<double> meltTemperature;
  // The die wall's and the wire's temperatures, for the thermal method;
  // none: the melt temperature.
  std::optional<BoundaryTemperature> dieTemperature;
  std::optional<BoundaryTemperature> wireTemperature;

  CaseInputs() = default;
  // The die inputs with the truncated power law of their melt constants.
  CaseInputs(const ParameterSet& parameters) : params(parameters) {}  // NOLINT: implicit on purpose
  CaseInputs(const ParameterSet& parameters, std::shared_ptr<const MeltDescription> meltDescription,
             std::optional<double> temperature = std::nullopt)
      : params(parameters), melt(std::move(meltDescription)), meltTemperature(temperature) {}
};

// The melt a case calculates: its description, or the truncated power law
// of the four melt constants.
std::shared_ptr<const MeltDescription> EffectiveMelt(const CaseInputs& inputs);

// The melt temperature: the given one, else the melt's reference
// temperature; nothing when neither is known (a law without a shift).
std::optional<double> EffectiveMeltTemperature(const CaseInputs& inputs);

// The shift factor aT at the melt temperature; 1 at the reference.
double CaseShiftFactor(const CaseInputs& inputs);

// The die inputs as a report echoes them: with a truncated-power-law melt,
// its four constants in place of params' own.
ParameterSet EchoedParameters(const CaseInputs& inputs);

}  // namespace veltrano
