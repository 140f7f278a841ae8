#include "model/result_quantity.h"

#include <array>

namespace veltrano {

namespace {

// The wire tension is signed: positive when the melt holds the wire back.
constexpr std::array<ResultQuantityInfo, 3> kQuantities = {{
    {ResultQuantity::FlowRate, "flow_rate", "flow rate", "cm3/s", &CalculationResult::flowRate},
    {ResultQuantity::CoatingThickness, "coating_thickness", "coating thickness", "cm",
     &CalculationResult::coatingThickness},
    {ResultQuantity::WireTension, "wire_tension", "wire tension", "N", &CalculationResult::wireTension},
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

std::string ResultQuantityNames() {
  std::string names;
  for (std::size_t k = 0; k < kQuantities.size(); ++k) {
    if (k > 0) names += k + 1 == kQuantities.size() ? " or " : ", ";
    names += kQuantities[k].name;
  }
  return names;
}

double ValueOf(const CalculationResult& result, ResultQuantity quantity) { return result.*InfoOf(quantity).field; }

}  // namespace veltrano
