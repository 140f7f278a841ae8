#include "study/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "model/errors.h"
#include "model/input_rules.h"
#include "report/result_data.h"

namespace veltrano {

namespace {

double ParseValue(std::string_view text, std::string_view axis) {
  double value = 0;
  const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end.ec != std::errc() || end.ptr != text.data() + text.size() || !std::isfinite(value)) {
    throw std::invalid_argument("\"" + std::string(text) + "\" in \"" + std::string(axis) + "\" is not a number");
  }
  return value;
}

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
  std::vector<double> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double fraction = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
    if (logarithmic) {
      const double sign = start < 0 ? -1.0 : 1.0;
      values[i] = sign * std::exp(std::log(std::fabs(start)) +
                                  fraction * (std::log(std::fabs(stop)) - std::log(std::fabs(start))));
    } else {
      values[i] = start + fraction * (stop - start);
    }
  }
  // The ends exactly as given.
  values.front() = start;
  if (count > 1) values.back() = stop;
  return values;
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
    for (std::string_view value : Split(range, ',')) axis.values.push_back(ParseValue(value, text));
    return axis;
  }
  const std::vector<std::string_view> parts = Split(range, ':');
  if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log")) {
    throw std::invalid_argument("\"" + std::string(text) + "\" is not NAME=START:STOP:COUNT[:log]");
  }
  const double count = ParseValue(parts[2], text);
  if (count != std::floor(count) || count < 1 || count > static_cast<double>(kMaxSweepPoints)) {
    throw std::invalid_argument("the count in \"" + std::string(text) + "\" is not a whole number from 1 to 10000000");
  }
  axis.values =
      SweepValues(ParseValue(parts[0], text), ParseValue(parts[1], text), static_cast<int>(count), parts.size() == 4);
  return axis;
}

double SweepPoint::Value(ResultQuantity quantity) const {
  switch (quantity) {
    case ResultQuantity::FlowRate:
      return flowRate;
    case ResultQuantity::CoatingThickness:
      return coatingThickness;
    case ResultQuantity::WireTension:
      break;
  }
  return wireTension;
}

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
    if (axis.values.empty()) return 0;
    if (count > kMaxSweepPoints / axis.values.size()) throw std::invalid_argument("the sweep has too many points");
    count *= axis.values.size();
  }
  return plan.axes.empty() ? 0 : count;
}

CalculationCase SweepPointCase(const SweepPlan& plan, std::size_t index) {
  CalculationCase calculation = plan.base;
  // The last axis varies fastest.
  for (std::size_t a = plan.axes.size(); a-- > 0;) {
    const SweepAxis& axis = plan.axes[a];
    StudyInputs()[axis.input].set(calculation, axis.values[index % axis.values.size()]);
    index /= axis.values.size();
  }
  return calculation;
}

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
      point.flowRate = ValueOf(result, ResultQuantity::FlowRate);
      point.coatingThickness = ValueOf(result, ResultQuantity::CoatingThickness);
      point.wireTension = ValueOf(result, ResultQuantity::WireTension);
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

std::vector<SweepPoint> RunSweep(const SweepPlan& plan, std::size_t first, std::size_t last,
                                 const std::function<void(std::size_t, std::size_t)>& progress) {
  last = std::min(last, SweepPointCount(plan));
  if (first >= last) return {};
  const std::size_t total = last - first;
  std::vector<std::optional<SweepPoint>> slots(total);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex progressMutex;
  std::size_t done = 0;
  const std::atomic<bool>* cancel = plan.base.solve.cancel;
  const auto cancelled = [&] { return cancel != nullptr && cancel->load(); };

  const auto work = [&] {
    for (;;) {
      if (stopped.load() || cancelled()) {
        stopped.store(true);
        return;
      }
      const std::size_t k = next.fetch_add(1);
      if (k >= total) return;
      try {
        slots[k] = SolveSweepPoint(plan, first + k);
      } catch (const CalculationCancelled&) {
        stopped.store(true);
        return;
      }
      if (progress) {
        std::lock_guard lock(progressMutex);
        progress(++done, total);
      }
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = std::min<std::size_t>(total, plan.jobs > 0 ? static_cast<std::size_t>(plan.jobs) : cores);
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();

  std::vector<SweepPoint> points;
  points.reserve(total);
  for (std::optional<SweepPoint>& slot : slots) {
    // After a cancel: the points in order up to the first one not finished.
    if (!slot) break;
    points.push_back(std::move(*slot));
  }
  return points;
}

std::string SweepCsv(const SweepPlan& plan, const std::vector<SweepPoint>& points, bool header) {
  std::string text;
  if (header) {
    for (const SweepAxis& axis : plan.axes) text += std::string(StudyInputs()[axis.input].name) + ",";
    text += "status,";
    for (const ResultQuantityInfo& quantity : ResultQuantities()) text += std::string(quantity.name) + ",";
    text += "passes,error\n";
  }
  for (const SweepPoint& point : points) {
    for (double value : point.varied) text += RoundTripText(value) + ",";
    text += std::string(PointStatusName(point.status)) + ",";
    for (const ResultQuantityInfo& quantity : ResultQuantities()) {
      if (point.status == PointStatus::Converged) text += RoundTripText(point.Value(quantity.quantity));
      text += ",";
    }
    text += std::to_string(point.passes) + "," + CsvField(point.error) + "\n";
  }
  return text;
}

std::string SweepJson(const SweepPlan& plan, const std::vector<SweepPoint>& points) {
  using Json = nlohmann::ordered_json;
  Json array = Json::array();
  for (const SweepPoint& point : points) {
    Json object;
    for (std::size_t a = 0; a < plan.axes.size(); ++a) {
      object[std::string(StudyInputs()[plan.axes[a].input].name)] = point.varied[a];
    }
    object["status"] = std::string(PointStatusName(point.status));
    for (const ResultQuantityInfo& quantity : ResultQuantities()) {
      object[std::string(quantity.name)] =
          point.status == PointStatus::Converged ? Json(point.Value(quantity.quantity)) : Json(nullptr);
    }
    object["passes"] = point.passes;
    object["error"] = point.error;
    array.push_back(std::move(object));
  }
  return array.dump(1) + "\n";
}

}  // namespace veltrano
