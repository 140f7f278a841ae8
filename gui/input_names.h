#pragma once
// The inputs' names as every window shows them: one table, so that the
// boxes' labels, the dialogs, the results panel and the run history all
// write η0, γ̇0 and γ̇cr alike (with the dot of a rate), in the same case.

#include <QString>
#include <string_view>

namespace veltrano::gui {

// "R", "R1", ..., "U", "Pin", "η0", "γ̇0", "γ̇cr", "n".
QString InputSymbol(int row);
// "cm", "cm/s", "Pa", "Pa.s", "1/s", "-": the report's units.
QString InputUnit(int row);
// The main window's label: "Wire Radius R (cm)", "Standard Viscosity η0 (Pa.s)".
QString InputCaption(int row);

// The inputs a sweep or a target may vary, by their index in the study
// layer's table: the twelve above as named there, then the melt, die wall
// and wire temperatures by their words ("Melt Temperature", in °C).
QString StudyInputSymbol(int input);
QString StudyInputUnit(int input);
QString StudyInputCaption(int input);  // "Standard Viscosity η0 (Pa.s)", "Melt Temperature (°C)"

// A melt description's parameter as the windows write it: "η0" for eta0,
// "γ̇0" for gamma0, "γ̇cr" for gammacr, "η∞", "λ", "τ*"; any other by its name.
QString MeltParameterSymbol(std::string_view name);
// A model's law as the windows write it: "eta = eta0 (max(rate, gammacr) /
// gamma0)^(n - 1)" as "η = η0 (max(γ̇, γ̇cr) / γ̇0)^(n - 1)".
QString MeltLawInSymbols(std::string_view law);

// The results' names, as the panel, the history and the plots title them.
inline constexpr const char* kFlowRateName = "Flow Rate Q";
inline constexpr const char* kThicknessName = "Coating Thickness \xCE\xB4";  // δ
inline constexpr const char* kTensionName = "Wire Tension T";

}  // namespace veltrano::gui
