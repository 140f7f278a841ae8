#pragma once
// The one entry to a calculation: it builds the calculation's context with
// its one work budget, runs the chosen method and returns the result value.
// Every method plugs in the same way; nothing above this names a method's
// internals.

#include <atomic>
#include <cstdint>
#include <optional>

#include "model/calculation_context.h"
#include "model/calculation_result.h"
#include "model/calculation_view.h"
#include "model/case_inputs.h"
#include "model/method.h"
#include "model/parameters.h"

namespace veltrano {

// How a calculation is to be run, beyond its inputs.
struct SolveOptions {
  Method method = Method::Classic;
  // Relative, for a method that takes one (its default when not given); a
  // method that takes none must be given none (model/method.h).
  std::optional<double> tolerance;
  std::uint64_t evaluationLimit = kDefaultEvaluationLimit;
  const std::atomic<bool>* cancel = nullptr;  // set by another thread to stop
};

// One case: the inputs and how to solve them. What a study varies, point by
// point.
struct CalculationCase : CaseInputs {
  SolveOptions solve;
};

// One calculation with the chosen method. Inputs that break a rule leave as
// InvalidInputError (with the message of CaseProblem), inputs the method
// cannot calculate as MethodMismatch, before the method runs. A case that
// does not converge is a result; other errors leave as CalculationError (a
// tolerance the method does not take among them: front ends check it first,
// with ToleranceProblem).
CalculationResult Solve(const CaseInputs& inputs, CalculationView& view, const SolveOptions& options = {});

}  // namespace veltrano
