#pragma once
// The station table on request. The precise method returns its results and
// its flow field without the table: the table's 401 sections (on the default
// die) cost about four times the solve, and a sweep or target point needs
// only the results. Whoever shows the table (a report, JSON, CSV, the
// profiles, Python's stations) asks for it here.

#include "calculation/solve.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"

namespace veltrano {

// True when the result has no station table yet but a field to sample it
// from: a converged precise result before AddStationTable.
bool StationTableMissing(const CalculationResult& result);

// Samples the station table from the result's field when it is missing
// (else leaves the result as it is): station k at z = k * kStationSpacing,
// the last at the die's end. Its law evaluations count towards
// result.viscosityEvaluations and the calculation's one budget
// (options.evaluationLimit); options.cancel stops it with
// CalculationCancelled, leaving the result without a table. Shows its
// progress on the view from 0 to 100. The same inputs give the same table,
// bit for bit, on any thread.
void AddStationTable(CalculationResult& result, CalculationView& view, const SolveOptions& options = {});

}  // namespace veltrano
