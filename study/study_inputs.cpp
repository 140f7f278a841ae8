#include "study/study_inputs.h"

#include <array>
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

// A target adjusts the geometry or the process, not the melt's constants.
constexpr std::array<StudyInput, kParameterCount> kInputs = {{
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

}  // namespace veltrano
