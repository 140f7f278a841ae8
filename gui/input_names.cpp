#include "gui/input_names.h"

#include <array>

#include "model/parameters.h"

namespace veltrano::gui {

namespace {

struct InputName {
  const char* words;   // what the input is, in title case
  const char* symbol;  // UTF-8
};

// U+0307, the combining dot above, makes γ̇ of γ.
constexpr std::array<InputName, kParameterCount> kNames = {{
    {"Wire Radius", "R"},
    {"Die Radius", "R1"},
    {"Die Radius", "R2"},
    {"Die Radius", "R3"},
    {"Die Length", "L1"},
    {"Die Length", "L2"},
    {"Wire Speed", "U"},
    {"Inlet Pressure", "Pin"},
    {"Standard Viscosity",
     "\xCE\xB7"
     "0"},
    {"Standard Shear Rate",
     "\xCE\xB3\xCC\x87"
     "0"},
    {"Critical Shear Rate",
     "\xCE\xB3\xCC\x87"
     "cr"},
    {"Power Law Index", "n"},
}};

}  // namespace

QString InputSymbol(int row) { return QString::fromUtf8(kNames.at(std::size_t(row)).symbol); }

QString InputUnit(int row) {
  const std::string_view unit = kParameters.at(std::size_t(row)).unit;
  return QString::fromLatin1(unit.data(), qsizetype(unit.size()));
}

QString InputCaption(int row) {
  return QStringLiteral("%1 %2 (%3)")
      .arg(QString::fromUtf8(kNames.at(std::size_t(row)).words), InputSymbol(row), InputUnit(row));
}

}  // namespace veltrano::gui
