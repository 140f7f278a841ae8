#include "model/calculation_context.h"

#include <string>

#include "model/errors.h"

namespace veltrano {

void CalculationContext::CheckBudget() const {
  if (CancelRequested()) throw CalculationCancelled("The calculation was cancelled.");
  if (charged_ > evaluationLimit_) {
    throw SearchLimitReached("The calculation was stopped after " + std::to_string(evaluationLimit_) +
                             " viscosity evaluations without reaching an end; the inputs are far outside "
                             "what the solver can handle.");
  }
}

}  // namespace veltrano
