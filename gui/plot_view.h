#pragma once
// A chart of curves over one x axis and one or more y axes, as the plot
// windows draw it: round ticks at every zoom in the window's number format,
// linear or logarithmic axes, a legend that shows each curve's own line or
// marker and switches the curve on and off, a read-out that snaps to the
// nearest point of a shown curve and names it, rubber-band zoom, and copies
// of its data (CSV) and picture.

#include <QChartView>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QScatterSeries>
#include <QSet>
#include <QString>
#include <QVector>
#include <utility>

class QCategoryAxis;
class QGraphicsEllipseItem;
class QXYSeries;

namespace veltrano::gui {

enum class AxisScale { Linear, Logarithmic };

// How a curve looks: a line (solid or dashed, its points marked or not), or
// markers alone.
struct CurveStyle {
  QColor colour;
  bool markers = false;  // markers at the points and no line
  Qt::PenStyle dash = Qt::SolidLine;
  qreal width = 2;
  bool pointsShown = false;  // a line's points marked too
  QScatterSeries::MarkerShape shape = QScatterSeries::MarkerShapeCircle;
  qreal markerSize = 7;
};

class PlotView : public QChartView {
  Q_OBJECT

 public:
  PlotView(const char* objectName, QWidget* parent);

  // The decimal symbol of the labels and the read-out, from the next drawing on.
  void SetDecimalSymbol(QChar symbol) { symbol_ = symbol; }
  QChar DecimalSymbol() const { return symbol_; }

  // Removes every curve and axis. The scales chosen and the curves switched
  // off stay for the next drawing.
  void Clear();
  // The first axis added is the x axis (at the bottom), every other a y axis
  // at `side`; `symbol` and `unit` make its title and the read-out. Returns
  // the axis' index. `logOffered` lets the user switch it to a log scale.
  int AddAxis(const QString& symbol, const QString& unit, Qt::Alignment side, const QColor& colour = Qt::black,
              bool logOffered = false);
  // A curve against the x axis and y axis `yAxis`. A point that is not
  // finite (or not positive on a log axis) leaves a gap in the line.
  void AddCurve(const QString& name, const QVector<QPointF>& points, const CurveStyle& style, int yAxis,
                bool inLegend = true);

  // The span of the curves' finite values on an axis (positive ones only on
  // a log axis); (inf, -inf) when there are none.
  std::pair<double, double> DataSpan(int axis) const;
  // Shows [low, high] (data units) on the axis, widened to round values
  // when `round`, and then a little beyond an end that a point lies on, so
  // that its marker shows whole.
  void SetRange(int axis, double low, double high, bool round);
  std::pair<double, double> Range(int axis) const;  // data units
  AxisScale Scale(int axis) const;
  // Sets a scale, draws the curves in it and asks the owner to draw again
  // (scaleChanged).
  void SetScale(int axis, AxisScale scale);
  // The scale of the axis of this index from the next drawing on.
  void ChooseScale(int axis, AxisScale scale);
  int AxisCount() const { return int(axes_.size()); }
  QString AxisTitle(int axis) const;

  // What is drawn, in data units: for the tests, the CSV and the read-out.
  QStringList CurveNames() const;
  QVector<QPointF> CurvePoints(const QString& name) const;
  CurveStyle Style(const QString& name) const;
  bool IsCurveShown(const QString& name) const;
  void SetCurveShown(const QString& name, bool shown);
  QVector<double> Ticks(int axis) const;
  QStringList TickLabels(int axis) const;
  // The read-out for a mouse at `position` (view coordinates): the shown
  // point nearest to it on screen, "curve: x = .., y = ..", or empty.
  QString ReadoutAt(QPoint position);

  // Every curve as CSV: "curve,<x title>,quantity,value", one row a point,
  // numbers with "." and in their shortest exact form.
  QString DataCsv() const;
  void CopyData() const;
  void CopyImage();

  // Another view of the same plot: its scales and switched-off curves
  // before drawing, its ranges (the zoom) after.
  void TakeSettingsOf(const PlotView& other);
  void TakeRangesOf(const PlotView& other);

 signals:
  void readout(const QString& text);
  // A scale has changed: the owner draws the plot again.
  void scaleChanged();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Axis {
    QCategoryAxis* axis;
    QString symbol, unit;
    bool logOffered;
    QVector<double> ticks;  // data units
    int tickCount = 0;      // the count asked for, by the plot's size
    // The range as rounded (axis units) and as shown with the room beyond
    // its ends for markers; the ticks' step is chosen for the former.
    double roundLow = 0, roundHigh = 0, shownLow = 0, shownHigh = 0;
    bool roomLow = false, roomHigh = false;  // a point lies on that end
  };
  struct Curve {
    QString name;
    QVector<QPointF> points;  // data units, gaps as they came
    CurveStyle style;
    int yAxis;
    bool inLegend;
    QList<QXYSeries*> parts;  // one series per unbroken piece
  };
  double ToAxis(int axis, double value) const;
  double FromAxis(int axis, double value) const;
  void UpdateTicks(int axis);
  // Shows the rounded range with room for a marker beyond an end that a
  // point lies on, in pixels of the plot as it is now.
  void ShowWithRoom(int axis);
  int TickCount(int axis) const;
  void ShowCurve(Curve& curve, bool shown);
  void UpdateLegend();
  const Curve* Find(const QString& name) const;

  QChar symbol_ = QLatin1Char('.');
  QList<Axis> axes_;
  QList<Curve> curves_;
  QSet<int> logAxes_;                     // by index, kept across drawings
  QSet<QString> hidden_;                  // curves switched off, kept across drawings
  QGraphicsEllipseItem* snap_ = nullptr;  // the point the read-out names
};

}  // namespace veltrano::gui
