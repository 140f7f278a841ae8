#pragma once
// The inputs' names as every window shows them: one table, so that the
// boxes' labels, the dialogs, the results panel and the run history all
// write η0, γ̇0 and γ̇cr alike (with the dot of a rate), in the same case.

#include <QString>

namespace veltrano::gui {

// "R", "R1", ..., "U", "Pin", "η0", "γ̇0", "γ̇cr", "n".
QString InputSymbol(int row);
// "cm", "cm/s", "Pa", "Pa.s", "1/s", "-": the report's units.
QString InputUnit(int row);
// The main window's label: "Wire Radius R (cm)", "Standard Viscosity η0 (Pa.s)".
QString InputCaption(int row);

// The results' names, as the panel, the history and the plots title them.
inline constexpr const char* kFlowRateName = "Flow Rate Q";
inline constexpr const char* kThicknessName = "Coating Thickness \xCE\xB4";  // δ
inline constexpr const char* kTensionName = "Wire Tension T";

}  // namespace veltrano::gui
