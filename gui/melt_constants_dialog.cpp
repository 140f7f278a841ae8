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
  for (int k = 0; k < 4; ++k) {
    const QString text = edits_[k]->text().trimmed();
    const QString name = InputCaption(kEditableParameterCount + k);
    const QByteArray bytes = text.toUtf8();
    const std::optional<long double> value =
        ParseNumber(std::string_view(bytes.constData(), bytes.size()), decimalSeparator_);
    QString problem;
    if (!value || std::fabs(*value) > DBL_MAX) {
      problem = QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
                    .arg(name, text, QString(QLatin1Char(decimalSeparator_)));
    } else if (!(*value > 0) || double(*value) == 0) {
      problem = QStringLiteral("%1 must be positive; \"%2\" is not.").arg(name, text);
    }
    if (!problem.isEmpty()) {
      ShowMessageBox(modal_, this, title_, problem);
      edits_[k]->setFocus();
      edits_[k]->selectAll();
      return;
    }
  }
  QDialog::accept();
}

}  // namespace veltrano::gui
