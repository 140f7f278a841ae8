#include "model/temperature_shift.h"

#include <cmath>

#include "model/arithmetic.h"

namespace veltrano {

namespace {

double Field(const TemperatureShift& shift, const char* name) { return shift.values.at(name); }

}  // namespace

double ShiftFactor(const TemperatureShift& shift, double temperature) {
  if (shift.kind == ShiftKind::None) return 1;
  const double reference = Field(shift, "reference_temperature");
  const double difference = temperature - reference;
  switch (shift.kind) {
    case ShiftKind::Arrhenius: {
      const double energy = Field(shift, "activation_energy");
      // 1/T - 1/T_ref = (T_ref - T) / (T T_ref) in kelvin.
      const double kelvin = temperature - kAbsoluteZero, referenceKelvin = reference - kAbsoluteZero;
      return std::exp(energy / kGasConstant * (-difference / (kelvin * referenceKelvin)));
    }
    case ShiftKind::Wlf:
      return std::pow(10.0, -Field(shift, "C1") * difference / (Field(shift, "C2") + difference));
    case ShiftKind::Exponential:
      return std::exp(-Field(shift, "b") * difference);
    case ShiftKind::None:
      break;
  }
  return 1;
}

LogShift::LogShift(const TemperatureShift& shift) : kind_(shift.kind) {
  if (kind_ == ShiftKind::None) return;
  reference_ = Field(shift, "reference_temperature");
  switch (kind_) {
    case ShiftKind::Arrhenius:
      first_ = Field(shift, "activation_energy") / kGasConstant;
      break;
    case ShiftKind::Wlf:
      first_ = Field(shift, "C1") * std::log(10.0);
      second_ = Field(shift, "C2");
      break;
    case ShiftKind::Exponential:
      first_ = Field(shift, "b");
      break;
    case ShiftKind::None:
      break;
  }
}

double LogShift::At(double temperature) const {
  const double difference = temperature - reference_;
  switch (kind_) {
    case ShiftKind::Arrhenius: {
      const double kelvin = temperature - kAbsoluteZero, referenceKelvin = reference_ - kAbsoluteZero;
      return first_ * (-difference / (kelvin * referenceKelvin));
    }
    case ShiftKind::Wlf:
      return -first_ * difference / (second_ + difference);
    case ShiftKind::Exponential:
      return -first_ * difference;
    case ShiftKind::None:
      break;
  }
  return 0;
}

std::optional<std::string> ShiftProblemAt(const TemperatureShift& shift, double temperature, std::string_view what) {
  const std::string at = "T = " + SixDigitText(temperature) + " degC";
  const std::string named = "The " + std::string(what) + " " + at;
  if (!std::isfinite(temperature)) return named + " is not a finite number.";
  if (!(temperature > kAbsoluteZero)) return named + " is not above absolute zero (-273.15 degC).";
  if (shift.kind == ShiftKind::Wlf) {
    const double denominator = Field(shift, "C2") + temperature - Field(shift, "reference_temperature");
    if (!(denominator > 0)) {
      return "The WLF shift's denominator C2 + T - reference_temperature = " + SixDigitText(denominator) +
             " K is not positive at the " + std::string(what) + " " + at +
             ": the shift holds only above reference_temperature - C2.";
    }
  }
  const double factor = ShiftFactor(shift, temperature);
  if (!(std::isfinite(factor) && factor > 0 && std::isfinite(1 / factor))) {
    return "The temperature shift factor at the " + std::string(what) + " " + at +
           " is outside the range of double precision.";
  }
  return std::nullopt;
}

}  // namespace veltrano
