#pragma once
// What a converged result tells beyond its numbers: the flow passes a limit
// of the melt. The result stands; the user decides. Every method's result
// carries its warnings the same way, each of one kind from the table below.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

struct CalculationResult;

enum class WarningKind {
  MeltFracture,    // the die-wall shear stress at the exit passes the melt's critical shear stress
  MaxTemperature,  // the melt passes the melt's max_temperature somewhere (the thermal method)
};

struct WarningKindInfo {
  WarningKind kind;
  std::string_view name;  // "melt_fracture": the JSON's "kind" and the sweep's warnings column
};

std::span<const WarningKindInfo> WarningKinds();
std::string_view WarningKindName(WarningKind kind);
std::optional<WarningKind> WarningKindFromName(std::string_view name);

struct ResultWarning {
  WarningKind kind = WarningKind::MeltFracture;
  std::string message;  // one line, with the numbers compared and their units
  bool operator==(const ResultWarning&) const = default;
};

// The warnings of a converged result against the limits of its melt
// (result.melt): none for a result that did not converge or a melt without
// limits.
std::vector<ResultWarning> MeltLimitWarnings(const CalculationResult& result);

// The kinds joined by ';' ("melt_fracture"), empty when there are none:
// the sweep's column.
std::string WarningKindList(std::span<const ResultWarning> warnings);

}  // namespace veltrano
