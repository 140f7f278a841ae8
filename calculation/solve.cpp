#include "calculation/solve.h"

#include "classic/classic_method.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "model/result_warning.h"
#include "precise/precise_method.h"
#include "thermal/thermal_method.h"

namespace veltrano {

namespace {

// Every method takes the calculation's context and its view.
using MethodSolver = CalculationResult (*)(CalculationContext&, CalculationView&);

struct MethodEntry {
  Method method;
  MethodSolver solve;
};

constexpr MethodEntry kSolvers[] = {
    {Method::Classic, SolveClassic},
    {Method::Precise, SolvePrecise},
    {Method::Thermal, SolveThermal},
};

}  // namespace

CalculationResult Solve(const CaseInputs& inputs, CalculationView& view, const SolveOptions& options) {
  const MethodInfo& method = InfoOf(options.method);
  if (options.tolerance) {
    if (const std::optional<std::string> problem = ToleranceProblem(options.method, *options.tolerance)) {
      throw CalculationError(*problem);
    }
  }
  if (const std::optional<InputProblem> problem = CaseProblem(inputs)) throw InvalidInputError(problem->message);
  if (const std::optional<std::string> problem = MethodProblem(options.method, inputs)) throw MethodMismatch(*problem);
  if (options.method == Method::Thermal) {
    if (const std::optional<InputProblem> problem = ThermalInputProblem(inputs)) {
      throw InvalidInputError(problem->message);
    }
  }
  CalculationContext context(inputs, options.evaluationLimit);
  if (method.tolerance) context.SetTolerance(options.tolerance.value_or(method.tolerance->defaultValue));
  context.SetCancelFlag(options.cancel);
  for (const MethodEntry& entry : kSolvers) {
    if (entry.method != options.method) continue;
    CalculationResult result = entry.solve(context, view);
    result.melt = context.Melt();
    result.meltTemperature = context.MeltTemperature();
    // Judged here, once, for whichever method ran.
    result.warnings = MeltLimitWarnings(result);
    return result;
  }
  throw CalculationError("Unknown calculation method.");
}

}  // namespace veltrano
