#include "calculation/station_table.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/arithmetic.h"
#include "model/calculation_context.h"

namespace veltrano {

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
