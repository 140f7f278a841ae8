#pragma once
// What a fit varies: the log viscosity of a melt model with a temperature
// shift, ln eta(rate, T) = ln aT + ln eta_ref(aT rate), as a function of the
// free numbers of the fit, each on a scale where every value keeps its
// rule: a positive number by its logarithm, the Cross model's n (between 0
// and 1) by its logit, the WLF constant C2 by the logarithm of its excess
// over the largest distance of the reference temperature above the data's
// temperatures (so that C2 + T - T_ref stays positive at every point).
//
// The laws are those of model/melt.h, written once more here as templates so
// that Eigen's automatic differentiation gives their exact derivatives; the
// tests hold them to MeltLaw and ShiftFactor.

#include <Eigen/Core>
#include <array>
#include <string_view>
#include <vector>

#include "fit/rheometer_data.h"
#include "model/melt.h"

namespace veltrano::fit {

// Every number a fit may set, of any model or shift.
enum class Slot { Eta0, EtaInf, Lambda, N, A, K, Gamma0, Gammacr, ActivationEnergy, C1, C2, B, Count };
inline constexpr int kSlotCount = static_cast<int>(Slot::Count);

// The field name of a slot in the melt description, and whether it is a
// temperature shift's field rather than a model parameter.
std::string_view SlotName(Slot slot);
bool IsShiftSlot(Slot slot);

enum class Scale {
  Log,        // value = exp(q)
  Logit,      // value = 1 / (1 + exp(-q)), between 0 and 1
  OffsetLog,  // value = offset + exp(q), above the offset
};

struct FreeNumber {
  Slot slot;
  Scale scale = Scale::Log;
  double offset = 0;
};

// The most free numbers of any fit (Carreau-Yasuda with eta_inf and WLF: 7).
inline constexpr int kMaxFree = 8;

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

class FitModel {
 public:
  // `fixed` holds every slot's value; the free ones are overwritten by the
  // fit's numbers. A truncated law whose fixed gammacr is 0 is a power law.
  FitModel(ViscosityModel model, ShiftKind shift, double referenceTemperature, std::array<double, kSlotCount> fixed,
           std::vector<FreeNumber> free);

  int FreeCount() const { return static_cast<int>(free_.size()); }
  const std::vector<FreeNumber>& Free() const { return free_; }
  ViscosityModel Model() const { return model_; }
  ShiftKind Shift() const { return shift_; }
  double ReferenceTemperature() const { return reference_; }
  // Every slot's value, the free ones as given when the model was built.
  const std::array<double, kSlotCount>& Fixed() const { return fixed_; }
  bool IsFree(Slot slot) const;

  // The free numbers on their fit scale, from values, and back.
  Vector Scaled(const std::array<double, kSlotCount>& values) const;
  std::array<double, kSlotCount> Values(const Vector& q) const;
  // d value / d q of each free number at q.
  Vector ScaleDerivatives(const Vector& q) const;

  // ln aT and ln eta at one point.
  double LogShift(const Vector& q, double temperature) const;
  double LogViscosity(const Vector& q, double temperature, double rate) const;

  // The weighted residuals sqrt(w) (ln eta(q) - ln eta_measured) of every
  // point, and their Jacobian with respect to q. A residual that is not
  // finite (the numbers left the range of a double) is replaced by a huge
  // one, so that a step there fails.
  void Residuals(const Vector& q, const RheometerData& data, Vector& residuals) const;
  void Jacobian(const Vector& q, const RheometerData& data, Matrix& jacobian) const;

 private:
  ViscosityModel model_;
  ShiftKind shift_;
  double reference_;
  std::array<double, kSlotCount> fixed_;
  std::vector<FreeNumber> free_;
};

}  // namespace veltrano::fit
