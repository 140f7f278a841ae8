#pragma once
// The one root-search pattern of the solver: remember the latest trial with a
// positive residual and the latest with a residual of zero or less; step in a
// fixed way while only one sign has been seen, then take false-position steps
// through the two remembered points. Each search supplies its own steps, stop
// test and resets.

#include "model/arithmetic.h"

namespace veltrano {

struct BracketedSecantSearch {
  // The start residuals carry the sign that no real point of their side can
  // have; the arguments are read only after their point has been set.
  double positiveArgument = 0;
  double positiveResidual = -1;
  double nonPositiveArgument = 0;
  double nonPositiveResidual = 1;
  // The line through the two points, as last used by a secant step.
  double secantSlope = 0;
  double secantIntercept = 0;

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
  Move Record(double argument, double residual) {
    if (residual > 0) {
      positiveArgument = argument;
      positiveResidual = residual;
      return static_cast<Real>(residual) * nonPositiveResidual >= 0 ? Move::PositiveSideStep : Move::Secant;
    }
    nonPositiveArgument = argument;
    nonPositiveResidual = residual;
    return static_cast<Real>(residual) * positiveResidual >= 0 ? Move::NonPositiveSideStep : Move::Secant;
  }

  // The zero of the straight line through the two remembered points.
  double SecantRoot() {
    secantSlope = static_cast<double>((static_cast<Real>(positiveResidual) - nonPositiveResidual) /
                                      (static_cast<Real>(positiveArgument) - nonPositiveArgument));
    secantIntercept =
        static_cast<double>(static_cast<Real>(positiveResidual) - static_cast<Real>(secantSlope) * positiveArgument);
    return static_cast<double>(-static_cast<Real>(secantIntercept) / secantSlope);
  }
};

}  // namespace veltrano
