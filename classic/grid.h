#pragma once
// The axial grid of stations 0.005 cm apart and the die bore along it.

#include "classic/solver_state.h"
#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

// StepCount = (L1 + L2) / 0.005 to the nearest integer, then the die profile.
// A die that does not fit the grid (more than 2000 steps, or a negative
// length below -2 steps) is turned away before any array is written.
void BuildGrid(const ParameterSet& params, SolverState& state);

// Positions, bore radii and radius ratios of stations -2..StepCount.
void BuildDieProfile(StationValues& positions, StationValues& radii, StationValues& ratios, double wireRadius,
                     int stepCount, const ParameterSet& params);

}  // namespace veltrano
