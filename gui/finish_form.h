#pragma once
// FinishForm: the small dialog that confirms a finished calculation and shows
// how many passes the inlet-pressure iteration took.

#include <QDialog>

class QLabel;
class QPushButton;

#include <string>

#include "command/calculation_command.h"
#include "model/calculation_result.h"

namespace veltrano::gui {

class BevelPanel;

class TFinishForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFinishForm(QWidget* parent = nullptr);

  // The run to confirm the next time the dialog is shown.
  void SetResult(const CalculationResult& result) { completion_ = CompletionText(result); }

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
  std::string completion_ = "[ Converged at LOOP 0 ]";
};

}  // namespace veltrano::gui
