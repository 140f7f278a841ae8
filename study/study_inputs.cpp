#include "study/study_inputs.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace veltrano {

namespace {

template <int Row>
double GetParameter(const CalculationCase& calculation) {
  return calculation.params.*kParameters[Row].field;
}

template <int Row>
void SetParameter(CalculationCase& calculation, double value) {
  calculation.params.*kParameters[Row].field = value;
}

// A die input: its name, unit and meaning from the die inputs' own table;
// every one may be swept.
template <int Row>
constexpr StudyInput DieInput(bool target) {
  const ParameterInfo& info = kParameters[Row];
  return {info.name, info.unit, info.description, true, target, GetParameter<Row>, SetParameter<Row>};
}

// The melt temperature: the given one, else the melt's reference (NaN for
// a law without a temperature shift).
double GetMeltTemperature(const CalculationCase& calculation) {
  return EffectiveMeltTemperature(calculation).value_or(std::numeric_limits<double>::quiet_NaN());
}
void SetMeltTemperature(CalculationCase& calculation, double value) { calculation.meltTemperature = value; }

// The thermal method's die wall and wire: a held temperature (the melt
// temperature when none is given; NaN when adiabatic or unknown). Setting
// one holds the wall at it.
template <std::optional<BoundaryTemperature> CaseInputs::*Wall>
double GetWallTemperature(const CalculationCase& calculation) {
  const std::optional<BoundaryTemperature>& wall = calculation.*Wall;
  if (!wall) return GetMeltTemperature(calculation);
  return wall->adiabatic ? std::numeric_limits<double>::quiet_NaN() : wall->temperature;
}
template <std::optional<BoundaryTemperature> CaseInputs::*Wall>
void SetWallTemperature(CalculationCase& calculation, double value) {
  calculation.*Wall = BoundaryTemperature{false, value};
}

// A target adjusts the geometry, the process or the melt temperature, not
// the melt's constants.
constexpr std::array<StudyInput, kParameterCount + 3> kInputs = {{
    DieInput<0>(true),    // R
    DieInput<1>(false),   // R1
    DieInput<2>(true),    // R2
    DieInput<3>(true),    // R3
    DieInput<4>(true),    // L1
    DieInput<5>(true),    // L2
    DieInput<6>(true),    // U
    DieInput<7>(true),    // Pin
    DieInput<8>(false),   // eta0
    DieInput<9>(false),   // gamma0
    DieInput<10>(false),  // gammacr
    DieInput<11>(false),  // n
    {"melt_temperature", "degC", "melt temperature", true, true, GetMeltTemperature, SetMeltTemperature},
    {"die_temperature", "degC", "die wall temperature (thermal method)", true, true,
     GetWallTemperature<&CaseInputs::dieTemperature>, SetWallTemperature<&CaseInputs::dieTemperature>},
    {"wire_temperature", "degC", "wire temperature (thermal method)", true, true,
     GetWallTemperature<&CaseInputs::wireTemperature>, SetWallTemperature<&CaseInputs::wireTemperature>},
}};

}  // namespace

std::span<const StudyInput> StudyInputs() { return kInputs; }

int StudyInputIndex(std::string_view name) {
  for (std::size_t k = 0; k < kInputs.size(); ++k) {
    if (kInputs[k].name == name) return static_cast<int>(k);
  }
  return -1;
}

std::string StudyInputNames(bool target) {
  std::vector<std::string_view> names;
  for (const StudyInput& input : kInputs) {
    if (target ? input.target : input.sweep) names.push_back(input.name);
  }
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += k + 1 == names.size() ? " or " : ", ";
    text += names[k];
  }
  return text;
}

double ParseStudyNumber(std::string_view text, std::string_view whole) {
  double value = 0;
  const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end.ec != std::errc() || end.ptr != text.data() + text.size() || !std::isfinite(value)) {
    throw std::invalid_argument("\"" + std::string(text) + "\" in \"" + std::string(whole) + "\" is not a number");
  }
  return value;
}

}  // namespace veltrano
