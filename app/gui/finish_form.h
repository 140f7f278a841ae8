#pragma once
// FinishForm: the small dialog that confirms a finished calculation and shows
// how many passes the inlet-pressure iteration took.

#include <QDialog>

class QLabel;
class QPushButton;

namespace veltrano {
struct SolverState;
}

namespace veltrano::gui {

class BevelPanel;

class TFinishForm : public QDialog {
 public:
  // Reads the pass count from the solver state each time it is shown.
  explicit TFinishForm(const SolverState& state, QWidget* parent = nullptr);

  BevelPanel* Panel1;
  QLabel* Label1;
  BevelPanel* Panel2;
  QLabel* Label6;
  QPushButton* BitBtn1;

  // Sets the pass count line for the run just finished.
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const SolverState& state_;
};

}  // namespace veltrano::gui
