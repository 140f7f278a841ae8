#pragma once
// The most work any one search has needed in this process: the evidence
// behind the searches' safety caps, which the whole-calculation benchmarks
// report.

namespace veltrano {

struct SearchUsage {
  int shearRateUpdates = 0;          // ShearRateForStress, updates
  int stressConstantEvaluations = 0;  // SolveStressConstant, evaluations
  int gradientTrials = 0;            // SolveGradientForFlow, evaluations
  int stationTrials = 0;             // the march, trials at one station
};

SearchUsage& MaxSearchUsage();

inline void NoteUsage(int& maximum, int used) {
  if (used > maximum) maximum = used;
}

}  // namespace veltrano
