#include "gui/thermal_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "gui/modal_runner.h"
#include "gui/result_rows.h"
#include "model/input_rules.h"
#include "model/parameters.h"
#include "report/result_data.h"

namespace veltrano::gui {

namespace {

// The box's caption, its objects' names and the rule's name of the wall.
struct WallInfo {
  const char* caption;
  const char* editName;
  const char* checkName;
  const char* what;
};
constexpr WallInfo kWalls[2] = {
    {"Die Wall Temperature", "dieTemperatureEdit", "dieAdiabaticCheck", "die temperature"},
    {"Wire Temperature", "wireTemperatureEdit", "wireAdiabaticCheck", "wire temperature"},
};

}  // namespace

ThermalDialog::ThermalDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const Walls& walls,
                             std::shared_ptr<const MeltDescription> melt, std::optional<double> meltTemperature,
                             QWidget* parent)
    : QDialog(parent),
      modal_(modal),
      title_(title),
      decimalSeparator_(decimalSeparator),
      melt_(std::move(melt)),
      values_(walls) {
  setObjectName(QStringLiteral("ThermalDialog"));
  setWindowTitle(QStringLiteral("Thermal Conditions"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("The die wall and the wire for the thermal method (Calculate \u25B8 Method "
                                         "\u25B8 Thermal): held at a temperature, or adiabatic (no heat crosses "
                                         "them). An empty box holds it at the melt temperature."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  const QString melted =
      meltTemperature
          ? QStringLiteral("melt temperature, %1 \u00B0C").arg(NumberText(*meltTemperature, decimalSeparator_))
          : QStringLiteral("melt temperature");
  auto* grid = new QGridLayout;
  for (std::size_t k = 0; k < 2; ++k) {
    const WallInfo& info = kWalls[k];
    const std::optional<BoundaryTemperature>& wall = k == 0 ? walls.die : walls.wire;
    Row& row = rows_[k];
    row.edit = new QLineEdit(this);
    row.edit->setObjectName(QString::fromLatin1(info.editName));
    row.edit->setPlaceholderText(melted);
    if (wall && !wall->adiabatic) {
      row.edit->setText(QString::fromStdString(RoundTripText(wall->temperature))
                            .replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_)));
    }
    row.adiabatic = new QCheckBox(QStringLiteral("adiabatic"), this);
    row.adiabatic->setObjectName(QString::fromLatin1(info.checkName));
    row.adiabatic->setChecked(wall && wall->adiabatic);
    row.edit->setEnabled(!row.adiabatic->isChecked());
    connect(row.adiabatic, &QCheckBox::toggled, row.edit,
            [edit = row.edit](bool adiabatic) { edit->setEnabled(!adiabatic); });
    const int line = int(k);
    grid->addWidget(new QLabel(QString::fromLatin1(info.caption), this), line, 0);
    grid->addWidget(row.edit, line, 1);
    grid->addWidget(new QLabel(QStringLiteral("\u00B0C"), this), line, 2);
    grid->addWidget(row.adiabatic, line, 3);
  }
  grid->setColumnMinimumWidth(1, 200);
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &ThermalDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ThermalDialog::reject);
  layout->addWidget(buttons);
}

std::optional<std::optional<BoundaryTemperature>> ThermalDialog::Read(const Row& row, const QString& caption,
                                                                      const char* what) {
  const auto refuse = [&](const QString& message) {
    ShowMessageBox(modal_, this, title_, message);
    row.edit->setFocus();
    row.edit->selectAll();
  };
  if (row.adiabatic->isChecked()) return std::optional<BoundaryTemperature>(BoundaryTemperature{true, 0});
  const QString text = row.edit->text().trimmed();
  if (text.isEmpty()) return std::optional<BoundaryTemperature>();
  const QByteArray bytes = text.toUtf8();
  const std::optional<long double> value =
      ParseNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())), decimalSeparator_);
  if (!value || std::fabs(*value) > DBL_MAX) {
    refuse(QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
               .arg(caption, text, QString(QLatin1Char(decimalSeparator_))));
    return std::nullopt;
  }
  const BoundaryTemperature wall{false, static_cast<double>(*value)};
  if (melt_) {
    if (const std::optional<std::string> problem = WallTemperatureProblem(*melt_, wall, what)) {
      refuse(QString::fromStdString(*problem));
      return std::nullopt;
    }
  }
  return std::optional<BoundaryTemperature>(wall);
}

void ThermalDialog::accept() {
  Walls read;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::optional<std::optional<BoundaryTemperature>> wall =
        Read(rows_[k], QString::fromLatin1(kWalls[k].caption), kWalls[k].what);
    if (!wall) return;
    (k == 0 ? read.die : read.wire) = *wall;
  }
  values_ = read;
  QDialog::accept();
}

}  // namespace veltrano::gui
