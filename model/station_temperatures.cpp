#include "model/station_temperatures.h"

#include <algorithm>

namespace veltrano {

StationTemperatures StationTemperaturesOf(const CalculationResult& result) {
  StationTemperatures nodes;
  if (!result.thermal || !result.thermal->field || result.stations.empty()) return nodes;
  const double R = result.inputs.WireRadius;
  // The last station may lie a rounding past the die's end.
  const double length = result.inputs.DieLength1 + result.inputs.DieLength2;
  nodes.z.reserve(result.stations.size());
  nodes.r.reserve(result.stations.size() * kStationPoints);
  nodes.temperature.reserve(result.stations.size() * kStationPoints);
  for (const Station& station : result.stations) {
    nodes.z.push_back(station.z);
    const double z = std::clamp(station.z, 0.0, length);
    for (int j = 0; j < kStationPoints; ++j) {
      const double r = R + (station.rd - R) * j / (kStationPoints - 1);
      nodes.r.push_back(r);
      nodes.temperature.push_back(result.thermal->field->At(r, z));
    }
  }
  return nodes;
}

}  // namespace veltrano
