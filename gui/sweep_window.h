#pragma once
// Calculate > Sweep: one or two inputs varied over ranges with every other
// input as the boxes hold it, solved on a worker thread with progress and
// Cancel. One input gives the coating thickness, flow rate and wire tension
// against it; two give a map of a chosen result with labelled contours, the
// processing window (thickness = target +- tolerance) and any limits
// hatched, and the failed points masked. A click on the map hands the
// point's inputs to the main window.

#include <QMainWindow>
#include <functional>
#include <optional>
#include <vector>

#include "command/session_file.h"
#include "gui/save_files.h"
#include "gui/sweep_map.h"
#include "model/case_inputs.h"
#include "study/sweep.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;

namespace veltrano::gui {

class BackgroundJob;
class ModalRunner;
class PlotView;

class SweepWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Source {
    // The inputs as the main window holds them, with its melt and melt
    // temperature, or nothing (it has said why).
    std::function<std::optional<CaseInputs>()> inputs;
    std::function<char()> decimalSeparator;
    // The method the main window uses, which a sweep starts with when first
    // shown (TakeMethod follows its changes).
    std::function<Method()> method;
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

  // The last sweep's points (fewer than its count when cancelled).
  const std::vector<SweepPoint>& Points() const { return points_; }
  bool Cancelled() const { return cancelled_; }
  // What is plotted: the chart for one input, the map for two.
  QWidget* Plot() const;
  PlotView* Chart() const { return chart_; }
  SweepMap* Map() const { return map_; }

  // Regions of the map where a limit of the material is exceeded (melt
  // fracture, degradation), one value per point of the last sweep; drawn
  // hatched and labelled beside the thickness band and the sweep melt's own
  // limits until the next sweep.
  void SetLimitOverlays(std::vector<MapOverlay> overlays);

  // Writes the sweep's CSV to a file asked for; false when none was written.
  bool ExportCsv();
  // Whether the last sweep finished with points that no CSV holds yet.
  bool HasUnexportedPoints() const { return !exported_ && !points_.empty(); }
  // Asks whether to export those points before the action ("quitting"):
  // true when they are exported or may go.
  bool ConfirmDiscardPoints(const QString& action);
  void SavePlot(bool svg);
  // The plot with a title block as a PNG or SVG picture of the size given;
  // false when it cannot be written.
  bool SavePlotPicture(const QString& path, const PictureSize& size) const;

  // The main window's method, now chosen there: the sweep's method from
  // now on (a session's set-up, applied later, brings its own).
  void TakeMethod(Method method);

  // The set-up as the controls hold it, for a session, and back.
  SweepSetup Setup() const;
  void ApplySetup(const SweepSetup& setup);

 signals:
  void sweepFinished();
  // A point more is done.
  void progressed(int done);
  // A point of the map was clicked: its inputs, for the main window's boxes.
  void pointChosen(const veltrano::ParameterSet& inputs);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QGroupBox* BuildRanges(QWidget* central);
  QHBoxLayout* BuildOptions(QWidget* central);
  QHBoxLayout* BuildCommands(QWidget* central);
  void BuildPlots(QWidget* central);
  void BuildStatusBar();
  struct AxisControls {
    QComboBox* input;
    QLineEdit *from, *to;
    QSpinBox* count;
    QCheckBox* log;
  };
  AxisControls AddAxisRow(QGridLayout* grid, int row, const char* prefix, int input, const QString& from,
                          const QString& to);
  std::optional<double> Number(QLineEdit* edit, const QString& what);
  void Finished(std::vector<SweepPoint> points, bool cancelled, const QString& error);
  void SetRunning(bool running);
  void DrawLine(PlotView& chart) const;
  void DrawMap();
  // The hatched regions of the limits of the sweep's melt, one value per point.
  std::vector<MapOverlay> MeltLimits() const;
  QChar Symbol() const;
  QString TitleBlock() const;

  ModalRunner& modal_;
  Source source_;
  BackgroundJob* job_;
  SweepPlan plan_;
  std::vector<bool> logAxes_;  // each axis' values in log steps, drawn on a log scale
  std::vector<SweepPoint> points_;
  bool cancelled_ = false;
  bool exported_ = true;  // the last finished sweep's points are in a CSV file (or there are none)
  double target_ = 0, tolerance_ = 0;
  std::vector<MapOverlay> limits_;
  // The method has been set: from the main window or a session's set-up.
  bool methodSet_ = false;

  AxisControls first_, second_;
  QCheckBox* twoInputs_;                              // secondInputCheck
  QComboBox* method_;                                 // methodCombo
  QLineEdit* targetEdit_;                             // targetEdit, cm
  QLineEdit* toleranceEdit_;                          // toleranceEdit, cm
  QComboBox* quantity_;                               // mapQuantityCombo
  QCheckBox* pointsCheck_;                            // pointsCheck
  QPushButton* runButton_;                            // runButton
  QPushButton* cancelButton_;                         // cancelButton
  QPushButton *csvButton_, *pngButton_, *svgButton_;  // exportCsvButton, savePngButton, saveSvgButton
  QProgressBar* progress_;                            // progressBar
  QLabel* status_;                                    // statusLabel
  QLabel* readout_;                                   // readout
  QStackedWidget* plots_;
  PlotView* chart_;  // sweepChart
  SweepMap* map_;    // sweepMap
};

}  // namespace veltrano::gui
