#include "gui/result_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "gui/input_names.h"

namespace veltrano::gui {

namespace {

const QString kDegrees = QStringLiteral("\u00B0C");

}  // namespace

QString NumberText(double value, char decimalSeparator, int digits) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  QString number = QString::fromLatin1(text, end.ptr - text);
  number.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
  return number;
}

QString MethodTitle(Method method) {
  QString name = QString::fromLatin1(MethodName(method).data(), qsizetype(MethodName(method).size()));
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

QString ModelTitle(ViscosityModel model) {
  switch (model) {
    case ViscosityModel::TruncatedPowerLaw:
      return QStringLiteral("truncated power law");
    case ViscosityModel::PowerLaw:
      return QStringLiteral("power law");
    case ViscosityModel::CarreauYasuda:
      return QStringLiteral("Carreau-Yasuda");
    case ViscosityModel::Cross:
      return QStringLiteral("Cross");
  }
  return {};
}

QString MeltName(const MeltDescription& melt) {
  QString text = QString::fromStdString(melt.name);
  // The window's own law needs no model after its name.
  if (melt.name != kInputsMeltName) text += QStringLiteral(" (%1)").arg(ModelTitle(melt.model));
  return text;
}

QString MeltSummary(const MeltDescription& melt, std::optional<double> temperature, char decimalSeparator) {
  QString text = MeltName(melt);
  if (!temperature) temperature = melt.shift.ReferenceTemperature();
  if (temperature) text += QStringLiteral(" at %1 %2").arg(NumberText(*temperature, decimalSeparator), kDegrees);
  return text;
}

std::vector<ResultRow> ResultRows(const CalculationResult& result, char decimalSeparator) {
  std::vector<ResultRow> rows;
  // A method that solves to a tolerance says which; it counts iterations,
  // the classic method passes.
  const bool tolerance = InfoOf(result.method).tolerance.has_value();
  rows.push_back({QStringLiteral("Method"),
                  tolerance ? QStringLiteral("%1 (tolerance %2)")
                                  .arg(MethodTitle(result.method), NumberText(result.tolerance, decimalSeparator))
                            : MethodTitle(result.method),
                  {},
                  std::nullopt});
  rows.push_back({result.method == Method::Classic ? QStringLiteral("Passes") : QStringLiteral("Iterations"),
                  QString::number(result.passes),
                  {},
                  double(result.passes)});
  if (result.melt) {
    rows.push_back({QStringLiteral("Melt"), MeltName(*result.melt), {}, std::nullopt});
  }
  if (result.meltTemperature) {
    rows.push_back({QStringLiteral("Melt Temperature"), NumberText(*result.meltTemperature, decimalSeparator),
                    QStringLiteral("\u00B0C"), *result.meltTemperature});
  }
  if (!result.converged) {
    rows.push_back({QStringLiteral("Not Converged"), QString::fromLocal8Bit(result.failure), {}, std::nullopt});
    return rows;
  }
  auto number = [&](const QString& label, double value, const char* unit) {
    rows.push_back({label, NumberText(value, decimalSeparator), QString::fromUtf8(unit), value});
  };
  number(QString::fromUtf8(kFlowRateName), result.flowRate, "cm3/s");
  number(QString::fromUtf8(kThicknessName), result.coatingThickness, "cm");
  number(QString::fromUtf8(kTensionName), result.wireTension, "N");
  number(QStringLiteral("Peak Pressure"), result.peakPressure, "Pa");
  number(QStringLiteral("Largest Shear Rate"), result.maxShearRate, "1/s");
  number(QStringLiteral("Exit Wall Shear Stress"), result.exitWallShearStress, "Pa");
  number(QStringLiteral("Largest Wall Shear Stress"), result.maxWallShearStress, "Pa");
  number(QStringLiteral("  at z"), result.maxWallShearStressZ, "cm");
  if (result.thermal) {
    const ThermalResults& heat = *result.thermal;
    number(QStringLiteral("Outlet Mean Temperature"), heat.outletMeanTemperature, "\u00B0C");
    number(QStringLiteral("Largest Temperature"), heat.maxTemperature, "\u00B0C");
    number(QStringLiteral("  at z"), heat.maxTemperatureZ, "cm");
    number(QStringLiteral("  at r"), heat.maxTemperatureR, "cm");
    number(QStringLiteral("Heat Flow into Die"), heat.dieHeatFlow, "W");
    number(QStringLiteral("Heat Flow into Wire"), heat.wireHeatFlow, "W");
    number(QStringLiteral("Dissipated Power"), heat.dissipatedPower, "W");
    number(QStringLiteral("Brinkman Number"), heat.brinkmanNumber, "");
    number(QStringLiteral("Graetz Number"), heat.graetzNumber, "");
    if (heat.backflow) {
      // Where the march met melt flowing back, which it settles by upwind sweeps.
      rows.push_back(
          {QStringLiteral("Backflow"),
           QStringLiteral("z %1 to %2 cm, gap %3 to %4 (0 wire, 1 wall)")
               .arg(NumberText(heat.backflowZStart, decimalSeparator), NumberText(heat.backflowZEnd, decimalSeparator),
                    NumberText(heat.backflowGapStart, decimalSeparator, 3),
                    NumberText(heat.backflowGapEnd, decimalSeparator, 3)),
           {},
           std::nullopt});
    }
  }
  // What the user should know, in the core's words; the panel marks them.
  for (const ResultWarning& warning : result.warnings) {
    // The command line's words, with the degrees written as every window writes them.
    ResultRow row{QStringLiteral("Warning"),
                  QString::fromStdString(warning.message).replace(QStringLiteral("degC"), kDegrees),
                  {},
                  std::nullopt};
    row.warning = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace veltrano::gui
