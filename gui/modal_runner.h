#pragma once
// Every modal box and dialog of the program is run through one ModalRunner,
// so that the tests can answer them in-process instead of leaving them open.

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace veltrano::gui {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Shows the dialog modally and returns once it is closed, with its result.
  virtual int Exec(QDialog& dialog) = 0;
};

// The real thing: QDialog::exec().
class ExecModalRunner : public ModalRunner {
 public:
  int Exec(QDialog& dialog) override;
};

// The application's title: the program file's name without its folder and
// without everything from its first "." on, first letter upper case, the
// rest lower case ("/usr/bin/veltrano" gives "Veltrano").
QString ApplicationTitle(const QString& programPath);

// Moves a window so that it stands in the middle of its screen.
void CentreOnScreen(QWidget& window);

// A message box that stands in the middle of the screen when it is shown.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool widened_ = false;
};

// A message: the text, one "OK" button, no icon.
void ShowMessageBox(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text);

// An error that no command reports itself: the same box with an error icon.
void ShowErrorReport(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text);

// A question with the given buttons; the one chosen (Cancel when the box is
// closed otherwise).
QMessageBox::StandardButton AskButtons(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);

// A question to answer Yes or No; true for Yes.
bool AskQuestion(ModalRunner& runner, QWidget* parent, const QString& title, const QString& text);

}  // namespace veltrano::gui
