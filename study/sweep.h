#pragma once
// Parameter sweeps: one or two inputs varied over their values, every other
// input fixed, each point solved on its own (no warm start from a
// neighbour), so that a sweep equals its points run one by one, whatever the
// number of threads.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/solve.h"
#include "model/result_quantity.h"
#include "study/study_inputs.h"

namespace veltrano {

// One varied input and its values, in order.
struct SweepAxis {
  int input = 0;  // its index in StudyInputs()
  std::vector<double> values;
};

// "NAME=START:STOP:COUNT" (linear steps), "NAME=START:STOP:COUNT:log"
// (logarithmic steps) or "NAME=V1,V2,..." (an explicit list); numbers with
// "." as the decimal point. Throws std::invalid_argument with a message
// that says what is wrong.
SweepAxis ParseSweepAxis(std::string_view text);

// COUNT values from START to STOP, both included; logarithmic steps need
// START and STOP of one sign, neither zero.
std::vector<double> SweepValues(double start, double stop, int count, bool logarithmic);

struct SweepPlan {
  CalculationCase base;         // the inputs not varied, the method and tolerance; its cancel flag is the sweep's
  std::vector<SweepAxis> axes;  // one or two; the first varies slowest
  int jobs = 0;                 // threads; 0 for one per core
};

enum class PointStatus { Converged, NotConverged, Error };
std::string_view PointStatusName(PointStatus status);  // "converged", "not_converged", "error"

struct SweepPoint {
  std::size_t index = 0;
  std::vector<double> varied;  // the axes' values at this point
  PointStatus status = PointStatus::Error;
  double flowRate = 0;          // cm3/s
  double coatingThickness = 0;  // cm
  double wireTension = 0;       // N, positive when the melt holds the wire back
  int passes = 0;
  std::string error;  // the error's text, or why it did not converge

  double Value(ResultQuantity quantity) const;
};

// The number of points: the product of the axes' sizes.
std::size_t SweepPointCount(const SweepPlan& plan);

// The case of point `index`.
CalculationCase SweepPointCase(const SweepPlan& plan, std::size_t index);

// Solves one point.
SweepPoint SolveSweepPoint(const SweepPlan& plan, std::size_t index);

// Solves points [first, last) on plan.jobs threads and returns them in
// order. `progress` (may be empty) is called after each point with the
// number done, from one thread at a time. A cancelled sweep returns the
// points finished before the cancel flag was seen, in order, and stops.
std::vector<SweepPoint> RunSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                                 const std::function<void(std::size_t done, std::size_t total)>& progress = {});

// The sweep as CSV: a header (unless `header` is false) of the varied
// inputs' names, status, flow_rate, coating_thickness, wire_tension, passes,
// error; one row per point. Split runs' outputs concatenate to the whole.
std::string SweepCsv(const SweepPlan& plan, const std::vector<SweepPoint>& points, bool header = true);

// The sweep as a JSON array of one object per point.
std::string SweepJson(const SweepPlan& plan, const std::vector<SweepPoint>& points);

}  // namespace veltrano
