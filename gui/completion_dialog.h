#pragma once
// The small dialog that confirms a finished calculation and shows how many
// passes the inlet-pressure iteration took.

#include <QDialog>
#include <string>

#include "model/calculation_result.h"

class QLabel;
class QPushButton;

namespace veltrano::gui {

class BevelPanel;

class CompletionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CompletionDialog(QWidget* parent = nullptr);

  // The run to confirm the next time the dialog is shown.
  void SetResult(const CalculationResult& result);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Puts the completion line of the run just finished into its label.
  void ShowCompletionLine();

  // The controls by meaning, each with its objectName, by which tests and
  // automation find it.
  BevelPanel* captionPanel_;     // Panel1
  QLabel* caption_;              // Label1: "Calculation is successfully finished !"
  BevelPanel* completionPanel_;  // Panel2
  QLabel* completionLine_;       // Label6: "[ Converged at LOOP N ]"
  QPushButton* okButton_;        // BitBtn1
  std::string completion_ = "[ Converged at LOOP 0 ]";
};

}  // namespace veltrano::gui
