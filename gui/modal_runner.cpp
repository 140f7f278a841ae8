#include "gui/modal_runner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

namespace veltrano::gui {

int ExecModalRunner::Exec(QDialog& dialog) { return dialog.exec(); }

QString ApplicationTitle(const QString& programPath) {
  QString name = QFileInfo(programPath).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return QStringLiteral("Veltrano");
  return name.left(1).toUpper() + name.mid(1).toLower();
}

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QSize size = window.frameGeometry().size();
  window.move(available.x() + (available.width() - size.width()) / 2,
              available.y() + (available.height() - size.height()) / 2);
}

void CentredMessageBox::showEvent(QShowEvent* event) {
  // A short message would make the box too narrow for its title bar to show
  // the title: a spacer across the box's grid keeps it wide enough. The box
  // fixes its size from its layout in its own showEvent; centre it after.
  if (!widened_) {
    widened_ = true;
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      constexpr int kTitleBarButtons = 150;
      const int titleWidth = fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons;
      grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
  }
  QMessageBox::showEvent(event);
  CentreOnScreen(*this);
}

namespace {

void ShowBox(ModalRunner& runner, QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  CentredMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  runner.Exec(box);
}

}  // namespace

void ShowMessageBox(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text) {
  ShowBox(runner, parent, QMessageBox::NoIcon, title, text);
}

void ShowErrorReport(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text) {
  ShowBox(runner, parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton AskButtons(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
  CentredMessageBox box(QMessageBox::Question, title, text, buttons, parent);
  box.setObjectName(QStringLiteral("QuestionBox"));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(defaultButton);
  runner.Exec(box);
  QAbstractButton* clicked = box.clickedButton();
  return clicked != nullptr ? box.standardButton(clicked) : QMessageBox::Cancel;
}

bool AskQuestion(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text) {
  return AskButtons(runner, parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

}  // namespace veltrano::gui
