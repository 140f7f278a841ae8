#include "study/target.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/input_rules.h"

namespace veltrano {

namespace {

// Samples of the range that start the search.
constexpr int kSamples = 9;
// Far above the ~10-20 evaluations TOMS 748 needs from a bracket.
constexpr std::uintmax_t kMaxIterations = 200;

}  // namespace

TargetSolution SolveTarget(const TargetRequest& request) {
  if (request.input < 0 || request.input >= static_cast<int>(StudyInputs().size()) ||
      !StudyInputs()[request.input].target) {
    throw CalculationError("A target solve adjusts " + StudyInputNames(true) + ".");
  }
  const StudyInput& adjusted = StudyInputs()[request.input];
  const std::string input(adjusted.name);
  const ResultQuantityInfo& quantity = InfoOf(request.quantity);
  if (!(request.low < request.high) || !std::isfinite(request.low) || !std::isfinite(request.high)) {
    throw CalculationError("The range of " + input + " must run from a lower to a higher finite value.");
  }
  if (!std::isfinite(request.target)) throw CalculationError("The target must be a finite number.");

  TargetSolution solution;
  const auto solve = [&](double value) {
    CalculationCase calculation = request.base;
    adjusted.set(calculation, value);
    if (const std::optional<InputProblem> problem = CaseProblem(calculation)) {
      throw InvalidInputError(problem->message);
    }
    SilentView view;
    ++solution.evaluations;
    CalculationResult result = Solve(calculation, view, calculation.solve);
    if (!result.converged) {
      throw CalculationError("At " + input + " = " + SixDigitText(value) + " the calculation does not converge.");
    }
    return result;
  };
  const auto residual = [&](double value) { return ValueOf(solve(value), request.quantity) - request.target; };

  // Sample the range for a sign change.
  std::vector<double> xs(kSamples), fs(kSamples);
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (int i = 0; i < kSamples; ++i) {
    xs[i] = i == kSamples - 1 ? request.high : request.low + (request.high - request.low) * i / (kSamples - 1);
    fs[i] = residual(xs[i]);
    lowest = std::min(lowest, fs[i] + request.target);
    highest = std::max(highest, fs[i] + request.target);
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
    throw NoSolution("The range " + input + " = " + SixDigitText(request.low) + " to " + SixDigitText(request.high) +
                     " holds no solution: the " + std::string(quantity.words) + " spans " + SixDigitText(lowest) +
                     " to " + SixDigitText(highest) + " " + std::string(quantity.unit) + ", the target is " +
                     SixDigitText(request.target) + ".");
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
  const bool lowCloser = std::fabs(ValueOf(atLow, request.quantity) - request.target) <=
                         std::fabs(ValueOf(atHigh, request.quantity) - request.target);
  solution.value = lowCloser ? found.first : found.second;
  solution.result = lowCloser ? atLow : atHigh;
  return solution;
}

}  // namespace veltrano
