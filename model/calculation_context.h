#pragma once
// Everything one calculation keeps for itself while it runs: its inputs, the
// fluid law with its remembered trial viscosities, the work budget, the
// searches' usage counters and the way to ask it to stop. Built by whoever
// starts the calculation and passed down, so that any number of
// calculations run side by side on any threads.

#include <atomic>
#include <cstdint>

#include "model/parameters.h"
#include "model/viscosity_law.h"

namespace veltrano {

// The work a calculation may do, counted in viscosity evaluations from the
// start of the exit section. The largest legitimate classic calculation (a
// die of 2000 steps that never converges) makes about 1.5e9; the limit turns
// a case that would grind on for hours into an error.
inline constexpr std::uint64_t kDefaultEvaluationLimit = 5'000'000'000;

// The most work any one search has needed in this calculation: the evidence
// behind the searches' safety caps, which the benchmarks report.
struct SearchUsage {
  int shearRateUpdates = 0;           // ShearRateForStress, updates
  int stressConstantEvaluations = 0;  // SolveStressConstant, evaluations
  int gradientTrials = 0;             // SolveGradientForFlow, evaluations
  int stationTrials = 0;              // the march, trials at one station

  static void Note(int& maximum, int used) {
    if (used > maximum) maximum = used;
  }
};

class CalculationContext {
 public:
  explicit CalculationContext(const ParameterSet& params, std::uint64_t evaluationLimit = kDefaultEvaluationLimit)
      : params_(params), law_(params), evaluationLimit_(evaluationLimit) {}

  const ParameterSet& Params() const { return params_; }
  ViscosityLaw& Law() { return law_; }
  SearchUsage& Usage() { return usage_; }
  const SearchUsage& Usage() const { return usage_; }

  // Viscosity evaluations of this calculation so far; every one counts, also
  // one whose value was remembered from an earlier one.
  std::uint64_t ViscosityCalls() const { return law_.Calls(); }

  // The work limit counts from here.
  void StartWorkLimit() { workLimitStart_ = law_.Calls(); }
  // Throws SearchLimitReached once the limit is passed, CalculationCancelled
  // once a stop was asked for.
  void CheckWorkLimit() const;

  // A flag another thread may set to stop the calculation at its next check.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  bool CancelRequested() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

 private:
  ParameterSet params_;
  ViscosityLaw law_;
  SearchUsage usage_;
  std::uint64_t evaluationLimit_;
  std::uint64_t workLimitStart_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace veltrano
