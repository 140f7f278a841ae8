#pragma once
// The results a study tabulates and a target may aim at, by name: the one
// table of their names (JSON keys, CSV columns, Python keywords, the target
// command's options), words and units, and its inverse.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/calculation_result.h"

namespace veltrano {

enum class ResultQuantity {
  FlowRate,
  CoatingThickness,
  WireTension,
  PeakPressure,
  MaxShearRate,
  ExitWallShearStress,
  MaxWallShearStress,
  MaxWallShearStressZ,
};

struct ResultQuantityInfo {
  ResultQuantity quantity;
  std::string_view name;   // "flow_rate": the JSON key, CSV column and Python keyword
  std::string_view words;  // "flow rate", for messages
  std::string_view unit;   // "cm3/s"
  std::string_view sign;   // what its sign or origin means, where it has one
  double CalculationResult::*field;
  bool target;  // a target may aim at it: a value, not a place
};

// Every quantity, in the order of the JSON's results and the sweep's columns.
std::span<const ResultQuantityInfo> ResultQuantities();
const ResultQuantityInfo& InfoOf(ResultQuantity quantity);

std::optional<ResultQuantity> ResultQuantityFromName(std::string_view name);
// "flow_rate, coating_thickness or wire_tension", for messages: every
// quantity, or only those a target may aim at.
std::string ResultQuantityNames(bool targetsOnly = false);

double ValueOf(const CalculationResult& result, ResultQuantity quantity);

}  // namespace veltrano
