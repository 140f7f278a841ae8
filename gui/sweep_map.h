#pragma once
// The map of a sweep of two inputs: a result as colours between the points,
// contour lines that carry their values, regions hatched and labelled (the
// thickness band, a limit exceeded), the failed points as a masked area,
// the points themselves, and a read-out of the point under the mouse. The
// numbers come from gui/map_field; this widget only draws them.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "gui/map_field.h"

namespace veltrano::gui {

// A quantity that the map can show, one value per point (NaN where the
// point failed).
struct MapQuantity {
  QString name;    // "Coating Thickness"
  QString symbol;  // the read-out's and the colour bar's: "δ"
  QString unit;    // "cm"
  std::vector<double> values;
};

// A region to hatch and label: the points where `values` lies in [low,
// high], interpolated between the points. A per-point flag ("limit
// exceeded") is values of 1 and 0 with low = 0.5.
struct MapOverlay {
  QString label;  // in the legend and on the region
  std::vector<double> values;
  double low = 0.5, high = 1e300;
  QColor colour;
};

// What the map shows, the points in the sweep's order (the first input
// varying slowest).
struct MapData {
  QString xSymbol, xUnit, ySymbol, yUnit;
  std::vector<double> xs, ys;  // the inputs' values
  bool xLog = false, yLog = false;
  std::vector<MapQuantity> quantities;
  std::vector<QString> failures;  // per point: why it has no result, or empty
  std::vector<MapOverlay> overlays;
};

class SweepMap : public QWidget {
  Q_OBJECT

 public:
  explicit SweepMap(QWidget* parent);

  void SetData(MapData data);
  const MapData& Data() const { return data_; }
  void SetDecimalSymbol(QChar symbol);
  // Which quantity is coloured and contoured.
  void SetQuantity(int index);
  int Quantity() const { return quantity_; }
  // Shows the sample points as dots or not.
  void SetPointsShown(bool shown);
  bool PointsShown() const { return pointsShown_; }
  // Another map's data and settings, for a picture.
  void Copy(const SweepMap& other);

  // What is drawn, for the tests: the title, the colour bar's levels and
  // labels, the contour lines (map coordinates: log10 of a log axis), the
  // legend's entries and each axis' tick labels.
  QString Title() const;
  std::vector<double> Levels() const;
  QStringList LevelLabels() const;
  const std::vector<ContourLine>& ContourLines() const { return contours_; }
  QStringList LegendEntries() const;
  QStringList TickLabels(bool xAxis) const;
  const MapGrid& Grid() const { return grid_; }
  // The drawing area and the point nearest to a position in the widget.
  QRect Frame() const;
  std::optional<std::size_t> PointAt(QPoint position) const;
  QPoint PlaceOf(std::size_t point) const;
  QString ReadoutOf(std::size_t point) const;

 signals:
  void readout(const QString& text);
  // A click on the map picked the point of this index in the sweep.
  void pointClicked(std::size_t index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Rebuild();
  double MapX(double input) const;
  double MapY(double input) const;
  double PixelX(double mapX) const;
  double PixelY(double mapY) const;
  double LowX() const;
  double HighX() const;
  double LowY() const;
  double HighY() const;
  void RenderImage(QSize size);
  QPolygonF Polyline(const ContourLine& line) const;
  void DrawLines(QPainter& painter) const;
  void DrawPoints(QPainter& painter) const;
  void DrawLabels(QPainter& painter, const QRect& frame) const;
  void DrawAxes(QPainter& painter, const QRect& frame) const;
  void DrawColourBar(QPainter& painter, const QRect& frame) const;
  void DrawLegend(QPainter& painter, const QRect& frame) const;

  MapData data_;
  QChar symbol_ = QLatin1Char('.');
  int quantity_ = 0;
  bool pointsShown_ = true;
  MapGrid grid_;                    // the quantity shown, map coordinates
  std::vector<std::size_t> order_;  // grid place -> sweep index
  std::vector<MapGrid> overlayGrids_;
  std::vector<ContourLine> contours_;
  double low_ = 0, high_ = 1;
  std::optional<std::size_t> hovered_;
  // The colours of the frame, and each region's middle in it, until the
  // data or the size change.
  QImage image_;
  std::vector<QPointF> regionCentres_;
};

}  // namespace veltrano::gui
