#pragma once
// Calculate > Target thickness: the coating thickness wanted, the input to
// adjust and the range to look in.

#include <QDialog>

#include "model/parameters.h"

class QComboBox;
class QLineEdit;

namespace veltrano::gui {

class ModalRunner;

class TargetDialog : public QDialog {
  Q_OBJECT

 public:
  TargetDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const ParameterSet& base,
               QWidget* parent = nullptr);

  double Target() const { return target_; }  // cm
  int Row() const;
  double Low() const { return low_; }
  double High() const { return high_; }

  // Takes the values only when they are numbers, the target positive and
  // the range not empty; otherwise says what is wrong and stays open.
  void accept() override;

 private:
  void SuggestRange();
  bool Read(QLineEdit* edit, const QString& what, double& value);

  ModalRunner& modal_;
  QString title_;
  char decimalSeparator_;
  ParameterSet base_;
  QLineEdit* targetEdit_;  // targetEdit
  QComboBox* input_;       // inputCombo
  QLineEdit* lowEdit_;     // lowEdit
  QLineEdit* highEdit_;    // highEdit
  double target_ = 0, low_ = 0, high_ = 0;
};

}  // namespace veltrano::gui
