#pragma once
// What a calculation shows to a person. The window implements it with its
// widgets, the command line with standard error, the tests with a recorder,
// so the calculation runs the same everywhere.

#include <string>

namespace veltrano {

class CalculationView {
 public:
  virtual ~CalculationView() = default;

  // The pass counter, "LOOP : " and the pass number.
  virtual void ShowLoopCaption(const std::string& caption) = 0;

  // The progress bar: range 0..100, step 10, wrapping past its maximum.
  virtual void SetProgressPosition(int position) = 0;
  virtual void StepProgress() = 0;

  // A modal message with one OK button; returns once it is closed.
  virtual void ShowMessage(const std::string& message) = 0;
};

// The progress bar's arithmetic, shared by every view that draws one.
struct ProgressBarModel {
  static constexpr int kMin = 0;
  static constexpr int kMax = 100;
  static constexpr int kStep = 10;
  int position = 0;

  void Set(int value) { position = value < kMin ? kMin : (value > kMax ? kMax : value); }
  // Advancing past the maximum starts again from the minimum.
  void Step() {
    position += kStep;
    if (position > kMax) position = kMin;
  }
};

}  // namespace veltrano

