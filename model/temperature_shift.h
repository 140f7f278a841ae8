#pragma once
// The shift factor aT of time-temperature superposition, eta(rate, T) =
// aT * eta_ref(aT * rate): the stress at T is the reference law's stress at
// aT * rate, and the shear rate at a stress is the reference law's divided
// by aT.

#include <optional>
#include <string>
#include <string_view>

#include "model/melt.h"

namespace veltrano {

inline constexpr double kGasConstant = 8.314462618;  // J/(mol.K)

// aT at the temperature T (degC) for a shift that keeps its rules; 1 for
// the kind none. Infinite or zero when aT leaves the range of a double.
double ShiftFactor(const TemperatureShift& shift, double temperature);

// Why the shift has no factor at T: a temperature below absolute zero, a
// WLF denominator C2 + T - T_ref that is not positive, a factor outside the
// range of a double. Nothing when it has one. `what` names the temperature
// in the message ("melt temperature").
std::optional<std::string> ShiftProblemAt(const TemperatureShift& shift, double temperature,
                                          std::string_view what = "temperature");

}  // namespace veltrano
