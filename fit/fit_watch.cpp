#include "fit/fit_watch.h"

#include "model/errors.h"

namespace veltrano {

void FitWatch::Report(const FitProgress& now) const {
  if (progress) progress(now);
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
    throw CalculationCancelled("The fit was cancelled.");
}

}  // namespace veltrano
