#pragma once
// What the classic method keeps for one calculation beyond what every method
// shares: the fluid law with its remembered trial viscosities and the
// searches' usage counters. Its viscosity evaluations are charged to the
// calculation's one work budget.

#include <cstdint>
#include <optional>

#include "classic/viscosity_law.h"
#include "model/calculation_context.h"
#include "model/parameters.h"

namespace veltrano {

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

class ClassicContext {
 public:
  // Part of a calculation that `calculation` holds.
  explicit ClassicContext(CalculationContext& calculation) : calculation_(calculation), law_(calculation.Params()) {}
  // A calculation of its own (the stages run one by one in tests and benchmarks).
  explicit ClassicContext(const ParameterSet& params, std::uint64_t evaluationLimit = kDefaultEvaluationLimit)
      : own_(std::in_place, params, evaluationLimit), calculation_(*own_), law_(params) {}
  ClassicContext(const ClassicContext&) = delete;
  ClassicContext& operator=(const ClassicContext&) = delete;

  const ParameterSet& Params() const { return calculation_.Params(); }
  ViscosityLaw& Law() { return law_; }
  SearchUsage& Usage() { return usage_; }
  const SearchUsage& Usage() const { return usage_; }

  // Viscosity evaluations of this calculation so far; every one counts, also
  // one whose value was remembered from an earlier one.
  std::uint64_t ViscosityCalls() const { return law_.Calls(); }

  // The work limit counts from here: the grid's few evaluations are free.
  void StartWorkLimit() { charged_ = law_.Calls(); }
  // Charges the evaluations since the last check, then throws
  // SearchLimitReached once the budget is spent, CalculationCancelled once a
  // stop was asked for.
  void CheckWorkLimit() {
    calculation_.Charge(law_.Calls() - charged_);
    charged_ = law_.Calls();
    calculation_.CheckBudget();
  }

 private:
  std::optional<CalculationContext> own_;
  CalculationContext& calculation_;
  ViscosityLaw law_;
  SearchUsage usage_;
  std::uint64_t charged_ = 0;
};

}  // namespace veltrano
