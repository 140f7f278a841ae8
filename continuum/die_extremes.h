#pragma once
// The peak pressure and largest shear: the extremes of the
// solved die along its length, found from the solution itself (its series
// and a few sections solved again), never from the station table, which a
// sweep point does not pay for.

#include <cstdint>
#include <memory>

#include "continuum/die_solution.h"
#include "model/calculation_result.h"

namespace veltrano::continuum {

struct DieExtremes {
  double peakPressure = 0;         // Pa, relative to the exit
  double maxShearRate = 0;         // 1/s, the largest |du/dr| anywhere in the melt
  double exitWallShearStress = 0;  // Pa, |tau| at the die wall at the exit
  double maxWallShearStress = 0;   // Pa, the largest |tau| at the die wall
  double maxWallShearStressZ = 0;  // cm from the inlet
};

// The extremes of `die`, each to about the method's tolerance: located on
// the die's series (sampled on every axial interval, then refined by
// Brent's method), their stresses then taken from sections solved exactly
// at the places found. Adds the law evaluations made to `evaluations`.
DieExtremes FindDieExtremes(const DieSolution& die, std::uint64_t& evaluations);

// Finds the extremes of `die` and stores them, with the die as the result's
// flow field, in `result`: what every continuum method returns alike.
void StoreDieExtremes(std::shared_ptr<const DieSolution> die, CalculationResult& result, std::uint64_t& evaluations);

}  // namespace veltrano::continuum
