#pragma once
// What the results panel lists for one result: rows of (label, value, unit),
// plain data, so that the panel only shows them and a test can compare them
// with the result itself.

#include <QString>
#include <optional>
#include <vector>

#include "model/calculation_result.h"

namespace veltrano::gui {

struct ResultRow {
  QString label;                 // "Flow Rate Q"
  QString value;                 // as shown, in the locale's form
  QString unit;                  // "cm3/s", empty for a count or a name
  std::optional<double> number;  // the value itself, when it is a number
  bool warning = false;          // a warning of the result, to be marked
};

// A number as the window writes numbers: `digits` significant digits, the
// window's decimal symbol, no grouping, no trailing zeros.
QString NumberText(double value, char decimalSeparator, int digits = 6);

// A method as the window names it: the core's name, capitalised ("Thermal").
QString MethodTitle(Method method);

// The melt's model as the window names it: "Carreau-Yasuda".
QString ModelTitle(ViscosityModel model);
// A melt's name and model: "LDPE, example grade (Carreau-Yasuda)"; the
// window's own law by its name alone.
QString MeltName(const MeltDescription& melt);
// What the window shows of a melt in use: "LDPE, example grade
// (Carreau-Yasuda) at 230 degC"; the temperature is the melt's reference
// temperature when none is given.
QString MeltSummary(const MeltDescription& melt, std::optional<double> temperature, char decimalSeparator);

// The rows in order: the method and its passes, the melt and its
// temperature (when the result has them), then, when converged, Q, δ,
// T, the peak pressure, the largest shear rate, the die-wall shear stress at
// the exit, the largest one and where it is, the thermal method's
// temperatures, heat flows and numbers (and where the melt flows
// backwards) when the result has them, and the result's warnings;
// otherwise why it did not converge.
std::vector<ResultRow> ResultRows(const CalculationResult& result, char decimalSeparator);

}  // namespace veltrano::gui
