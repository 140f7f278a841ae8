#pragma once
// View > Profiles: results as plots. Along the die the pressure, its
// gradient and the bore; the die section with the axial velocity as a
// colour map; across the gap at a chosen station the velocity, shear rate
// and viscosity. A thermal result adds its temperature over the die
// section as a colour map and across the gap beside them. It follows the
// latest result (with the other method's beside it when both ran on the
// same inputs), or overlays two runs that the caller chose. A classic
// result shows as markers at its nodes, a precise or thermal one as lines.

#include <QMainWindow>
#include <QString>
#include <functional>

#include "gui/flow_profiles.h"
#include "gui/save_files.h"

class QLabel;

namespace veltrano::gui {

class ModalRunner;
class PlotView;
class SweepMap;
class ProfilesPlots;

class ProfilesWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The decimal symbol of every number shown; the system's when empty.
  using DecimalSymbolSource = std::function<QChar()>;
  explicit ProfilesWindow(ModalRunner& modal, QWidget* parent = nullptr, DecimalSymbolSource decimalSymbol = {});
  ~ProfilesWindow() override;

  // Follows a new result: draws it (and the other method's result on the
  // same inputs), ends an overlay of two runs and clears the stale mark.
  void SetResults(const ResultPair& results);
  // Two runs overlaid, each named in the legend (for example "run 2" and
  // "run 5"), until the next SetResults. The slider follows the first.
  void ShowComparison(const CalculationResult& a, const CalculationResult& b,
                      const QString& nameA = QStringLiteral("A"), const QString& nameB = QStringLiteral("B"));
  bool IsComparison() const;
  // What is drawn: the result the window follows (or the first run of an
  // overlay) and the one beside it.
  const ResultPair& Results() const { return results_; }

  // Marks the results as no longer matching the inputs, on screen and in
  // the pictures, until the next SetResults.
  void SetStale(bool stale);
  bool IsStale() const { return stale_; }
  // The case the pictures' title names (the report's name, for example).
  void SetCaseName(const QString& name);

  // The chosen station of the first result (its index), and its z.
  int Station() const;
  void SetStation(int index);
  double StationZ() const;

  // Writes the plots with a title block and without the station slider,
  // as a PNG or SVG picture (by the name's suffix) of the size given (of
  // PlotArea's size at 96 dpi without one); false when it cannot.
  bool SavePlots(const QString& path, const PictureSize& size) const;
  bool SavePlots(const QString& path) const;
  QWidget* PlotArea() const;
  // The plots by object name: alongDieChart, velocityChart, shearRateChart,
  // viscosityChart, and a thermal result's temperatureChart.
  PlotView* Plot(const QString& name) const;
  // A thermal result's temperature over the die section (hidden for other
  // methods).
  SweepMap* TemperatureMap() const;

 signals:
  void stationChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Redraw();
  void AskAndSave(bool svg);
  QChar Symbol() const;

  ModalRunner& modal_;
  DecimalSymbolSource decimalSymbol_;
  ResultPair results_;
  QString nameA_, nameB_;  // the runs' names in an overlay, else empty
  bool stale_ = false;
  QString caseName_;
  ProfilesPlots* plots_;  // plotArea
  QLabel* staleBanner_;   // staleBanner
  QLabel* readout_;       // readout
};

}  // namespace veltrano::gui
