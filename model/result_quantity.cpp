#include "model/result_quantity.h"

#include <array>
#include <vector>

namespace veltrano {

namespace {

constexpr std::array<ResultQuantityInfo, 8> kQuantities = {{
    {ResultQuantity::FlowRate, "flow_rate", "flow rate", "cm3/s", "", &CalculationResult::flowRate, true},
    {ResultQuantity::CoatingThickness, "coating_thickness", "coating thickness", "cm", "",
     &CalculationResult::coatingThickness, true},
    {ResultQuantity::WireTension, "wire_tension", "wire tension", "N", "positive when the melt holds the wire back",
     &CalculationResult::wireTension, true},
    {ResultQuantity::PeakPressure, "peak_pressure", "peak pressure", "Pa", "relative to the exit",
     &CalculationResult::peakPressure, true},
    {ResultQuantity::MaxShearRate, "max_shear_rate", "largest shear rate", "1/s", "", &CalculationResult::maxShearRate,
     true},
    {ResultQuantity::ExitWallShearStress, "exit_wall_shear_stress", "die-wall shear stress at the exit", "Pa", "",
     &CalculationResult::exitWallShearStress, true},
    {ResultQuantity::MaxWallShearStress, "max_wall_shear_stress", "largest die-wall shear stress", "Pa", "",
     &CalculationResult::maxWallShearStress, true},
    {ResultQuantity::MaxWallShearStressZ, "max_wall_shear_stress_z", "place of the largest die-wall shear stress", "cm",
     "from the inlet", &CalculationResult::maxWallShearStressZ, false},
}};

}  // namespace

std::span<const ResultQuantityInfo> ResultQuantities() { return kQuantities; }

const ResultQuantityInfo& InfoOf(ResultQuantity quantity) {
  for (const ResultQuantityInfo& info : kQuantities) {
    if (info.quantity == quantity) return info;
  }
  return kQuantities.front();
}

std::optional<ResultQuantity> ResultQuantityFromName(std::string_view name) {
  for (const ResultQuantityInfo& info : kQuantities) {
    if (info.name == name) return info.quantity;
  }
  return std::nullopt;
}

std::string ResultQuantityNames(bool targetsOnly) {
  std::vector<std::string_view> named;
  for (const ResultQuantityInfo& info : kQuantities) {
    if (info.target || !targetsOnly) named.push_back(info.name);
  }
  std::string names;
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k > 0) names += k + 1 == named.size() ? " or " : ", ";
    names += named[k];
  }
  return names;
}

double ValueOf(const CalculationResult& result, ResultQuantity quantity) { return result.*InfoOf(quantity).field; }

}  // namespace veltrano
