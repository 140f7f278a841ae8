#pragma once
// What a running calculation tells whoever watches it: the pass it is on and
// the progress bar. The window draws them, the command line draws them on a
// terminal, sweeps and tests ignore or record them. Messages are not the
// calculation's business; the calculation command shows them.

namespace veltrano {

class CalculationView {
 public:
  virtual ~CalculationView() = default;

  // A pass of the outer iteration begins (1, 2, ...).
  virtual void ShowPass(int pass) = 0;

  // The progress bar: range 0..100, step 10, wrapping past its maximum.
  virtual void SetProgressPosition(int position) = 0;
  virtual void StepProgress() = 0;
};

// A view that shows nothing, for calculations nobody watches.
class SilentView : public CalculationView {
 public:
  void ShowPass(int) override {}
  void SetProgressPosition(int) override {}
  void StepProgress() override {}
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
