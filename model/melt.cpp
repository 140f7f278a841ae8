#include "model/melt.h"

#include <cmath>
#include <string>

#include "model/arithmetic.h"
#include "model/temperature_shift.h"

namespace veltrano {

namespace {

// The parameters of each model, in the order a description lists them.
// Under these rules the stress of every model rises strictly with the shear
// rate from 0 to infinity, so that the law can be inverted (see
// docs/melts.md): for the truncated and plain power laws as soon as n > 0;
// for Carreau-Yasuda dtau/drate = eta_inf + (eta0 - eta_inf) (1 + x)^((n-1-a)/a)
// (1 + n x), x = (lambda rate)^a, and for Cross (the same with a = 1 - n)
// dtau/drate = eta_inf + (eta0 - eta_inf) (1 + n x) / (1 + x)^2, both positive
// for every n > 0 and unbounded in rate.
constexpr QuantityRule kTruncatedParameters[] = {
    {"eta0", "standard viscosity", "Pa.s", Bound::Positive},
    {"gamma0", "standard shear rate", "1/s", Bound::Positive},
    {"gammacr", "critical shear rate", "1/s", Bound::NonNegative},
    {"n", "power-law index", "-", Bound::Positive},
};
constexpr QuantityRule kPowerLawParameters[] = {
    {"K", "consistency", "Pa.s^n", Bound::Positive},
    {"n", "power-law index", "-", Bound::Positive},
};
constexpr QuantityRule kCarreauYasudaParameters[] = {
    {"eta0", "zero-shear viscosity", "Pa.s", Bound::Positive},
    {"eta_inf", "infinite-shear viscosity", "Pa.s", Bound::NonNegative, false},
    {"lambda", "time constant", "s", Bound::Positive},
    {"n", "power-law index", "-", Bound::Positive},
    {"a", "transition exponent", "-", Bound::Positive},
};
// lambda or tau_star: exactly one of them, checked on its own.
constexpr QuantityRule kCrossParameters[] = {
    {"eta0", "zero-shear viscosity", "Pa.s", Bound::Positive},
    {"eta_inf", "infinite-shear viscosity", "Pa.s", Bound::NonNegative, false},
    {"n", "power-law index", "-", Bound::Positive},
    {"lambda", "time constant", "s", Bound::Positive, false},
    {"tau_star", "critical stress", "Pa", Bound::Positive, false},
};

constexpr ViscosityModelInfo kModels[] = {
    {ViscosityModel::TruncatedPowerLaw, "truncated-power-law", "eta = eta0 (max(rate, gammacr) / gamma0)^(n - 1)",
     kTruncatedParameters},
    {ViscosityModel::PowerLaw, "power-law", "eta = K rate^(n - 1)", kPowerLawParameters},
    {ViscosityModel::CarreauYasuda, "carreau-yasuda",
     "eta = eta_inf + (eta0 - eta_inf) (1 + (lambda rate)^a)^((n - 1) / a)", kCarreauYasudaParameters},
    {ViscosityModel::Cross, "cross",
     "eta = eta_inf + (eta0 - eta_inf) / (1 + (lambda rate)^(1 - n)), lambda = eta0 / tau_star", kCrossParameters},
};

constexpr QuantityRule kReference = {"reference_temperature", "reference temperature", "degC", Bound::Temperature};
constexpr QuantityRule kNoneFields[] = {
    {"reference_temperature", "reference temperature", "degC", Bound::Temperature, false}};
constexpr QuantityRule kArrheniusFields[] = {{"activation_energy", "activation energy", "J/mol", Bound::Positive},
                                             kReference};
constexpr QuantityRule kWlfFields[] = {
    {"C1", "WLF constant", "-", Bound::Positive}, {"C2", "WLF constant", "K", Bound::Positive}, kReference};
constexpr QuantityRule kExponentialFields[] = {{"b", "temperature coefficient", "1/K", Bound::Positive}, kReference};

constexpr ShiftKindInfo kShiftKinds[] = {
    {ShiftKind::None, "none", "aT = 1", kNoneFields},
    {ShiftKind::Arrhenius, "arrhenius", "aT = exp(E / R (1 / T - 1 / T_ref)), T in kelvin", kArrheniusFields},
    {ShiftKind::Wlf, "wlf", "log10 aT = -C1 (T - T_ref) / (C2 + T - T_ref)", kWlfFields},
    {ShiftKind::Exponential, "exponential", "ln aT = -b (T - T_ref)", kExponentialFields},
};

constexpr MeltPropertyInfo kProperties[] = {
    {&MeltDescription::density, {"density", "density", "kg/m3", Bound::Positive}},
    {&MeltDescription::heatCapacity, {"heat_capacity", "heat capacity", "J/(kg.K)", Bound::Positive}},
    {&MeltDescription::thermalConductivity,
     {"thermal_conductivity", "thermal conductivity", "W/(m.K)", Bound::Positive}},
    {&MeltDescription::criticalShearStress, {"critical_shear_stress", "critical shear stress", "Pa", Bound::Positive}},
    {&MeltDescription::maxTemperature, {"max_temperature", "largest temperature", "degC", Bound::Temperature}},
};

std::string Joined(std::span<const QuantityRule> rules) {
  std::string text;
  for (const QuantityRule& rule : rules) text += (text.empty() ? "" : ", ") + std::string(rule.name);
  return text;
}

std::optional<MeltProblem> Problem(std::string field, std::string message) {
  return MeltProblem{std::move(field), std::move(message)};
}

// The values against their rules: none missing, none unknown, each within
// its bound. `owner` says whose fields they are, for the messages.
std::optional<MeltProblem> ValuesProblem(const NamedValues& values, std::span<const QuantityRule> rules,
                                         const std::string& path, const std::string& owner) {
  for (const auto& [name, value] : values) {
    bool known = false;
    for (const QuantityRule& rule : rules) known = known || rule.name == name;
    if (!known) {
      // Appended, not concatenated: this sits in the loop over the fields.
      std::string message = owner;
      message.append(" has no field \"").append(name).append("\"; its fields are ").append(Joined(rules)).append(".");
      return Problem(path + name, message);
    }
  }
  for (const QuantityRule& rule : rules) {
    const auto found = values.find(rule.name);
    if (found == values.end()) {
      if (!rule.required) continue;
      return Problem(path + std::string(rule.name), owner + " needs " + std::string(rule.name) + " (" +
                                                        std::string(rule.description) + ", " + std::string(rule.unit) +
                                                        ").");
    }
    if (std::optional<std::string> message = QuantityProblem(rule, rule.name, found->second)) {
      return Problem(path + std::string(rule.name), *message);
    }
  }
  return std::nullopt;
}

double ValueOr(const NamedValues& values, std::string_view name, double otherwise) {
  const auto found = values.find(name);
  return found == values.end() ? otherwise : found->second;
}

// Finite and not zero: a constant of the law that a double can hold.
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v) || v == 0) return false;
  }
  return true;
}

std::optional<MeltProblem> ParametersProblem(const MeltDescription& melt) {
  const ViscosityModelInfo& info = InfoOf(melt.model);
  const std::string owner = "The " + std::string(info.name) + " model";
  if (auto problem = ValuesProblem(melt.parameters, info.parameters, "parameters.", owner)) return problem;
  const NamedValues& p = melt.parameters;
  const auto range = [](const std::string& field) {
    return Problem("parameters." + field,
                   "The parameters give a viscosity law outside the range of double precision (at " + field + ").");
  };
  switch (melt.model) {
    case ViscosityModel::TruncatedPowerLaw: {
      const double eta0 = p.at("eta0"), gamma0 = p.at("gamma0"), gammacr = p.at("gammacr"), n = p.at("n");
      if (!Finite({1 / n, 1 / (eta0 * gamma0)})) return range("n");
      if (n != 1 && gammacr > 0 && !Finite({eta0 * std::pow(gammacr / gamma0, n - 1)})) return range("gammacr");
      return std::nullopt;
    }
    case ViscosityModel::PowerLaw:
      if (!Finite({1 / p.at("n"), 1 / p.at("K")})) return range("n");
      return std::nullopt;
    case ViscosityModel::CarreauYasuda:
    case ViscosityModel::Cross:
      break;
  }
  const double eta0 = p.at("eta0"), etaInf = ValueOr(p, "eta_inf", 0), n = p.at("n");
  if (!(etaInf < eta0)) {
    return Problem("parameters.eta_inf", "The " + QuantityText("infinite-shear viscosity", "eta_inf", etaInf, "Pa.s") +
                                             " is not below the " +
                                             QuantityText("zero-shear viscosity", "eta0", eta0, "Pa.s") + ".");
  }
  double lambda = 0, a = 0;
  if (melt.model == ViscosityModel::Cross) {
    const bool hasLambda = p.contains("lambda"), hasTauStar = p.contains("tau_star");
    if (hasLambda == hasTauStar) {
      return Problem("parameters.lambda", hasLambda ? "The cross model takes lambda or tau_star, not both."
                                                    : "The cross model needs lambda (time constant, s) or tau_star "
                                                      "(critical stress, Pa).");
    }
    // Its exponent 1 - n is Carreau-Yasuda's a, which must be positive: at
    // n = 1 the law is Newtonian with (eta0 + eta_inf) / 2, beyond it eta0
    // is no longer the viscosity at rest.
    if (!(n < 1)) {
      return Problem("parameters.n", "The " + QuantityText("power-law index", "n", n, "-") +
                                         " of the cross model is not below 1: the model describes a melt whose "
                                         "viscosity falls with the shear rate.");
    }
    lambda = hasLambda ? p.at("lambda") : eta0 / p.at("tau_star");
    a = 1 - n;
  } else {
    lambda = p.at("lambda");
    a = p.at("a");
  }
  const double difference = eta0 - etaInf;
  if (!Finite({difference / lambda, lambda / difference, 1 / a}) || !std::isfinite((n - 1) / a)) return range("lambda");
  return std::nullopt;
}

std::optional<MeltProblem> ShiftProblem(const TemperatureShift& shift) {
  const ShiftKindInfo& info = InfoOf(shift.kind);
  if (auto problem = ValuesProblem(shift.values, info.fields, "temperature_shift.",
                                   "The " + std::string(info.name) + " temperature shift")) {
    return problem;
  }
  return std::nullopt;
}

std::string IndexedPath(const char* array, std::size_t index, const char* field) {
  return std::string(array) + "[" + std::to_string(index) + "]." + field;
}

}  // namespace

std::span<const ViscosityModelInfo> ViscosityModels() { return kModels; }

const ViscosityModelInfo& InfoOf(ViscosityModel model) {
  for (const ViscosityModelInfo& info : kModels) {
    if (info.model == model) return info;
  }
  return kModels[0];
}

std::optional<ViscosityModel> ViscosityModelFromName(std::string_view name) {
  for (const ViscosityModelInfo& info : kModels) {
    if (info.name == name) return info.model;
  }
  return std::nullopt;
}

std::span<const ShiftKindInfo> ShiftKinds() { return kShiftKinds; }

const ShiftKindInfo& InfoOf(ShiftKind kind) {
  for (const ShiftKindInfo& info : kShiftKinds) {
    if (info.kind == kind) return info;
  }
  return kShiftKinds[0];
}

std::optional<ShiftKind> ShiftKindFromName(std::string_view name) {
  for (const ShiftKindInfo& info : kShiftKinds) {
    if (info.name == name) return info.kind;
  }
  return std::nullopt;
}

std::span<const MeltPropertyInfo> MeltProperties() { return kProperties; }

std::optional<double> TemperatureShift::ReferenceTemperature() const {
  const auto found = values.find("reference_temperature");
  if (found == values.end()) return std::nullopt;
  return found->second;
}

std::string QuantityText(std::string_view description, std::string_view name, double value, std::string_view unit) {
  std::string text = std::string(description) + " " + std::string(name) + " = " + SixDigitText(value);
  if (unit != "-") text += " " + std::string(unit);
  return text;
}

std::optional<std::string> QuantityProblem(const QuantityRule& rule, std::string_view shownName, double value) {
  // Written only for a value that breaks the rule: a rheometer file checks
  // hundreds of thousands that keep it.
  const auto named = [&] { return "The " + QuantityText(rule.description, shownName, value, rule.unit); };
  if (!std::isfinite(value)) return named() + " is not a finite number.";
  switch (rule.bound) {
    case Bound::Positive:
      if (!(value > 0)) return named() + " is not positive.";
      break;
    case Bound::NonNegative:
      if (value < 0) return named() + " is negative.";
      break;
    case Bound::Temperature:
      if (!(value > kAbsoluteZero)) return named() + " is not above absolute zero (-273.15 degC).";
      break;
  }
  return std::nullopt;
}

std::optional<MeltProblem> MeltDescriptionProblem(const MeltDescription& melt) {
  if (melt.name.empty()) return Problem("name", "The melt description has no name.");
  if (auto problem = ParametersProblem(melt)) return problem;
  if (auto problem = ShiftProblem(melt.shift)) return problem;
  for (const MeltPropertyInfo& property : kProperties) {
    const std::optional<double>& value = melt.*property.field;
    if (!value) continue;
    if (auto message = QuantityProblem(property.rule, property.rule.name, *value)) {
      return Problem(std::string(property.rule.name), *message);
    }
  }
  if (melt.temperatureRange) {
    const QuantityRule rule{"temperature_range", "temperature range", "degC", Bound::Temperature};
    for (std::size_t end = 0; end < 2; ++end) {
      const std::string shown = "temperature_range[" + std::to_string(end) + "]";
      if (auto message = QuantityProblem(rule, shown, (*melt.temperatureRange)[end])) {
        return Problem(shown, *message);
      }
    }
    const auto [low, high] = *melt.temperatureRange;
    if (low > high) {
      return Problem("temperature_range", "The temperature range temperature_range = [" + SixDigitText(low) + ", " +
                                              SixDigitText(high) + "] degC runs from high to low.");
    }
    // A source's data lie where its own shift holds.
    for (double temperature : {low, high}) {
      if (auto message = ShiftProblemAt(melt.shift, temperature, "end of the temperature range")) {
        return Problem("temperature_range", *message);
      }
    }
  }
  for (std::size_t k = 0; k < melt.checkPoints.size(); ++k) {
    const CheckPoint& point = melt.checkPoints[k];
    const QuantityRule rules[] = {{"temperature", "temperature", "degC", Bound::Temperature},
                                  {"shear_rate", "shear rate", "1/s", Bound::Positive},
                                  {"viscosity", "viscosity", "Pa.s", Bound::Positive}};
    const double values[] = {point.temperature, point.shearRate, point.viscosity};
    for (int i = 0; i < 3; ++i) {
      const std::string path = IndexedPath("check_points", k, rules[i].name.data());
      if (auto message = QuantityProblem(rules[i], path, values[i])) return Problem(path, *message);
    }
  }
  if (melt.fit) {
    const FitSummary& fit = *melt.fit;
    for (const auto& [name, error] : fit.standardErrors) {
      const std::string path = "fit.standard_errors." + name;
      const bool known = melt.parameters.contains(name) || melt.shift.values.contains(name);
      if (!known)
        return Problem(path, "The fit gives a standard error for \"" + name + "\", which is not a parameter.");
      if (auto message = QuantityProblem({"", "standard error", "-", Bound::NonNegative}, path, error)) {
        return Problem(path, *message);
      }
    }
    if (auto message =
            QuantityProblem({"", "RMS error", "-", Bound::NonNegative}, "fit.rms_log_error", fit.rmsLogError)) {
      return Problem("fit.rms_log_error", *message);
    }
    if (fit.points < 1) {
      return Problem("fit.points",
                     "The fit's number of points fit.points = " + std::to_string(fit.points) + " is not positive.");
    }
  }
  return std::nullopt;
}

MeltDescription TruncatedPowerLawMelt(const ParameterSet& params) {
  MeltDescription melt;
  melt.name = std::string(kInputsMeltName);
  melt.model = ViscosityModel::TruncatedPowerLaw;
  melt.parameters = {
      {"eta0", params.Eta0}, {"gamma0", params.Gamma0}, {"gammacr", params.GammaCr}, {"n", params.PowerIndex}};
  return melt;
}

}  // namespace veltrano
