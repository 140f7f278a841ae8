#pragma once
// The one entry to a calculation: it builds the calculation's context with
// its one work budget, runs the chosen method and returns the result value.
// Every method plugs in the same way; nothing above this names a method's
// internals.

#include <atomic>
#include <cstdint>

#include "model/calculation_context.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"
#include "model/method.h"
#include "model/parameters.h"

namespace veltrano {

// How a calculation is to be run, beyond its inputs.
struct SolveOptions {
  Method method = Method::Classic;
  double tolerance = 1e-10;  // relative, for a method that takes one
  std::uint64_t evaluationLimit = kDefaultEvaluationLimit;
  const std::atomic<bool>* cancel = nullptr;  // set by another thread to stop
};

// One calculation with the chosen method. A case that does not converge is
// a result; errors leave as CalculationError.
CalculationResult Solve(const ParameterSet& params, CalculationView& view, const SolveOptions& options = {});

}  // namespace veltrano
