#include "study/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "model/errors.h"
#include "model/input_rules.h"
#include "report/result_data.h"

namespace veltrano {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Points at most 10^7: a sweep beyond that is a typing error, not a study.
constexpr std::size_t kMaxSweepPoints = 10'000'000;

}  // namespace

std::vector<double> SweepValues(double start, double stop, int count, bool logarithmic) {
  if (count < 1) throw std::invalid_argument("the count of values must be at least 1");
  if (logarithmic && (!(start * stop > 0))) {
    throw std::invalid_argument("logarithmic steps need a start and stop of one sign, neither zero");
  }
  const SweepSteps steps{start, stop, static_cast<std::size_t>(count), logarithmic};
  std::vector<double> values(steps.count);
  for (std::size_t i = 0; i < steps.count; ++i) values[i] = SweepValueAt(steps, i);
  return values;
}

double SweepValueAt(const SweepSteps& steps, std::size_t k) {
  // The ends exactly as given.
  if (k == 0) return steps.start;
  if (k + 1 == steps.count) return steps.stop;
  const double fraction = static_cast<double>(k) / static_cast<double>(steps.count - 1);
  if (!steps.logarithmic) return steps.start + fraction * (steps.stop - steps.start);
  const double sign = steps.start < 0 ? -1.0 : 1.0;
  return sign * std::exp(std::log(std::fabs(steps.start)) +
                         fraction * (std::log(std::fabs(steps.stop)) - std::log(std::fabs(steps.start))));
}

std::size_t SweepAxis::Size() const { return steps ? steps->count : values.size(); }

double SweepAxis::At(std::size_t k) const { return steps ? SweepValueAt(*steps, k) : values[k]; }

std::vector<double> SweepAxis::Values() const {
  if (!steps) return values;
  return SweepValues(steps->start, steps->stop, static_cast<int>(steps->count), steps->logarithmic);
}

SweepAxis ParseSweepAxis(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) throw std::invalid_argument("\"" + std::string(text) + "\" has no \"=\"");
  SweepAxis axis;
  axis.input = StudyInputIndex(text.substr(0, equals));
  if (axis.input < 0 || !StudyInputs()[axis.input].sweep) {
    throw std::invalid_argument("unknown input name \"" + std::string(text.substr(0, equals)) + "\"; a sweep varies " +
                                StudyInputNames(false));
  }
  const std::string_view range = text.substr(equals + 1);
  if (range.find(':') == std::string_view::npos) {
    for (std::string_view value : Split(range, ',')) axis.values.push_back(ParseStudyNumber(value, text));
    return axis;
  }
  const std::vector<std::string_view> parts = Split(range, ':');
  if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log")) {
    throw std::invalid_argument("\"" + std::string(text) + "\" is not NAME=START:STOP:COUNT[:log]");
  }
  const double count = ParseStudyNumber(parts[2], text);
  if (count != std::floor(count) || count < 1 || count > static_cast<double>(kMaxSweepPoints)) {
    throw std::invalid_argument("the count in \"" + std::string(text) + "\" is not a whole number from 1 to 10000000");
  }
  const SweepSteps steps{ParseStudyNumber(parts[0], text), ParseStudyNumber(parts[1], text),
                         static_cast<std::size_t>(count), parts.size() == 4};
  // The same checks as SweepValues makes, without laying the values out.
  if (steps.logarithmic && !(steps.start * steps.stop > 0)) {
    throw std::invalid_argument("logarithmic steps need a start and stop of one sign, neither zero");
  }
  axis.steps = steps;
  return axis;
}

namespace {

// Where a point keeps each quantity: every quantity has its case, so that
// one added to the table without a place here does not compile quietly.
double SweepPoint::*PointField(ResultQuantity quantity) {
  switch (quantity) {
    case ResultQuantity::FlowRate:
      return &SweepPoint::flowRate;
    case ResultQuantity::CoatingThickness:
      return &SweepPoint::coatingThickness;
    case ResultQuantity::WireTension:
      return &SweepPoint::wireTension;
    case ResultQuantity::PeakPressure:
      return &SweepPoint::peakPressure;
    case ResultQuantity::MaxShearRate:
      return &SweepPoint::maxShearRate;
    case ResultQuantity::ExitWallShearStress:
      return &SweepPoint::exitWallShearStress;
    case ResultQuantity::MaxWallShearStress:
      return &SweepPoint::maxWallShearStress;
    case ResultQuantity::MaxWallShearStressZ:
      break;
  }
  return &SweepPoint::maxWallShearStressZ;
}

}  // namespace

double SweepPoint::Value(ResultQuantity quantity) const { return this->*PointField(quantity); }

std::string_view PointStatusName(PointStatus status) {
  switch (status) {
    case PointStatus::Converged:
      return "converged";
    case PointStatus::NotConverged:
      return "not_converged";
    case PointStatus::Error:
      break;
  }
  return "error";
}

std::size_t SweepPointCount(const SweepPlan& plan) {
  std::size_t count = 1;
  for (const SweepAxis& axis : plan.axes) {
    if (axis.Size() == 0) return 0;
    if (count > kMaxSweepPoints / axis.Size()) throw std::invalid_argument("the sweep has too many points");
    count *= axis.Size();
  }
  return plan.axes.empty() ? 0 : count;
}

CalculationCase SweepPointCase(const SweepPlan& plan, std::size_t index) {
  CalculationCase calculation = plan.base;
  // The last axis varies fastest.
  for (std::size_t a = plan.axes.size(); a-- > 0;) {
    const SweepAxis& axis = plan.axes[a];
    StudyInputs()[axis.input].set(calculation, axis.At(index % axis.Size()));
    index /= axis.Size();
  }
  return calculation;
}

namespace {

constexpr std::string_view kThermalColumns[] = {"outlet_mean_temperature", "max_temperature", "max_temperature_z",
                                                "dissipated_power"};

std::vector<double> ThermalValues(const ThermalResults& heat) {
  return {heat.outletMeanTemperature, heat.maxTemperature, heat.maxTemperatureZ, heat.dissipatedPower};
}

bool Thermal(const SweepPlan& plan) { return plan.base.solve.method == Method::Thermal; }

}  // namespace

std::span<const std::string_view> ThermalColumns() { return kThermalColumns; }

SweepPoint SolveSweepPoint(const SweepPlan& plan, std::size_t index) {
  SweepPoint point;
  point.index = index;
  const CalculationCase calculation = SweepPointCase(plan, index);
  for (const SweepAxis& axis : plan.axes) point.varied.push_back(StudyInputs()[axis.input].get(calculation));
  if (const std::optional<InputProblem> problem = CaseProblem(calculation)) {
    point.error = problem->message;
    return point;
  }
  try {
    SilentView view;
    const CalculationResult result = Solve(calculation, view, calculation.solve);
    point.passes = result.passes;
    if (result.converged) {
      point.status = PointStatus::Converged;
      for (const ResultQuantityInfo& info : ResultQuantities()) {
        point.*PointField(info.quantity) = ValueOf(result, info.quantity);
      }
      point.warnings = result.warnings;
      if (result.thermal) point.heat = ThermalValues(*result.thermal);
    } else {
      point.status = PointStatus::NotConverged;
      point.error = result.failure;
    }
  } catch (const CalculationCancelled&) {
    throw;
  } catch (const std::exception& error) {
    point.error = error.what();
  }
  return point;
}

std::size_t SweepThreads(const SweepPlan& plan, std::size_t points) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t asked = plan.jobs > 0 ? static_cast<std::size_t>(plan.jobs) : cores;
  return std::max<std::size_t>(1, std::min({asked, kThreadsPerCore * cores, points}));
}

namespace {

// The points between the next one to hand over and the furthest one being
// solved: enough to keep every thread busy while a slow point holds the
// order back.
std::size_t Window(std::size_t threads) { return std::max<std::size_t>(64, 16 * threads); }

// The shared state of one streaming sweep.
class SweepStream {
 public:
  SweepStream(const SweepPlan& plan, std::size_t first, std::size_t last,
              const std::function<void(const SweepPoint&)>& take, std::size_t threads)
      : plan_(plan), first_(first), total_(last - first), take_(take), window_(Window(threads)), slots_(window_) {}

  // One thread's share: points until none is left or the sweep stops.
  void Work() {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(mutex_);
        // Not too far ahead of the next point to hand over.
        room_.wait(lock, [&] { return stopped_ || next_ >= total_ || next_ < handed_ + window_; });
        if (stopped_ || Cancelled() || next_ >= total_) {
          stopped_ = stopped_ || next_ < total_;
          room_.notify_all();
          return;
        }
        k = next_++;
      }
      std::optional<SweepPoint> point;
      try {
        point = SolveSweepPoint(plan_, first_ + k);
      } catch (const CalculationCancelled&) {
        Stop();
        return;
      }
      Store(k, std::move(*point));
    }
  }

  std::size_t Handed() const { return handed_; }
  std::exception_ptr Failure() const { return failure_; }

 private:
  bool Cancelled() const { return plan_.base.solve.cancel != nullptr && plan_.base.solve.cancel->load(); }

  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }

  // Keeps point k, then hands over every point now due, in order, from one
  // thread at a time and outside the lock.
  void Store(std::size_t k, SweepPoint point) {
    std::unique_lock lock(mutex_);
    slots_[k % window_] = std::move(point);
    if (handing_) return;
    handing_ = true;
    while (!stopped_ && handed_ < total_ && slots_[handed_ % window_]) {
      SweepPoint due = std::move(*slots_[handed_ % window_]);
      slots_[handed_ % window_].reset();
      lock.unlock();
      try {
        take_(due);
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        stopped_ = true;
        break;
      }
      lock.lock();
      ++handed_;
      room_.notify_all();
    }
    handing_ = false;
    room_.notify_all();
  }

  const SweepPlan& plan_;
  const std::size_t first_, total_;
  const std::function<void(const SweepPoint&)>& take_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<std::optional<SweepPoint>> slots_;  // point k in slot k % window_
  std::size_t next_ = 0;                          // the next point to solve
  std::size_t handed_ = 0;                        // points handed over
  bool handing_ = false;                          // a thread is handing points over
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

std::size_t StreamSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                        const std::function<void(const SweepPoint&)>& take) {
  last = std::min(last, SweepPointCount(plan));
  if (first >= last) return 0;
  const std::size_t jobs = SweepThreads(plan, last - first);
  SweepStream stream(plan, first, last, take, jobs);
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < jobs; ++t) {
    try {
      threads.emplace_back([&stream] { stream.Work(); });
    } catch (const std::system_error&) {
      // The system starts no more threads (a process limit): the ones
      // running, and this one, share the points.
      break;
    }
  }
  stream.Work();
  for (std::thread& thread : threads) thread.join();
  if (stream.Failure()) std::rethrow_exception(stream.Failure());
  return stream.Handed();
}

std::vector<SweepPoint> RunSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                                 const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<SweepPoint> points;
  const std::size_t total = std::min(last, SweepPointCount(plan)) - std::min(first, last);
  StreamSweep(plan, first, last, [&](const SweepPoint& point) {
    points.push_back(point);
    if (progress) progress(points.size(), total);
  });
  return points;
}

std::string SweepCsvHeader(const SweepPlan& plan) {
  std::string text;
  for (const SweepAxis& axis : plan.axes) text += std::string(StudyInputs()[axis.input].name) + ",";
  text += "status,";
  for (const ResultQuantityInfo& quantity : ResultQuantities()) text += std::string(quantity.name) + ",";
  if (Thermal(plan)) {
    for (std::string_view name : kThermalColumns) text += std::string(name) + ",";
  }
  return text + "passes,warnings,error\n";
}

std::string SweepCsvRow(const SweepPlan& plan, const SweepPoint& point) {
  std::string text;
  for (double value : point.varied) text += RoundTripText(value) + ",";
  text += std::string(PointStatusName(point.status)) + ",";
  for (const ResultQuantityInfo& quantity : ResultQuantities()) {
    if (point.status == PointStatus::Converged) text += RoundTripText(point.Value(quantity.quantity));
    text += ",";
  }
  if (Thermal(plan)) {
    for (std::size_t k = 0; k < std::size(kThermalColumns); ++k) {
      if (k < point.heat.size()) text += RoundTripText(point.heat[k]);
      text += ",";
    }
  }
  return text + std::to_string(point.passes) + "," + WarningKindList(point.warnings) + "," + CsvField(point.error) +
         "\n";
}

std::string SweepCsv(const SweepPlan& plan, const std::vector<SweepPoint>& points, bool header) {
  std::string text = header ? SweepCsvHeader(plan) : "";
  for (const SweepPoint& point : points) text += SweepCsvRow(plan, point);
  return text;
}

std::string SweepJsonWriter::Row(const SweepPoint& point) {
  using Json = nlohmann::ordered_json;
  Json object;
  for (std::size_t a = 0; a < plan_.axes.size(); ++a) {
    object[std::string(StudyInputs()[plan_.axes[a].input].name)] = point.varied[a];
  }
  object["status"] = std::string(PointStatusName(point.status));
  for (const ResultQuantityInfo& quantity : ResultQuantities()) {
    object[std::string(quantity.name)] =
        point.status == PointStatus::Converged ? Json(point.Value(quantity.quantity)) : Json(nullptr);
  }
  if (Thermal(plan_)) {
    for (std::size_t k = 0; k < std::size(kThermalColumns); ++k) {
      object[std::string(kThermalColumns[k])] = k < point.heat.size() ? Json(point.heat[k]) : Json(nullptr);
    }
  }
  object["passes"] = point.passes;
  object["warnings"] = WarningsJson(point.warnings);
  object["error"] = point.error;
  // As the whole array's dump with an indent of one: each object's lines
  // one blank further in.
  std::string text = first_ ? "[\n " : ",\n ";
  first_ = false;
  for (char c : object.dump(1)) {
    text += c;
    if (c == '\n') text += ' ';
  }
  return text;
}

std::string SweepJsonWriter::End() const { return first_ ? "[]\n" : "\n]\n"; }

std::string SweepJson(const SweepPlan& plan, const std::vector<SweepPoint>& points) {
  SweepJsonWriter writer(plan);
  std::string text;
  for (const SweepPoint& point : points) text += writer.Row(point);
  return text + writer.End();
}

}  // namespace veltrano
