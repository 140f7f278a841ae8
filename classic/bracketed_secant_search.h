#pragma once
// The one root-search pattern of the solver: remember the latest trial with a
// positive residual and the latest with a residual of zero or less; step in a
// fixed way while only one sign has been seen, then take false-position steps
// through the two remembered points. Each search supplies its own steps, stop
// test and resets.

#include "model/arithmetic.h"

namespace veltrano {

struct BracketedSecantSearch {
  // The remembered points, the positive side first. The start residuals
  // carry the sign that no real point of their side can have; the arguments
  // are read only after their point has been set.
  double arguments[2] = {0, 0};
  double residuals[2] = {-1, 1};
  static constexpr int kPositive = 0;
  static constexpr int kNonPositive = 1;

  void Reset() {
    residuals[kPositive] = -1;
    residuals[kNonPositive] = 1;
  }

  enum class Move {
    PositiveSideStep,     // only residuals > 0 seen: the member's step
    NonPositiveSideStep,  // only residuals <= 0 seen: the member's step
    Secant,               // both sides seen: call SecantRoot()
  };

  // Records the trial on the side of its residual and says what comes next.
  // Branch-free: the side a residual falls on is as good as random, and a
  // mispredicted branch would throw away the work of searches running
  // alongside (the nodes of a section are searched side by side). The side
  // is an index, which takes far fewer instructions than choosing each
  // value by masks, so that more searches fit in the processor's window.
  Move Record(double argument, double residual) {
    const bool positive = residual > 0;
    const int side = positive ? kPositive : kNonPositive;
    arguments[side] = argument;
    residuals[side] = residual;
    const double otherSide = residuals[1 - side];
    if (static_cast<Real>(residual) * otherSide < 0) return Move::Secant;
    return positive ? Move::PositiveSideStep : Move::NonPositiveSideStep;
  }

  // One update of `argument` after a trial with `residual`: the member's
  // additive step for the only side seen so far, or the secant step.
  // Returns true for a secant step.
  bool Update(double& argument, double residual, double positiveSideStep, double nonPositiveSideStep) {
    switch (Record(argument, residual)) {
      case Move::PositiveSideStep:
        argument = Store(static_cast<Real>(argument) + positiveSideStep);
        return false;
      case Move::NonPositiveSideStep:
        argument = Store(static_cast<Real>(argument) + nonPositiveSideStep);
        return false;
      case Move::Secant:
        break;
    }
    argument = SecantRoot();
    return true;
  }

  // The zero of the straight line through the two remembered points. Slope
  // and intercept are locals: nothing else reads them, and stored side by
  // side into the search they were read back as one 16-byte load, which
  // waits for the two 8-byte stores to complete.
  double SecantRoot() const {
    const double positiveArgument = arguments[kPositive], positiveResidual = residuals[kPositive];
    const double slope = Store((static_cast<Real>(positiveResidual) - residuals[kNonPositive]) /
                               (static_cast<Real>(positiveArgument) - arguments[kNonPositive]));
    const double intercept = Store(static_cast<Real>(positiveResidual) - static_cast<Real>(slope) * positiveArgument);
    return Store(-static_cast<Real>(intercept) / slope);
  }
};

}  // namespace veltrano
