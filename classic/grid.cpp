#include "classic/grid.h"

#include <string>

#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano {

void BuildGrid(const ParameterSet& params, SolverState& state) {
  const Real steps = RoundHalfEven((static_cast<Real>(params.DieLength1) + params.DieLength2) / kStationSpacing);
  if (steps > kMaxStepCount) {
    throw GridCapacityError("The die is too long: L1 + L2 = " +
                            SixDigitText(Store(static_cast<Real>(params.DieLength1) + params.DieLength2)) +
                            " cm, but the grid holds at most " + std::to_string(kMaxStepCount) +
                            " steps of 0.005 cm (10 cm).");
  }
  if (steps < kFirstStation) {
    throw GridCapacityError(
        "The die length L1 + L2 = " + SixDigitText(Store(static_cast<Real>(params.DieLength1) + params.DieLength2)) +
        " cm is negative; the grid cannot be laid out.");
  }
  state.StepCount = static_cast<int>(steps);
  BuildDieProfile(state.AxialPosition, state.DieRadius, state.RadiusRatio, params.WireRadius, state.StepCount, params);
  CheckArithmeticFaults("the die profile (a zero wire radius or die length L1?)");
}

void BuildDieProfile(StationValues& positions, StationValues& radii, StationValues& ratios, double wireRadius,
                     int stepCount, const ParameterSet& params) {
  if (stepCount > kLastStation) {
    throw GridCapacityError("The die profile has more stations than the grid holds.");
  }
  const Real R1 = params.DieRadius1, R2 = params.DieRadius2, R3 = params.DieRadius3;
  const Real L1 = params.DieLength1, L2 = params.DieLength2;
  for (int k = kFirstStation; k <= stepCount; ++k) {
    positions[k] = Store(static_cast<Real>(k) * kStationSpacing);
    const Real z = positions[k];
    if (z <= L1) {
      radii[k] = Store(R2 + (R1 - R2) * ((L1 - z) / L1));
    } else if (L2 == 0 || L1 + L2 <= z) {
      // No second taper, or past its end: the exit's bore.
      radii[k] = params.DieRadius3;
    } else {
      radii[k] = Store(R3 + (R2 - R3) * ((L1 + L2 - z) / L2));
    }
    ratios[k] = Store(static_cast<Real>(radii[k]) / wireRadius);
  }
}

}  // namespace veltrano
