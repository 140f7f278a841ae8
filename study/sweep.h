#pragma once
// Parameter sweeps: one or two inputs varied over their values, every other
// input fixed, each point solved on its own (no warm start from a
// neighbour), so that a sweep equals its points run one by one, whatever the
// number of threads.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/solve.h"
#include "model/result_quantity.h"
#include "study/study_inputs.h"

namespace veltrano {

// COUNT evenly spaced values from START to STOP (see SweepValues).
struct SweepSteps {
  double start = 0, stop = 0;
  std::size_t count = 0;
  bool logarithmic = false;
};

// One varied input and its values, in order: an explicit list, or steps
// whose values are computed as each point needs them, so that a sweep of
// millions of points lays none of them out (and a Ctrl+C is not kept
// waiting while it would).
struct SweepAxis {
  int input = 0;                    // its index in StudyInputs()
  std::vector<double> values;       // the list, when `steps` is empty
  std::optional<SweepSteps> steps;  // else its values

  std::size_t Size() const;
  double At(std::size_t k) const;  // value k < Size()
  std::vector<double> Values() const;
};

// "NAME=START:STOP:COUNT" (linear steps), "NAME=START:STOP:COUNT:log"
// (logarithmic steps) or "NAME=V1,V2,..." (an explicit list); numbers with
// "." as the decimal point. Throws std::invalid_argument with a message
// that says what is wrong.
SweepAxis ParseSweepAxis(std::string_view text);

// COUNT values from START to STOP, both included; logarithmic steps need
// START and STOP of one sign, neither zero.
std::vector<double> SweepValues(double start, double stop, int count, bool logarithmic);
// Value k of those, the same bits as SweepValues gives.
double SweepValueAt(const SweepSteps& steps, std::size_t k);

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
  // The thermal method's, as ThermalColumns() names them.
  std::vector<double> heat;
  // The result's pressure and shear extremes (model/calculation_result.h).
  double peakPressure = 0;         // Pa, relative to the exit
  double maxShearRate = 0;         // 1/s
  double exitWallShearStress = 0;  // Pa, at the die wall
  double maxWallShearStress = 0;   // Pa, at the die wall
  double maxWallShearStressZ = 0;  // cm from the inlet
  int passes = 0;
  std::string error;                    // the error's text, or why it did not converge
  std::vector<ResultWarning> warnings;  // the result's, when converged

  // Any quantity of the table, by its name's owner.
  double Value(ResultQuantity quantity) const;
};

// The columns a thermal sweep adds after the results: the names of
// ThermalResults' outlet mean and largest temperatures (degC), the place of
// the largest (cm) and the dissipated power (W).
std::span<const std::string_view> ThermalColumns();

// The number of points: the product of the axes' sizes.
std::size_t SweepPointCount(const SweepPlan& plan);

// The case of point `index`.
CalculationCase SweepPointCase(const SweepPlan& plan, std::size_t index);

// Solves one point.
SweepPoint SolveSweepPoint(const SweepPlan& plan, std::size_t index);

// The threads a sweep runs on: plan.jobs (0 for one per core), at most
// kThreadsPerCore per core, at most one per point.
inline constexpr unsigned kThreadsPerCore = 4;
std::size_t SweepThreads(const SweepPlan& plan, std::size_t points);

// Solves points [first, last) on SweepThreads threads (fewer when the
// system starts no more) and hands each to `take` in order, as soon as it
// and every point before it are done, from one thread at a time. Points
// solved ahead of the next one to hand over are few (a small multiple of the
// threads), so memory stays bounded whatever the sweep's size. Once the
// cancel flag is seen, the sweep stops: what was handed over is a complete
// prefix. An exception from `take` stops the sweep and leaves to the caller.
// Returns the number of points handed over.
std::size_t StreamSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                        const std::function<void(const SweepPoint& point)>& take);

// StreamSweep's points gathered in order. `progress` (may be empty) is
// called after each point with the number done, from one thread at a time.
std::vector<SweepPoint> RunSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                                 const std::function<void(std::size_t done, std::size_t total)>& progress = {});

// The sweep as CSV: a header of the varied inputs' names, status, every
// quantity of ResultQuantities() (flow_rate, coating_thickness, ...),
// passes, warnings (their kinds joined by ';'), error; one row per point. Split runs' outputs (the later ones without
// the header) concatenate to the whole.
std::string SweepCsvHeader(const SweepPlan& plan);
std::string SweepCsvRow(const SweepPlan& plan, const SweepPoint& point);
std::string SweepCsv(const SweepPlan& plan, const std::vector<SweepPoint>& points, bool header = true);

// The sweep as a JSON array of one object per point, written in parts: the
// rows as they come, then the end.
class SweepJsonWriter {
 public:
  explicit SweepJsonWriter(const SweepPlan& plan) : plan_(plan) {}
  std::string Row(const SweepPoint& point);
  std::string End() const;

 private:
  const SweepPlan& plan_;
  bool first_ = true;
};
std::string SweepJson(const SweepPlan& plan, const std::vector<SweepPoint>& points);

}  // namespace veltrano
