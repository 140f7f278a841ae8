#pragma once
// Calculate > Thermal conditions: the die wall's and the wire's
// temperatures for the thermal method. Each is held at a temperature in
// degC, adiabatic, or, left empty, at the melt temperature. The numbers are
// read with the window's decimal symbol and checked by the rules every
// calculation keeps, in their words.

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "model/case_inputs.h"
#include "model/melt.h"

class QCheckBox;
class QLineEdit;

namespace veltrano::gui {

class ModalRunner;

class ThermalDialog : public QDialog {
  Q_OBJECT

 public:
  struct Walls {
    std::optional<BoundaryTemperature> die, wire;  // none: the melt temperature
  };

  // `melt` is the melt the walls are checked against, at `meltTemperature`
  // (none: unknown), which an empty box stands for.
  ThermalDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const Walls& walls,
                std::shared_ptr<const MeltDescription> melt, std::optional<double> meltTemperature,
                QWidget* parent = nullptr);

  // The walls as accepted.
  Walls Values() const { return values_; }

  void accept() override;

 private:
  struct Row {
    QLineEdit* edit;       // dieTemperatureEdit, wireTemperatureEdit
    QCheckBox* adiabatic;  // dieAdiabaticCheck, wireAdiabaticCheck
  };
  std::optional<std::optional<BoundaryTemperature>> Read(const Row& row, const QString& caption, const char* what);

  ModalRunner& modal_;
  QString title_;
  char decimalSeparator_;
  std::shared_ptr<const MeltDescription> melt_;
  std::array<Row, 2> rows_{};
  Walls values_;
};

}  // namespace veltrano::gui
