#include "scripted_modal_runner.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace veltrano::gui::testing {

int ScriptedModalRunner::Exec(QDialog& dialog) {
  dialog.show();
  if (!dialog.isVisible()) problems << dialog.objectName() + QStringLiteral(" was not shown");
  if (!dialog.isModal() && dialog.windowModality() == Qt::NonModal) {
    problems << dialog.objectName() + QStringLiteral(" is not modal");
  }
  if (whileShown) whileShown(dialog);

  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    ShownBox shown{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
    boxes << shown;
    QAbstractButton* press = box->buttons().isEmpty() ? nullptr : box->buttons().front();
    if (!boxAnswers.empty()) {
      press = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        if (button->text().remove(QLatin1Char('&')) == QString(boxAnswers.front()).remove(QLatin1Char('&'))) {
          press = button;
        }
      }
      if (press == nullptr) problems << QStringLiteral("no button ") + boxAnswers.front() + QStringLiteral(" to press");
      boxAnswers.pop_front();
    }
    if (press != nullptr) QTest::mouseClick(press, Qt::LeftButton);
  } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
    ++fileDialogs;
    std::optional<QString> answer;
    if (!fileAnswers.empty()) {
      answer = fileAnswers.front();
      fileAnswers.pop_front();
    } else {
      problems << QStringLiteral("an unexpected file dialog");
    }
    if (answer) {
      files->selectFile(*answer);
      // What the dialog's Open button does.
      static_cast<QDialog*>(files)->accept();
    } else {
      files->reject();
    }
  } else if (dialog.objectName() == QLatin1String("FinishForm")) {
    // The completion dialog, found by its object name as automation finds it.
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("Label6"));
    completionTexts << (label != nullptr ? label->text() : QString());
    switch (finishAnswer) {
      case FinishAnswer::OkButton:
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        break;
      case FinishAnswer::EnterKey:
        QTest::keyClick(&dialog, Qt::Key_Return);
        break;
      case FinishAnswer::CloseBox:
        // What the title bar's close box does: the window system asks the
        // window to close.
        dialog.windowHandle()->close();
        break;
    }
  } else if (answer) {
    answer(dialog);
  } else {
    problems << QStringLiteral("an unknown dialog ") + dialog.objectName();
  }

  if (dialog.isVisible()) {
    problems << dialog.objectName() + QStringLiteral(" stayed open after its answer");
    dialog.reject();
  }
  return dialog.result();
}

}  // namespace veltrano::gui::testing
