#pragma once
// View > Profiles: the last results as plots. Along the die the pressure,
// its gradient and the bore; the die section with the axial velocity as a
// colour map; across the gap at a chosen station the velocity, shear rate
// and viscosity. A classic result shows as markers at its nodes, a precise
// one as lines; both show when both methods ran on the same inputs.

#include <QMainWindow>
#include <QString>

#include "gui/flow_profiles.h"

class QAction;
class QChart;
class QLabel;
class QSlider;

namespace veltrano::gui {

class ModalRunner;
class ReadoutChartView;
class SectionPicture;

class ProfilesWindow : public QMainWindow {
  Q_OBJECT

 public:
  ProfilesWindow(ModalRunner& modal, QWidget* parent = nullptr);

  void SetResults(const ResultPair& results);
  const ResultPair& Results() const { return results_; }
  // Two runs of the main window's history over each other (its Overlay).
  void ShowComparison(const CalculationResult& first, const CalculationResult& second);

  // The chosen station of the latest result (its index), and its z.
  int Station() const;
  void SetStation(int index);
  double StationZ() const;

  // Writes the plots as a PNG or SVG picture (by the name's suffix) of
  // PlotArea's size; false when it cannot.
  bool SavePlots(const QString& path) const;
  QWidget* PlotArea() const { return plotArea_; }

 signals:
  void stationChanged(int index);

 private:
  void AskAndSave(bool svg);
  void DrawAlongDie();
  void DrawAcrossGap();
  void ResetZoom();
  void ShowReadout(const QString& text);

  ModalRunner& modal_;
  ResultPair results_;
  QWidget* plotArea_;
  ReadoutChartView* alongView_;      // alongDieChart
  SectionPicture* section_;          // sectionPicture
  QSlider* slider_;                  // stationSlider
  QLabel* stationLabel_;             // stationLabel
  ReadoutChartView* velocityView_;   // velocityChart
  ReadoutChartView* shearView_;      // shearRateChart
  ReadoutChartView* viscosityView_;  // viscosityChart
  QLabel* readout_;                  // readout
};

}  // namespace veltrano::gui
