#include "model/calculation_context.h"

#include <string>

#include "model/errors.h"

namespace veltrano {

CalculationContext::CalculationContext(const CaseInputs& inputs, std::uint64_t evaluationLimit)
    : inputs_(inputs),
      params_(EchoedParameters(inputs)),
      melt_(EffectiveMelt(inputs)),
      meltTemperature_(EffectiveMeltTemperature(inputs)),
      shiftFactor_(CaseShiftFactor(inputs)),
      law_(inputs.melt ? std::make_shared<const MeltLaw>(*inputs.melt) : std::make_shared<const MeltLaw>(params_)),
      budget_(evaluationLimit) {}

void WorkBudget::Check() const {
  if (CancelRequested()) throw CalculationCancelled("The calculation was cancelled.");
  if (charged_ > evaluationLimit_) {
    throw SearchLimitReached("The calculation was stopped after " + std::to_string(evaluationLimit_) +
                             " viscosity evaluations without reaching an end; the inputs are far outside "
                             "what the solver can handle.");
  }
}

}  // namespace veltrano
