#include "model/result_warning.h"

#include <array>

#include "model/arithmetic.h"
#include "model/calculation_result.h"

namespace veltrano {

namespace {

constexpr std::array<WarningKindInfo, 1> kKinds = {{
    {WarningKind::MeltFracture, "melt_fracture"},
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
