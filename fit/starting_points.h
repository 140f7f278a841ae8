#pragma once
// Where a fit starts: a few sets of values drawn from the data, so that the
// least-squares search begins near the answer and, started from each, does
// not settle in a poor local minimum.
//
// The shift comes first, from the spread between temperatures: of a grid of
// shift strengths, the one under which the data, moved to the reference
// temperature (aT rate, eta / aT), lie closest to one smooth curve (a cubic
// in ln rate fitted by least squares). The model's parameters then come from
// that master curve: eta0 from its low-rate plateau, n from its high-rate
// slope, lambda where the two meet, the truncated law's gammacr from the
// best of a few breaks of a straight line with a plateau.

#include <array>
#include <vector>

#include "fit/fit_model.h"
#include "fit/rheometer_data.h"

namespace veltrano::fit {

// Every slot's value at each start; the model's fixed slots keep their values.
std::vector<std::array<double, kSlotCount>> StartingPoints(const FitModel& model, const RheometerData& data);

}  // namespace veltrano::fit
