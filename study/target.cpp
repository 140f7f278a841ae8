#include "study/target.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano {

namespace {

std::string_view QuantityUnit(TargetQuantity quantity) {
  switch (quantity) {
    case TargetQuantity::CoatingThickness:
      return "cm";
    case TargetQuantity::FlowRate:
      return "cm3/s";
    case TargetQuantity::WireTension:
      break;
  }
  return "N";
}

std::string QuantityWords(TargetQuantity quantity) {
  switch (quantity) {
    case TargetQuantity::CoatingThickness:
      return "coating thickness";
    case TargetQuantity::FlowRate:
      return "flow rate";
    case TargetQuantity::WireTension:
      break;
  }
  return "wire tension";
}

// Samples of the range that start the search.
constexpr int kSamples = 9;
// Far above the ~10-20 evaluations TOMS 748 needs from a bracket.
constexpr std::uintmax_t kMaxIterations = 200;

}  // namespace

std::string_view TargetQuantityName(TargetQuantity quantity) {
  switch (quantity) {
    case TargetQuantity::CoatingThickness:
      return "coating_thickness";
    case TargetQuantity::FlowRate:
      return "flow_rate";
    case TargetQuantity::WireTension:
      break;
  }
  return "wire_tension";
}

double QuantityOf(const CalculationResult& result, TargetQuantity quantity) {
  switch (quantity) {
    case TargetQuantity::CoatingThickness:
      return result.coatingThickness;
    case TargetQuantity::FlowRate:
      return result.flowRate;
    case TargetQuantity::WireTension:
      break;
  }
  return result.wireTension;
}

bool IsTargetInput(int row) {
  for (std::string_view name : {"Pin", "U", "R3", "R2", "L1", "L2", "R"}) {
    if (ParameterRow(name) == row) return true;
  }
  return false;
}

TargetSolution SolveTarget(const TargetSpec& spec) {
  const std::string input(kParameters[spec.row].name);
  if (!IsTargetInput(spec.row)) {
    throw CalculationError("A target solve adjusts Pin, U, R3, R2, L1, L2 or R, not " + input + ".");
  }
  if (!(spec.low < spec.high) || !std::isfinite(spec.low) || !std::isfinite(spec.high)) {
    throw CalculationError("The range of " + input + " must run from a lower to a higher finite value.");
  }
  if (!std::isfinite(spec.target)) throw CalculationError("The target must be a finite number.");

  TargetSolution solution;
  const auto solve = [&](double value) {
    ParameterSet params = spec.base;
    params.*kParameters[spec.row].field = value;
    if (const std::optional<InputProblem> problem = GeometryProblem(params)) throw CalculationError(problem->message);
    SilentView view;
    ++solution.evaluations;
    CalculationResult result = Solve(params, view, spec.solve);
    if (!result.converged) {
      throw CalculationError("At " + input + " = " + SixDigitText(value) + " the calculation does not converge.");
    }
    return result;
  };
  const auto residual = [&](double value) { return QuantityOf(solve(value), spec.quantity) - spec.target; };

  // Sample the range for a sign change.
  std::vector<double> xs(kSamples), fs(kSamples);
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (int i = 0; i < kSamples; ++i) {
    xs[i] = i == kSamples - 1 ? spec.high : spec.low + (spec.high - spec.low) * i / (kSamples - 1);
    fs[i] = residual(xs[i]);
    lowest = std::min(lowest, fs[i] + spec.target);
    highest = std::max(highest, fs[i] + spec.target);
    if (fs[i] == 0) {
      solution.value = xs[i];
      solution.result = solve(xs[i]);
      return solution;
    }
  }
  int bracket = -1;
  for (int i = 0; i + 1 < kSamples && bracket < 0; ++i) {
    if ((fs[i] < 0) != (fs[i + 1] < 0)) bracket = i;
  }
  if (bracket < 0) {
    throw NoSolution("The range " + input + " = " + SixDigitText(spec.low) + " to " + SixDigitText(spec.high) +
                     " holds no solution: the " + QuantityWords(spec.quantity) + " spans " + SixDigitText(lowest) +
                     " to " + SixDigitText(highest) + " " + std::string(QuantityUnit(spec.quantity)) +
                     ", the target is " + SixDigitText(spec.target) + ".");
  }
  // Stop once the bracket is narrower than about 1e-13 of its ends: the
  // quantity is then within far less than 1e-10 of the target.
  std::uintmax_t iterations = kMaxIterations;
  const auto narrow = [](double a, double b) {
    return std::fabs(b - a) <= 1e-13 * std::max(std::fabs(a), std::fabs(b));
  };
  const std::pair<double, double> found = boost::math::tools::toms748_solve(
      residual, xs[bracket], xs[bracket + 1], fs[bracket], fs[bracket + 1], narrow, iterations);
  if (iterations >= kMaxIterations) {
    throw SearchLimitReached("The target solve for " + input + " found no value within " +
                             std::to_string(kMaxIterations) + " calculations.");
  }
  const CalculationResult atLow = solve(found.first);
  const CalculationResult atHigh = solve(found.second);
  const bool lowCloser = std::fabs(QuantityOf(atLow, spec.quantity) - spec.target) <=
                         std::fabs(QuantityOf(atHigh, spec.quantity) - spec.target);
  solution.value = lowCloser ? found.first : found.second;
  solution.result = lowCloser ? atLow : atHigh;
  return solution;
}

}  // namespace veltrano
