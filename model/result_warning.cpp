#include "model/result_warning.h"

#include <array>

#include "model/arithmetic.h"
#include "model/calculation_result.h"

namespace veltrano {

namespace {

constexpr std::array<WarningKindInfo, 2> kKinds = {{
    {WarningKind::MeltFracture, "melt_fracture"},
    {WarningKind::MaxTemperature, "max_temperature"},
}};

}  // namespace

std::span<const WarningKindInfo> WarningKinds() { return kKinds; }

std::string_view WarningKindName(WarningKind kind) {
  for (const WarningKindInfo& info : kKinds) {
    if (info.kind == kind) return info.name;
  }
  return kKinds.front().name;
}

std::optional<WarningKind> WarningKindFromName(std::string_view name) {
  for (const WarningKindInfo& info : kKinds) {
    if (info.name == name) return info.kind;
  }
  return std::nullopt;
}

std::vector<ResultWarning> MeltLimitWarnings(const CalculationResult& result) {
  std::vector<ResultWarning> warnings;
  if (!result.converged || !result.melt) return warnings;
  const MeltDescription& melt = *result.melt;
  // Surface melt fracture starts where the melt leaves the die: the exit's
  // wall stress decides, not a larger one upstream.
  if (melt.criticalShearStress && result.exitWallShearStress > *melt.criticalShearStress) {
    warnings.push_back({WarningKind::MeltFracture, "Melt fracture: the die-wall shear stress at the exit, " +
                                                       SixDigitText(result.exitWallShearStress) +
                                                       " Pa, exceeds the melt's critical shear stress, " +
                                                       SixDigitText(*melt.criticalShearStress) + " Pa."});
  }
  // Degradation: anywhere in the melt, where the thermal method knows it.
  if (melt.maxTemperature && result.thermal && result.thermal->maxTemperature > *melt.maxTemperature) {
    const ThermalResults& heat = *result.thermal;
    warnings.push_back({WarningKind::MaxTemperature,
                        "Max temperature: the melt reaches " + SixDigitText(heat.maxTemperature) + " degC at z = " +
                            SixDigitText(heat.maxTemperatureZ) + " cm, r = " + SixDigitText(heat.maxTemperatureR) +
                            " cm, above the melt's max temperature, " + SixDigitText(*melt.maxTemperature) + " degC."});
  }
  return warnings;
}

std::string WarningKindList(std::span<const ResultWarning> warnings) {
  std::string list;
  for (const ResultWarning& warning : warnings) {
    if (!list.empty()) list += ';';
    list += WarningKindName(warning.kind);
  }
  return list;
}

}  // namespace veltrano
