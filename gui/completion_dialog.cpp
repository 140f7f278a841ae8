#include "gui/completion_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "command/calculation_command.h"
#include "gui/bevel_panel.h"
#include "gui/look.h"
#include "gui/modal_runner.h"
#include "gui/window_type.h"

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

// A title and a close box only: the dialog has a fixed size and is closed
// by OK, so minimising or maximising it means nothing.
CompletionDialog::CompletionDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FinishForm"));
  // "Finsh", misspelt, is the caption this dialog has always had. Users'
  // automation scripts wait for the window by this caption and their
  // screenshots and instructions show it, so it stays as it is.
  setWindowTitle(QStringLiteral("Finsh"));
  setFixedSize(285, 200);
  setFont(GothicFont(12));
  setModal(true);

  captionPanel_ = new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::None, this);
  captionPanel_->setObjectName(QStringLiteral("Panel1"));
  captionPanel_->setGeometry(15, 8, 258, 33);

  caption_ = new QLabel(QStringLiteral("Calculation is successfully finished !"), captionPanel_);
  caption_->setObjectName(QStringLiteral("Label1"));
  caption_->setFont(WithPixelSize(font(), 15));
  SetTextColour(*caption_, kBlue);
  caption_->move(11, 8);
  // A stand-in for the intended font may run wider: rather one pixel less
  // than a caption cut off at the panel's edge.
  for (int pixelSize = 15; pixelSize > 11 && caption_->sizeHint().width() > captionPanel_->width() - 11 - 2;
       --pixelSize) {
    caption_->setFont(WithPixelSize(font(), pixelSize - 1));
  }
  SizeLabelToText(*caption_);

  completionPanel_ = new BevelPanel(BevelPanel::Bevel::None, BevelPanel::Bevel::None, this);
  completionPanel_->setObjectName(QStringLiteral("Panel2"));
  completionPanel_->setGeometry(48, 48, 185, 33);

  completionLine_ = new QLabel(completionPanel_);
  completionLine_->setObjectName(QStringLiteral("Label6"));
  completionLine_->setFont(WithPixelSize(font(), 13));
  SetTextColour(*completionLine_, kRed);
  completionLine_->move(8, 8);

  okButton_ = new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("BitBtn1"));
  okButton_->setGeometry(88, 160, 97, 30);
  okButton_->setFont(WithPixelSize(font(), 15));
  okButton_->setIconSize(QSize(18, 18));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void CompletionDialog::SetResult(const CalculationResult& result) { completion_ = CompletionText(result); }

void CompletionDialog::ShowCompletionLine() {
  completionLine_->setText(QString::fromStdString(completion_));
  SizeLabelToText(*completionLine_);
}

void CompletionDialog::showEvent(QShowEvent* event) {
  // Before the dialog becomes visible: the count of this run, and the middle
  // of the screen, every time.
  if (!event->spontaneous()) {
    ShowCompletionLine();
    CentreOnScreen(*this);
    AskForCloseBoxOnly(*this);
  }
  QDialog::showEvent(event);
}

}  // namespace veltrano::gui
