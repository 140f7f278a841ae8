#include "gui/target_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "gui/input_names.h"
#include "gui/modal_runner.h"
#include "report/result_data.h"
#include "study/study_inputs.h"
#include "study/target.h"

namespace veltrano::gui {

TargetDialog::TargetDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const ParameterSet& base,
                           QWidget* parent)
    : QDialog(parent), modal_(modal), title_(title), decimalSeparator_(decimalSeparator), base_(base) {
  setObjectName(QStringLiteral("TargetDialog"));
  setWindowTitle(QStringLiteral("Target Thickness"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Finds the input's value, within the range, that gives the coating\n"
                                              "thickness wanted (with the precise method), writes it into its box\n"
                                              "and runs the calculation. Edit > Undo takes the old value back."),
                               this));
  auto* form = new QFormLayout;
  targetEdit_ = new QLineEdit(
      QString::fromStdString(RoundTripText(0.05)).replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_)), this);
  targetEdit_->setObjectName(QStringLiteral("targetEdit"));
  form->addRow(QString::fromUtf8(kThicknessName) + QStringLiteral(" (cm)"), targetEdit_);
  input_ = new QComboBox(this);
  input_->setObjectName(QStringLiteral("inputCombo"));
  for (int row = 0; row < kParameterCount; ++row) {
    if (!StudyInputs()[std::size_t(row)].target) continue;
    input_->addItem(InputCaption(row), row);
  }
  form->addRow(QStringLiteral("Input to adjust"), input_);
  lowEdit_ = new QLineEdit(this);
  lowEdit_->setObjectName(QStringLiteral("lowEdit"));
  highEdit_ = new QLineEdit(this);
  highEdit_->setObjectName(QStringLiteral("highEdit"));
  form->addRow(QStringLiteral("From"), lowEdit_);
  form->addRow(QStringLiteral("To"), highEdit_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TargetDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TargetDialog::reject);
  layout->addWidget(buttons);
  connect(input_, &QComboBox::currentIndexChanged, this, &TargetDialog::SuggestRange);
  SuggestRange();
}

int TargetDialog::Row() const { return input_->currentData().toInt(); }

void TargetDialog::SuggestRange() {
  // Half to twice the value in the box: a start the user can narrow.
  const double value = base_.*kParameters[std::size_t(Row())].field;
  auto text = [this](double v) {
    return QString::fromStdString(RoundTripText(v)).replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_));
  };
  lowEdit_->setText(text(value / 2));
  highEdit_->setText(text(value * 2));
}

bool TargetDialog::Read(QLineEdit* edit, const QString& what, double& value) {
  const QByteArray text = edit->text().toUtf8();
  const std::optional<long double> number =
      ParseNumber(std::string_view(text.constData(), std::size_t(text.size())), decimalSeparator_);
  if (number && std::fabs(*number) <= DBL_MAX) {
    value = double(*number);
    return true;
  }
  ShowMessageBox(modal_, this, title_,
                 QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
                     .arg(what, edit->text(), QString(QLatin1Char(decimalSeparator_))));
  edit->setFocus();
  edit->selectAll();
  return false;
}

void TargetDialog::accept() {
  if (!Read(targetEdit_, QString::fromUtf8(kThicknessName), target_)) return;
  if (!(target_ > 0)) {
    ShowMessageBox(modal_, this, title_, QStringLiteral("The coating thickness must be positive."));
    targetEdit_->setFocus();
    return;
  }
  if (!Read(lowEdit_, QStringLiteral("From"), low_) || !Read(highEdit_, QStringLiteral("To"), high_)) return;
  if (!(low_ < high_)) {
    ShowMessageBox(modal_, this, title_, QStringLiteral("\"From\" must be below \"To\"."));
    lowEdit_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace veltrano::gui
