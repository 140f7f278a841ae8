#pragma once
// Calculate > Sweep: one or two inputs varied over ranges with every other
// input as the boxes hold it, solved on a worker thread with progress and
// Cancel. One input gives the coating thickness, flow rate and wire tension
// against it; two give a colour map of the thickness with contour lines and
// the processing window (thickness = target +- tolerance) shaded.

#include <QMainWindow>
#include <functional>
#include <optional>
#include <vector>

#include "command/session_file.h"
#include "study/sweep.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QChartView;
class QGridLayout;

namespace veltrano::gui {

class BackgroundJob;
class ModalRunner;
class SweepMap;

class SweepWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Source {
    // The inputs as the main window holds them, or nothing (it has said why).
    std::function<std::optional<ParameterSet>()> inputs;
    std::function<char()> decimalSeparator;
  };
  SweepWindow(ModalRunner& modal, Source source, QWidget* parent = nullptr);
  ~SweepWindow() override;

  // Run: reads the ranges and starts the sweep; false when a range is wrong
  // (a message has said which).
  bool Run();
  void Cancel();
  bool IsRunning() const;
  // Returns once no sweep is running, handling events meanwhile.
  void WaitForSweep();

  // The last sweep and its points (fewer than its count when cancelled).
  const SweepPlan& Spec() const { return spec_; }
  const std::vector<SweepPoint>& Points() const { return points_; }
  bool Cancelled() const { return cancelled_; }
  // What is plotted: the chart for one input, the map for two.
  QWidget* Plot() const;

  void ExportCsv();
  void SavePlot(bool svg);

  // The set-up as the controls hold it, for a session, and back.
  SweepSetup Setup() const;
  void ApplySetup(const SweepSetup& setup);

 signals:
  void sweepFinished();
  // A point more is done.
  void progressed(int done);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct AxisControls {
    QComboBox* input;
    QLineEdit *from, *to;
    QSpinBox* count;
  };
  AxisControls AddAxisRow(QGridLayout* grid, int row, const char* prefix, int input, const QString& from,
                          const QString& to);
  std::optional<double> Number(QLineEdit* edit, const QString& what);
  void Finished(std::vector<SweepPoint> points, bool cancelled, QString error);
  void SetRunning(bool running);
  void DrawLine();
  void DrawMap();

  ModalRunner& modal_;
  Source source_;
  BackgroundJob* job_;
  SweepPlan spec_;
  std::vector<SweepPoint> points_;
  bool cancelled_ = false;
  double target_ = 0, tolerance_ = 0;

  AxisControls first_, second_;
  QCheckBox* twoInputs_;                              // secondInputCheck
  QComboBox* method_;                                 // methodCombo
  QLineEdit* targetEdit_;                             // targetEdit, cm
  QLineEdit* toleranceEdit_;                          // toleranceEdit, cm
  QPushButton* runButton_;                            // runButton
  QPushButton* cancelButton_;                         // cancelButton
  QPushButton *csvButton_, *pngButton_, *svgButton_;  // exportCsvButton, savePngButton, saveSvgButton
  QProgressBar* progress_;                            // progressBar
  QLabel* status_;                                    // statusLabel
  QStackedWidget* plots_;
  QChartView* chart_;  // sweepChart
  SweepMap* map_;      // sweepMap
};

}  // namespace veltrano::gui
