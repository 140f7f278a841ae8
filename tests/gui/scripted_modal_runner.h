#pragma once
// Answers the window's boxes and dialogs in-process, as a user would, and
// records what they showed. Each dialog is really shown (so its showEvent
// runs as under exec()) and closed through its own controls before Exec
// returns; nothing is left open and nothing waits on a timer.

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "gui/modal_runner.h"

namespace veltrano::gui::testing {

struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

class ScriptedModalRunner : public ModalRunner {
 public:
  enum class FinishAnswer { OkButton, EnterKey, CloseBox };

  int Exec(QDialog& dialog) override;

  // Called while a dialog is open, before it is answered.
  std::function<void(QDialog&)> whileShown;
  // Answers any other dialog (it must close it); without it such a dialog
  // is a problem.
  std::function<void(QDialog&)> answer;
  // How the completion dialog is closed.
  FinishAnswer finishAnswer = FinishAnswer::OkButton;
  // The file-open dialog's answers, one per showing: a path typed into it
  // and accepted, or nothing for Cancel.
  std::deque<std::optional<QString>> fileAnswers;
  // The buttons to press in the next message boxes, one per box, by their
  // text ("&Save", "&Discard"...); without one, a box's first button.
  std::deque<QString> boxAnswers;

  QList<ShownBox> boxes;        // message boxes and error reports
  QStringList completionTexts;  // Label6 at each showing of FinishForm
  int fileDialogs = 0;
  QStringList problems;  // a dialog that did not behave
};

}  // namespace veltrano::gui::testing
