#include "calculation/station_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/arithmetic.h"
#include "model/calculation_context.h"

namespace veltrano {

namespace {

// The temperatures at the wire and the wall, and the flow-weighted mean
// the field's owner computes.
void AddTemperatures(const TemperatureField& field, const ParameterSet& inputs, Station& station) {
  const double z = std::min(station.z, inputs.DieLength1 + inputs.DieLength2);
  station.temperatures =
      std::array<double, 3>{field.At(inputs.WireRadius, z), field.MeanAt(z), field.At(station.rd, z)};
}

}  // namespace

bool StationTableMissing(const CalculationResult& result) {
  return result.converged && result.stations.empty() && result.field != nullptr;
}

void AddStationTable(CalculationResult& result, CalculationView& view, const SolveOptions& options) {
  if (!StationTableMissing(result)) return;
  const FlowField& field = *result.field;
  WorkBudget budget(options.evaluationLimit, options.cancel);
  budget.Charge(result.viscosityEvaluations);
  const Real length = static_cast<Real>(result.inputs.DieLength1) + result.inputs.DieLength2;
  const int count = static_cast<int>(RoundHalfEven(length / kStationSpacing));
  std::vector<Station> stations;
  stations.reserve(static_cast<std::size_t>(count) + 1);
  std::uint64_t evaluations = 0, charged = 0;
  int shownTenth = 0;
  view.SetProgressPosition(0);
  for (int k = 0; k <= count; ++k) {
    if (k % 64 == 0) {
      budget.Charge(evaluations - charged);
      charged = evaluations;
      budget.Check();
    }
    stations.push_back(field.StationAt(static_cast<double>(static_cast<Real>(k) * kStationSpacing), evaluations));
    if (result.thermal && result.thermal->field)
      AddTemperatures(*result.thermal->field, result.inputs, stations.back());
    const int tenth = count > 0 ? 10 * k / count : 10;
    if (tenth > shownTenth) {
      shownTenth = tenth;
      view.SetProgressPosition(10 * tenth);
    }
  }
  result.stations = std::move(stations);
  result.viscosityEvaluations += evaluations;
}

}  // namespace veltrano
