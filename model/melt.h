#pragma once
// A melt as a value: its viscosity model and parameters, how its viscosity
// shifts with temperature, its thermal properties and limits, and where the
// numbers come from. SI units inside (Pa.s, 1/s, s, Pa); temperatures in
// degrees Celsius.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/parameters.h"

namespace veltrano {

enum class ViscosityModel { TruncatedPowerLaw, PowerLaw, CarreauYasuda, Cross };
enum class ShiftKind { None, Arrhenius, Wlf, Exponential };

// The rule a named number obeys.
enum class Bound {
  Positive,     // > 0
  NonNegative,  // >= 0
  Temperature,  // above absolute zero
};

// One named number of a model, a temperature shift or a melt: its field
// name in the description, what it is, its unit and its rule.
struct QuantityRule {
  std::string_view name;
  std::string_view description;
  std::string_view unit;  // "-" for a pure number
  Bound bound = Bound::Positive;
  bool required = true;
};

struct ViscosityModelInfo {
  ViscosityModel model;
  std::string_view name;  // the description's "model"
  std::string_view law;   // the formula, for help texts
  std::span<const QuantityRule> parameters;
};

struct ShiftKindInfo {
  ShiftKind kind;
  std::string_view name;     // the description's temperature_shift.kind
  std::string_view formula;  // for help texts
  std::span<const QuantityRule> fields;
};

std::span<const ViscosityModelInfo> ViscosityModels();
const ViscosityModelInfo& InfoOf(ViscosityModel model);
std::optional<ViscosityModel> ViscosityModelFromName(std::string_view name);

std::span<const ShiftKindInfo> ShiftKinds();
const ShiftKindInfo& InfoOf(ShiftKind kind);
std::optional<ShiftKind> ShiftKindFromName(std::string_view name);

// Numbers by their field names, e.g. {"eta0": 5000, "n": 0.35}.
using NamedValues = std::map<std::string, double, std::less<>>;

// Time-temperature superposition: eta(rate, T) = aT * eta_ref(aT * rate).
struct TemperatureShift {
  ShiftKind kind = ShiftKind::None;
  NamedValues values;  // the kind's fields (reference_temperature, activation_energy, C1, C2, b)

  // The temperature at which aT = 1, if the shift names one.
  std::optional<double> ReferenceTemperature() const;
  bool operator==(const TemperatureShift&) const = default;
};

// A viscosity that the description's source prints, to check it against.
struct CheckPoint {
  double temperature = 0;  // degC
  double shearRate = 0;    // 1/s
  double viscosity = 0;    // Pa.s
  std::string source;      // where it is printed
  bool operator==(const CheckPoint&) const = default;
};

// What a fit to measured data left: written by the fit command.
struct FitSummary {
  NamedValues standardErrors;  // by parameter or temperature-shift field
  double rmsLogError = 0;      // root mean square of the residuals in ln(viscosity)
  int points = 0;              // data points fitted
  bool operator==(const FitSummary&) const = default;
};

struct MeltDescription {
  std::string name;
  ViscosityModel model = ViscosityModel::TruncatedPowerLaw;
  NamedValues parameters;
  TemperatureShift shift;
  // Thermal properties, for the heat in the die.
  std::optional<double> density;              // kg/m3
  std::optional<double> heatCapacity;         // J/(kg.K)
  std::optional<double> thermalConductivity;  // W/(m.K)
  // Limits: the wall shear stress at which surface melt fracture sets in,
  // and the temperature above which the melt degrades.
  std::optional<double> criticalShearStress;  // Pa
  std::optional<double> maxTemperature;       // degC
  std::optional<std::string> source;
  std::optional<std::array<double, 2>> temperatureRange;  // degC, what the source's data cover
  std::vector<CheckPoint> checkPoints;
  std::optional<FitSummary> fit;

  bool operator==(const MeltDescription&) const = default;
};

// The optional numbers of a melt, with their rules.
struct MeltPropertyInfo {
  std::optional<double> MeltDescription::*field;
  QuantityRule rule;
};
std::span<const MeltPropertyInfo> MeltProperties();

inline constexpr double kAbsoluteZero = -273.15;  // degC

// A rule a description breaks: the field (a path such as
// "parameters.eta_inf" or "check_points[1].viscosity") and a message that
// names it.
struct MeltProblem {
  std::string field;
  std::string message;
};

// The first rule the description breaks, or nothing.
std::optional<MeltProblem> MeltDescriptionProblem(const MeltDescription& melt);

// The one wording of every input rule: "The zero-shear viscosity eta0 =
// 0 Pa.s is not positive." Nothing when the value keeps the rule.
std::optional<std::string> QuantityProblem(const QuantityRule& rule, std::string_view shownName, double value);
// "the zero-shear viscosity eta0 = 5000 Pa.s"
std::string QuantityText(std::string_view description, std::string_view name, double value, std::string_view unit);

// The truncated power law of the four melt constants of the die inputs.
MeltDescription TruncatedPowerLawMelt(const ParameterSet& params);
inline constexpr std::string_view kInputsMeltName = "truncated power law of the melt constants";

}  // namespace veltrano
