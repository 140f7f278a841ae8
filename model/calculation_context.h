#pragma once
// What one calculation keeps for itself while it runs, whichever method runs
// it: its inputs, its one work budget and the way to ask it to stop. Built by
// whoever starts the calculation and passed down, so that any number of
// calculations run side by side on any threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "model/case_inputs.h"
#include "model/melt_law.h"
#include "model/parameters.h"

namespace veltrano {

// The work a calculation may do, counted in viscosity-law evaluations. The
// largest legitimate classic calculation (a die of 2000 steps that never
// converges) makes about 1.5e9; the limit turns a case that would grind on
// for hours into an error.
inline constexpr std::uint64_t kDefaultEvaluationLimit = 5'000'000'000;

// The budget and the stop flag alone, for work done on a result after its
// calculation (its station table) under the same rules.
class WorkBudget {
 public:
  explicit WorkBudget(std::uint64_t evaluationLimit = kDefaultEvaluationLimit,
                      const std::atomic<bool>* cancel = nullptr)
      : evaluationLimit_(evaluationLimit), cancel_(cancel) {}

  void Charge(std::uint64_t evaluations) { charged_ += evaluations; }
  std::uint64_t Charged() const { return charged_; }
  std::uint64_t EvaluationLimit() const { return evaluationLimit_; }

  // Throws CalculationCancelled once a stop was asked for, SearchLimitReached
  // once more than the limit was charged.
  void Check() const;

  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  bool CancelRequested() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

 private:
  std::uint64_t evaluationLimit_;
  std::uint64_t charged_ = 0;
  const std::atomic<bool>* cancel_;
};

class CalculationContext {
 public:
  // The inputs must keep their rules (CaseProblem).
  explicit CalculationContext(const CaseInputs& inputs, std::uint64_t evaluationLimit = kDefaultEvaluationLimit);

  // The die inputs, with a truncated-power-law melt's constants in place of
  // their own.
  const ParameterSet& Params() const { return params_; }
  const CaseInputs& Inputs() const { return inputs_; }
  // The melt calculated, its temperature (none for a law without a shift
  // and none given) and the shift factor there.
  const std::shared_ptr<const MeltDescription>& Melt() const { return melt_; }
  std::optional<double> MeltTemperature() const { return meltTemperature_; }
  double ShiftFactor() const { return shiftFactor_; }
  // The melt's law at its reference temperature, shared with the result.
  const std::shared_ptr<const MeltLaw>& Law() const { return law_; }

  // The relative tolerance of a method that takes one.
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  double Tolerance() const { return tolerance_; }

  // The one work budget: every method charges the law evaluations it made.
  void Charge(std::uint64_t evaluations) { budget_.Charge(evaluations); }
  std::uint64_t Charged() const { return budget_.Charged(); }
  std::uint64_t EvaluationLimit() const { return budget_.EvaluationLimit(); }
  void CheckBudget() const { budget_.Check(); }

  // A flag another thread may set to stop the calculation at its next check.
  void SetCancelFlag(const std::atomic<bool>* flag) { budget_.SetCancelFlag(flag); }
  bool CancelRequested() const { return budget_.CancelRequested(); }

 private:
  CaseInputs inputs_;
  ParameterSet params_;
  std::shared_ptr<const MeltDescription> melt_;
  std::optional<double> meltTemperature_;
  double shiftFactor_ = 1;
  std::shared_ptr<const MeltLaw> law_;
  double tolerance_ = 0;
  WorkBudget budget_;
};

}  // namespace veltrano
