#pragma once
// Calculate > Melt constants: the four constants of the truncated power law,
// read with the window's decimal symbol and checked before they are taken.

#include <QDialog>
#include <QString>
#include <array>

class QLineEdit;

namespace veltrano::gui {

class ModalRunner;

class MeltConstantsDialog : public QDialog {
  Q_OBJECT

 public:
  // eta0, gamma0, gammacr and n, as the window's boxes hold them.
  using Texts = std::array<QString, 4>;

  MeltConstantsDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const Texts& texts,
                      QWidget* parent = nullptr);

  // The texts as accepted, trimmed.
  Texts Values() const;

  // Takes the values only when all four are numbers that keep the melt
  // constants' rules; otherwise says which is wrong and stays open.
  void accept() override;

 private:
  void ResetToDefaults();
  // Shows why constant k is refused and puts the cursor in its box.
  void Refuse(int k, const QString& message);

  ModalRunner& modal_;
  QString title_;
  char decimalSeparator_;
  std::array<QLineEdit*, 4> edits_{};
};

}  // namespace veltrano::gui
