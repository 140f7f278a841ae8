#include "gui/input_names.h"

#include <QRegularExpression>
#include <array>
#include <stdexcept>
#include <string>

#include "model/parameters.h"
#include "study/study_inputs.h"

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

// The study inputs after the twelve: their words, as the results panel and
// the thermal conditions dialog write them.
struct TemperatureWords {
  std::string_view name;  // the study layer's
  const char* words;
  bool thermalOnly;
};
constexpr std::array<TemperatureWords, 3> kTemperatureWords = {{
    {"melt_temperature", "Melt Temperature", false},
    {"die_temperature", "Die Wall Temperature", true},
    {"wire_temperature", "Wire Temperature", true},
}};

const TemperatureWords& WordsOf(int input) {
  const std::string_view name = StudyInputs()[std::size_t(input)].name;
  for (const TemperatureWords& words : kTemperatureWords) {
    if (words.name == name) return words;
  }
  throw std::out_of_range("no words for the study input " + std::string(name));
}

struct ParameterSymbol {
  std::string_view name;
  const char* symbol;  // UTF-8
};
constexpr std::array<ParameterSymbol, 6> kParameterSymbols = {{
    {"eta0",
     "\xCE\xB7"
     "0"},
    {"gamma0",
     "\xCE\xB3\xCC\x87"
     "0"},
    {"gammacr",
     "\xCE\xB3\xCC\x87"
     "cr"},
    {"eta_inf", "\xCE\xB7\xE2\x88\x9E"},
    {"lambda", "\xCE\xBB"},
    {"tau_star", "\xCF\x84*"},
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

QString StudyInputSymbol(int input) {
  if (input < kParameterCount) return InputSymbol(input);
  return QString::fromLatin1(WordsOf(input).words);
}

QString StudyInputUnit(int input) {
  if (input < kParameterCount) return InputUnit(input);
  return QStringLiteral("\u00B0C");
}

QString StudyInputCaption(int input) {
  if (input < kParameterCount) return InputCaption(input);
  QString caption = QStringLiteral("%1 (%2)").arg(StudyInputSymbol(input), StudyInputUnit(input));
  // Only the thermal method holds a wall at a temperature of its own.
  if (WordsOf(input).thermalOnly) caption += QStringLiteral(", thermal method");
  return caption;
}

QString MeltParameterSymbol(std::string_view name) {
  for (const ParameterSymbol& known : kParameterSymbols) {
    if (known.name == name) return QString::fromUtf8(known.symbol);
  }
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString MeltLawInSymbols(std::string_view law) {
  const QString text = QString::fromLatin1(law.data(), qsizetype(law.size()));
  static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z_0-9]*"));
  QString written;
  qsizetype done = 0;
  for (QRegularExpressionMatchIterator words = word.globalMatch(text); words.hasNext();) {
    const QRegularExpressionMatch match = words.next();
    written += text.mid(done, match.capturedStart() - done);
    const QString name = match.captured();
    if (name == QLatin1String("eta")) {
      written += QStringLiteral("\u03B7");
    } else if (name == QLatin1String("rate")) {
      written += QStringLiteral("\u03B3\u0307");
    } else {
      const QByteArray latin = name.toLatin1();
      written += MeltParameterSymbol(std::string_view(latin.constData(), std::size_t(latin.size())));
    }
    done = match.capturedEnd();
  }
  return written + text.mid(done);
}

}  // namespace veltrano::gui
