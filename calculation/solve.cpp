#include "calculation/solve.h"

#include "classic/classic_method.h"
#include "model/errors.h"
#include "precise/precise_method.h"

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
};

}  // namespace

CalculationResult Solve(const ParameterSet& params, CalculationView& view, const SolveOptions& options) {
  const MethodInfo& method = InfoOf(options.method);
  if (options.tolerance) {
    if (const std::optional<std::string> problem = ToleranceProblem(options.method, *options.tolerance)) {
      throw CalculationError(*problem);
    }
  }
  CalculationContext context(params, options.evaluationLimit);
  if (method.tolerance) context.SetTolerance(options.tolerance.value_or(method.tolerance->defaultValue));
  context.SetCancelFlag(options.cancel);
  for (const MethodEntry& entry : kSolvers) {
    if (entry.method == options.method) return entry.solve(context, view);
  }
  throw CalculationError("Unknown calculation method.");
}

}  // namespace veltrano
