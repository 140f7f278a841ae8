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

// ln aT at T (degC), the shift's constants read once: for a caller that
// evaluates one shift at many temperatures. Not finite, or beyond the
// logarithms of a double's range, where ShiftFactor leaves it; ShiftProblemAt
// says why.
class LogShift {
 public:
  explicit LogShift(const TemperatureShift& shift);
  double At(double temperature) const;

 private:
  ShiftKind kind_;
  double reference_ = 0;
  double first_ = 0, second_ = 0;  // E / R; C1 ln 10 and C2; b
};

// Why the shift has no factor at T: a temperature below absolute zero, a
// WLF denominator C2 + T - T_ref that is not positive, a factor outside the
// range of a double. Nothing when it has one. `what` names the temperature
// in the message ("melt temperature").
std::optional<std::string> ShiftProblemAt(const TemperatureShift& shift, double temperature,
                                          std::string_view what = "temperature");

}  // namespace veltrano
