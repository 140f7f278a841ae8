#pragma once
// The one root-search pattern of the solver: remember the latest trial with a
// positive residual and the latest with a residual of zero or less; step in a
// fixed way while only one sign has been seen, then take false-position steps
// through the two remembered points. Each search supplies its own steps, stop
// test and resets.

#include <bit>
#include <cstdint>

#include "model/arithmetic.h"

namespace veltrano {

// A double chosen without a branch.
inline double Select(bool condition, double ifTrue, double ifFalse) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(ifTrue) & mask) |
                               (std::bit_cast<std::uint64_t>(ifFalse) & ~mask));
}

struct BracketedSecantSearch {
  // The start residuals carry the sign that no real point of their side can
  // have; the arguments are read only after their point has been set.
  double positiveArgument = 0;
  double positiveResidual = -1;
  double nonPositiveArgument = 0;
  double nonPositiveResidual = 1;

  void Reset() {
    positiveResidual = -1;
    nonPositiveResidual = 1;
  }

  enum class Move {
    PositiveSideStep,     // only residuals > 0 seen: the member's step
    NonPositiveSideStep,  // only residuals <= 0 seen: the member's step
    Secant,               // both sides seen: call SecantRoot()
  };

  // Records the trial on the side of its residual and says what comes next.
  // Branch-free: the side a residual falls on is as good as random, and a
  // mispredicted branch would throw away the work of searches running
  // alongside (the nodes of a section are searched side by side).
  Move Record(double argument, double residual) {
    const bool positive = residual > 0;
    positiveArgument = Select(positive, argument, positiveArgument);
    positiveResidual = Select(positive, residual, positiveResidual);
    nonPositiveArgument = Select(positive, nonPositiveArgument, argument);
    nonPositiveResidual = Select(positive, nonPositiveResidual, residual);
    const double otherSide = Select(positive, nonPositiveResidual, positiveResidual);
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
    const double slope = Store((static_cast<Real>(positiveResidual) - nonPositiveResidual) /
                               (static_cast<Real>(positiveArgument) - nonPositiveArgument));
    const double intercept = Store(static_cast<Real>(positiveResidual) - static_cast<Real>(slope) * positiveArgument);
    return Store(-static_cast<Real>(intercept) / slope);
  }
};

}  // namespace veltrano
