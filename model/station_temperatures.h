#pragma once

#include <vector>

#include "model/calculation_result.h"

namespace veltrano {

// A thermal result's temperature field at the station table's nodes: node j
// of station k lies at r = R + (rd - R) j / (kStationPoints - 1), as the
// table's own profiles do. Empty without a field or a table.
struct StationTemperatures {
  std::vector<double> z;               // cm, one per station
  std::vector<double> r, temperature;  // cm, degC; stations x kStationPoints, at k * kStationPoints + j
};
StationTemperatures StationTemperaturesOf(const CalculationResult& result);

}  // namespace veltrano
