#include "gui/melt_constants_dialog.h"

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
#include "model/input_rules.h"
#include "model/parameters.h"

namespace veltrano::gui {

namespace {

// The four constants' boxes in reading order, after the eight editable inputs.
constexpr const char* kEditNames[4] = {"eta0Edit", "gamma0Edit", "gammaCrEdit", "powerIndexEdit"};

}  // namespace

MeltConstantsDialog::MeltConstantsDialog(ModalRunner& modal, const QString& title, char decimalSeparator,
                                         const Texts& texts, QWidget* parent)
    : QDialog(parent), modal_(modal), title_(title), decimalSeparator_(decimalSeparator) {
  setObjectName(QStringLiteral("MeltConstantsDialog"));
  setWindowTitle(QStringLiteral("Melt Constants"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The law, in the symbols of the boxes below.
  layout->addWidget(new QLabel(QStringLiteral("\u03B7 = %1 (max(\u03B3\u0307, %2) / %3)^(%4 - 1)")
                                   .arg(InputSymbol(8), InputSymbol(10), InputSymbol(9), InputSymbol(11)),
                               this));
  auto* form = new QFormLayout;
  for (int k = 0; k < 4; ++k) {
    edits_[k] = new QLineEdit(texts[k], this);
    edits_[k]->setObjectName(QString::fromLatin1(kEditNames[k]));
    form->addRow(InputCaption(kEditableParameterCount + k), edits_[k]);
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* reset = buttons->addButton(QStringLiteral("Reset to defaults"), QDialogButtonBox::ResetRole);
  reset->setObjectName(QStringLiteral("resetButton"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(reset, &QPushButton::clicked, this, &MeltConstantsDialog::ResetToDefaults);
  connect(buttons, &QDialogButtonBox::accepted, this, &MeltConstantsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &MeltConstantsDialog::reject);
  layout->addWidget(buttons);
}

MeltConstantsDialog::Texts MeltConstantsDialog::Values() const {
  Texts texts;
  for (int k = 0; k < 4; ++k) texts[k] = edits_[k]->text().trimmed();
  return texts;
}

void MeltConstantsDialog::ResetToDefaults() {
  const ParameterTexts defaults = DefaultParameterTexts(decimalSeparator_);
  for (int k = 0; k < 4; ++k) edits_[k]->setText(QString::fromStdString(defaults[kEditableParameterCount + k]));
}

void MeltConstantsDialog::accept() {
  // Each text a number, then the four together by the rules every
  // calculation keeps, in their words.
  ParameterSet params = DefaultParameters();
  for (int k = 0; k < 4; ++k) {
    const QString text = edits_[k]->text().trimmed();
    const QByteArray bytes = text.toUtf8();
    const std::optional<long double> value =
        ParseNumber(std::string_view(bytes.constData(), bytes.size()), decimalSeparator_);
    if (!value || std::fabs(*value) > DBL_MAX) {
      Refuse(k, QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
                    .arg(InputCaption(kEditableParameterCount + k), text, QString(QLatin1Char(decimalSeparator_))));
      return;
    }
    params.*kParameters[kEditableParameterCount + k].field = static_cast<double>(*value);
  }
  if (const std::optional<InputProblem> problem = MeltConstantsProblem(params)) {
    Refuse(problem->row - kEditableParameterCount, QString::fromStdString(problem->message));
    return;
  }
  QDialog::accept();
}

void MeltConstantsDialog::Refuse(int k, const QString& message) {
  ShowMessageBox(modal_, this, title_, message);
  edits_[k]->setFocus();
  edits_[k]->selectAll();
}

}  // namespace veltrano::gui
