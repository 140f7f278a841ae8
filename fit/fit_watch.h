#pragma once
// What a running fit tells whoever watches it, and how it is asked to stop:
// a fit of many points takes a while (about a minute for the most a file may
// hold), so the command line draws its progress and Ctrl+C stops it, as
// Python's KeyboardInterrupt does.

#include <atomic>
#include <functional>

namespace veltrano {

struct FitProgress {
  enum class Stage { Reading, Fitting };
  Stage stage = Stage::Reading;
  int lines = 0;        // Reading: the data's lines read so far
  int start = 0;        // Fitting: the search under way, from 1
  int starts = 0;       // Fitting: the searches planned
  int evaluations = 0;  // Fitting: of the residuals and of their Jacobian, over all searches so far
};

struct FitWatch {
  // Called on the fitting thread every few thousand lines read and after
  // each evaluation of the residuals or their Jacobian; may be empty.
  std::function<void(const FitProgress& progress)> progress;
  // Once set (by another thread, or by `progress`), the fit stops at its
  // next report with CalculationCancelled.
  const std::atomic<bool>* cancel = nullptr;

  // Reports `progress`, then throws CalculationCancelled if a stop was asked for.
  void Report(const FitProgress& progress) const;
};

}  // namespace veltrano
