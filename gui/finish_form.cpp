#include "gui/finish_form.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "command/calculation_command.h"
#include "gui/bevel_panel.h"
#include "gui/look.h"
#include "gui/modal_runner.h"

namespace veltrano::gui {

namespace {

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget.setPalette(palette);
}

QFont WithPixelSize(QFont font, int pixelSize) {
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

TFinishForm::TFinishForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FinishForm"));
  setWindowTitle(QStringLiteral("Finsh"));
  setFixedSize(285, 200);
  setFont(GothicFont(12));
  setModal(true);

  Panel1 = new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::None, this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(15, 8, 258, 33);

  Label1 = new QLabel(QStringLiteral("Calculation is successfully finished !"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(WithPixelSize(font(), 15));
  SetTextColour(*Label1, kBlue);
  Label1->move(11, 8);
  // A stand-in for the intended font may run wider: rather one pixel less
  // than a caption cut off at the panel's edge.
  for (int pixelSize = 15; pixelSize > 11 && Label1->sizeHint().width() > Panel1->width() - 11 - 2; --pixelSize) {
    Label1->setFont(WithPixelSize(font(), pixelSize - 1));
  }
  SizeLabelToText(*Label1);

  Panel2 = new BevelPanel(BevelPanel::Bevel::None, BevelPanel::Bevel::None, this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(48, 48, 185, 33);

  Label6 = new QLabel(Panel2);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setFont(WithPixelSize(font(), 13));
  SetTextColour(*Label6, kRed);
  Label6->move(8, 8);

  BitBtn1 = new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(88, 160, 97, 30);
  BitBtn1->setFont(WithPixelSize(font(), 15));
  BitBtn1->setIconSize(QSize(18, 18));
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFinishForm::FormShow() {
  Label6->setText(QString::fromStdString(completion_));
  SizeLabelToText(*Label6);
}

void TFinishForm::showEvent(QShowEvent* event) {
  // Before the dialog becomes visible: the count of this run, and the middle
  // of the screen, every time.
  if (!event->spontaneous()) {
    FormShow();
    CentreOnScreen(*this);
  }
  QDialog::showEvent(event);
}

}  // namespace veltrano::gui
