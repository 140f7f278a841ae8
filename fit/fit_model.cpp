#include "fit/fit_model.h"

#include <cmath>
#include <unsupported/Eigen/AutoDiff>
#include <utility>

#include "model/temperature_shift.h"

namespace veltrano::fit {

namespace {

using Derivatives = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMaxFree, 1>;
using Dual = Eigen::AutoDiffScalar<Derivatives>;

// A residual past this is a step into numbers no double holds.
constexpr double kHugeResidual = 1e30;

constexpr std::string_view kSlotNames[kSlotCount] = {"eta0",    "eta_inf",           "lambda", "n",  "a", "K", "gamma0",
                                                     "gammacr", "activation_energy", "C1",     "C2", "b"};

// ln(1 + exp(z)) without overflow.
template <class S>
S Softplus(const S& z) {
  using std::exp;
  using std::log;
  if (z > 0) return S(z + log(1 + exp(-z)));
  return S(log(1 + exp(z)));
}

template <class S>
S ScaledValue(const FreeNumber& number, const S& q) {
  using std::exp;
  switch (number.scale) {
    case Scale::Log:
      return S(exp(q));
    case Scale::Logit:
      return S(1 / (1 + exp(-q)));
    case Scale::OffsetLog:
      return S(number.offset + exp(q));
  }
  return q;
}

template <class S>
using Slots = std::array<S, kSlotCount>;

template <class S>
const S& At(const Slots<S>& values, Slot slot) {
  return values[static_cast<int>(slot)];
}

// ln aT at the temperature (degC), as model/temperature_shift.cpp computes aT.
template <class S>
S LogShiftOf(ShiftKind kind, const Slots<S>& v, double reference, double temperature) {
  const double difference = temperature - reference;
  switch (kind) {
    case ShiftKind::None:
      break;
    case ShiftKind::Arrhenius: {
      const double kelvin = temperature - kAbsoluteZero, referenceKelvin = reference - kAbsoluteZero;
      return S(At(v, Slot::ActivationEnergy) * (-difference / (kelvin * referenceKelvin) / kGasConstant));
    }
    case ShiftKind::Wlf:
      return S(-At(v, Slot::C1) * std::log(10.0) * difference / (At(v, Slot::C2) + difference));
    case ShiftKind::Exponential:
      return S(-At(v, Slot::B) * difference);
  }
  return S(0 * At(v, Slot::Eta0));
}

// ln eta_ref at ln(rate) = u.
template <class S>
S LogReferenceViscosity(ViscosityModel model, const Slots<S>& v, const S& u) {
  using std::exp;
  using std::log;
  const S& n = At(v, Slot::N);
  switch (model) {
    case ViscosityModel::TruncatedPowerLaw: {
      const S logGamma0 = log(At(v, Slot::Gamma0));
      // A fixed gammacr of 0 leaves the power branch alone.
      if (At(v, Slot::Gammacr) == 0) return S(log(At(v, Slot::Eta0)) + (n - 1) * (u - logGamma0));
      const S logCritical = log(At(v, Slot::Gammacr));
      const S branch = u > logCritical ? u : logCritical;
      return S(log(At(v, Slot::Eta0)) + (n - 1) * (branch - logGamma0));
    }
    case ViscosityModel::PowerLaw:
      return S(log(At(v, Slot::K)) + (n - 1) * u);
    case ViscosityModel::CarreauYasuda:
    case ViscosityModel::Cross:
      break;
  }
  // Cross is Carreau-Yasuda with a = 1 - n: (1 + x)^((n - 1) / a) = 1 / (1 + x).
  const bool cross = model == ViscosityModel::Cross;
  const S a = cross ? S(1 - n) : At(v, Slot::A);
  const S exponent = cross ? S(-1 + 0 * n) : S((n - 1) / a);
  // ln((1 + x)^m), x = (lambda rate)^a.
  const S thinning = exponent * Softplus(S(a * (log(At(v, Slot::Lambda)) + u)));
  const S& eta0 = At(v, Slot::Eta0);
  const S& etaInf = At(v, Slot::EtaInf);
  if (etaInf == 0) return S(log(eta0) + thinning);
  return S(log(etaInf + (eta0 - etaInf) * exp(thinning)));
}

template <class S>
S LogViscosityOf(ViscosityModel model, ShiftKind kind, const Slots<S>& v, double reference, double temperature,
                 double rate) {
  const S logShift = LogShiftOf(kind, v, reference, temperature);
  return S(logShift + LogReferenceViscosity(model, v, S(logShift + std::log(rate))));
}

double Finite(double residual) { return std::isfinite(residual) ? residual : kHugeResidual; }

}  // namespace

std::string_view SlotName(Slot slot) { return kSlotNames[static_cast<int>(slot)]; }

bool IsShiftSlot(Slot slot) {
  return slot == Slot::ActivationEnergy || slot == Slot::C1 || slot == Slot::C2 || slot == Slot::B;
}

FitModel::FitModel(ViscosityModel model, ShiftKind shift, double referenceTemperature,
                   std::array<double, kSlotCount> fixed, std::vector<FreeNumber> free)
    : model_(model), shift_(shift), reference_(referenceTemperature), fixed_(fixed), free_(std::move(free)) {}

bool FitModel::IsFree(Slot slot) const {
  for (const FreeNumber& number : free_) {
    if (number.slot == slot) return true;
  }
  return false;
}

Vector FitModel::Scaled(const std::array<double, kSlotCount>& values) const {
  Vector q(FreeCount());
  for (int k = 0; k < FreeCount(); ++k) {
    const FreeNumber& number = free_[k];
    const double value = values[static_cast<int>(number.slot)];
    switch (number.scale) {
      case Scale::Log:
        q[k] = std::log(value);
        break;
      case Scale::Logit:
        q[k] = std::log(value / (1 - value));
        break;
      case Scale::OffsetLog:
        q[k] = std::log(value - number.offset);
        break;
    }
  }
  return q;
}

std::array<double, kSlotCount> FitModel::Values(const Vector& q) const {
  std::array<double, kSlotCount> values = fixed_;
  for (int k = 0; k < FreeCount(); ++k) values[static_cast<int>(free_[k].slot)] = ScaledValue(free_[k], q[k]);
  return values;
}

Vector FitModel::ScaleDerivatives(const Vector& q) const {
  Vector derivatives(FreeCount());
  for (int k = 0; k < FreeCount(); ++k) {
    const double value = ScaledValue(free_[k], q[k]);
    switch (free_[k].scale) {
      case Scale::Log:
        derivatives[k] = value;
        break;
      case Scale::Logit:
        derivatives[k] = value * (1 - value);
        break;
      case Scale::OffsetLog:
        derivatives[k] = value - free_[k].offset;
        break;
    }
  }
  return derivatives;
}

double FitModel::LogShift(const Vector& q, double temperature) const {
  return LogShiftOf(shift_, Values(q), reference_, temperature);
}

double FitModel::LogViscosity(const Vector& q, double temperature, double rate) const {
  return LogViscosityOf(model_, shift_, Values(q), reference_, temperature, rate);
}

void FitModel::Residuals(const Vector& q, const RheometerData& data, Vector& residuals) const {
  const Slots<double> values = Values(q);
  residuals.resize(static_cast<Eigen::Index>(data.points.size()));
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const RheometerPoint& point = data.points[i];
    const double model = LogViscosityOf(model_, shift_, values, reference_, point.temperature, point.shearRate);
    residuals[static_cast<Eigen::Index>(i)] = Finite(std::sqrt(point.weight) * (model - std::log(point.viscosity)));
  }
}

void FitModel::Jacobian(const Vector& q, const RheometerData& data, Matrix& jacobian) const {
  const int count = FreeCount();
  Slots<Dual> values;
  for (int s = 0; s < kSlotCount; ++s) values[s] = Dual(fixed_[s], Derivatives::Zero(count));
  for (int k = 0; k < count; ++k) {
    values[static_cast<int>(free_[k].slot)] = ScaledValue(free_[k], Dual(q[k], count, k));
  }
  jacobian.resize(static_cast<Eigen::Index>(data.points.size()), count);
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const RheometerPoint& point = data.points[i];
    const Dual model = LogViscosityOf(model_, shift_, values, reference_, point.temperature, point.shearRate);
    const double root = std::sqrt(point.weight);
    for (int k = 0; k < count; ++k) {
      const double derivative = root * model.derivatives()[k];
      jacobian(static_cast<Eigen::Index>(i), k) = std::isfinite(derivative) ? derivative : 0;
    }
  }
}

}  // namespace veltrano::fit
