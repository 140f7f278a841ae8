#pragma once
// Calculate > Melt: the melt a calculation uses. The model, a material of
// the library, the model's parameters, the temperature shift, the melt's
// limits and the melt temperature, each box named as in the melt
// description and read with the window's decimal symbol; the description is
// checked by the core's rules, whose message names the field. The flow curve
// (viscosity against shear rate, log-log) is drawn at the melt temperature
// and 20 degC either side, with the measured points of imported rheometer
// data, which the core's fit can turn into the parameters (on the window's
// worker, with its progress shown and a stop that applies nothing).

#include <QDialog>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "fit/fit_watch.h"
#include "fit/rheometer_data.h"
#include "model/melt.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veltrano::gui {

class BackgroundJob;
class ModalRunner;
class PlotView;

// The melt chosen: none for the truncated power law of the main window's
// four melt constants.
struct MeltChoice {
  std::shared_ptr<const MeltDescription> melt;
  std::optional<double> temperature;  // degC; none: the melt's reference temperature
};

class MeltDialog : public QDialog {
  Q_OBJECT

 public:
  // `constants` is the law of the window's four boxes, offered as the first
  // material; `current` the melt in use.
  MeltDialog(ModalRunner& modal, const QString& title, char decimalSeparator, const MeltDescription& constants,
             const MeltChoice& current, QWidget* parent = nullptr);
  ~MeltDialog() override;

  // The melt as accepted. Only after accept().
  MeltChoice Choice() const { return choice_; }
  // The melt as accepted, also when it is the window's constants (whose
  // values the window then shows in its boxes).
  std::shared_ptr<const MeltDescription> Described() const { return described_; }
  // The rheometer data imported, if any.
  const std::optional<RheometerData>& Data() const { return data_; }
  bool IsFitting() const;

  // Takes the melt only when every box is a number and the description and
  // the melt temperature keep the core's rules; otherwise says which field
  // is wrong, puts the cursor in its box and stays open.
  void accept() override;
  void reject() override;

  // Asks for a rheometer CSV file, reads it and fits the chosen model and
  // temperature shift to it off the GUI thread.
  void ImportRheometerData();
  // Fits the chosen model to data already read (the file's name for the
  // status line), showing the searches done of those planned.
  void FitData(const RheometerData& data, const QString& fileName);
  // Asks the fit going on to stop; it ends at its next evaluation with the
  // boxes and the data as they were before it.
  void CancelFit();

 signals:
  void fitFinished();

 private:
  struct Field {
    QString path;  // the field in the description: "parameters.eta0", "temperature_shift.C1", "density"
    QLineEdit* edit;
  };
  void ChooseMaterial(int index);
  void ShowDescription(const MeltDescription& melt);
  void RebuildParameterBoxes(ViscosityModel model, const NamedValues& values);
  void RebuildShiftBoxes(ShiftKind kind, const NamedValues& values);
  // The description as the boxes hold it, or the field that is wrong (its
  // message shown when `report`).
  std::optional<MeltDescription> Read(bool report);
  std::optional<std::optional<double>> ReadTemperature(bool report);
  void Refuse(QLineEdit* edit, const QString& message);
  QLineEdit* EditOf(const std::string& path) const;
  void DrawFlowCurve();
  void FitEnded(std::optional<MeltDescription> fitted, const QString& message);
  void ShowFitProgress(const FitProgress& progress);
  QString Number(double value) const;

  ModalRunner& modal_;
  QString title_;
  char decimalSeparator_;
  // The material box's entries: the window's constants, the melt in use
  // when it is none of the others, then the library.
  std::vector<MeltDescription> entries_;
  // What the boxes do not show (source, check points, fit summary, range),
  // carried from the material or fit they came from.
  MeltDescription base_;

  QComboBox* materialBox_;
  QLineEdit* nameEdit_;
  QComboBox* modelBox_;
  QFormLayout* parameterForm_;
  QComboBox* shiftBox_;
  QFormLayout* shiftForm_;
  std::vector<Field> parameterFields_, shiftFields_, propertyFields_;
  QLineEdit* temperatureEdit_;
  QLabel* lawLabel_;
  QPushButton* importButton_;
  QProgressBar* fitProgress_;
  QPushButton* cancelFitButton_;
  QLabel* fitStatus_;
  PlotView* plot_;
  QPushButton* okButton_;
  BackgroundJob* job_;

  std::optional<RheometerData> data_;
  MeltChoice choice_;
  std::shared_ptr<const MeltDescription> described_;
  bool filling_ = false;  // the boxes are being filled: no redrawing per box
};

}  // namespace veltrano::gui
