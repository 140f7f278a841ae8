#include "gui/plot_view.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "gui/plot_ticks.h"
#include "report/result_data.h"

namespace veltrano::gui {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString CsvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text;
  return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString Exact(double value) { return QString::fromStdString(RoundTripText(value)); }

// The round value at or below (or above) a positive value: 1, 2 or 5 times a power of ten.
double LogRound(double value, bool up) {
  const int power = int(std::floor(std::log10(value)));
  double best = up ? kInf : 0;
  for (int p = power - 1; p <= power + 1; ++p) {
    for (double m : {1.0, 2.0, 5.0}) {
      const double round = p >= 0 ? m * std::pow(10.0, p) : m / std::pow(10.0, -p);
      if (up && round >= value * (1 - 1e-12)) best = std::min(best, round);
      if (!up && round <= value * (1 + 1e-12)) best = std::max(best, round);
    }
  }
  return best;
}

}  // namespace

PlotView::PlotView(const char* objectName, QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName(QString::fromLatin1(objectName));
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::RectangleRubberBand);
  setMouseTracking(true);
  chart()->legend()->setAlignment(Qt::AlignBottom);
  // Each curve's own line or marker, so that two curves of one colour differ.
  chart()->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  // Room above for half the top tick's label, which stands on the plot's edge.
  chart()->setMargins(QMargins(2, 9, 6, 2));
  chart()->layout()->setContentsMargins(0, 0, 0, 0);
  chart()->setBackgroundRoundness(0);
  // A taller or wider plot takes more ticks, a smaller one fewer, so that
  // every label keeps room for its text.
  connect(chart(), &QChart::plotAreaChanged, this, [this] {
    for (int k = 0; k < AxisCount(); ++k) {
      const Axis& a = axes_[k];
      // The room for the markers in pixels of the new size, unless zoomed.
      if ((a.roomLow || a.roomHigh) && a.axis->min() == a.shownLow && a.axis->max() == a.shownHigh) {
        ShowWithRoom(k);
      } else if (TickCount(k) != a.tickCount) {
        UpdateTicks(k);
      }
    }
  });
}

int PlotView::TickCount(int axis) const {
  const QRectF plot = chart()->plotArea();
  if (plot.isEmpty()) return 5;
  // The axes give each label the room of one tick interval: about 25
  // pixels of a vertical axis (which reaches a little beyond the plot)
  // with the label's padding, and 75 of a horizontal one.
  return axis == 0 ? std::clamp(int(plot.width() / 75) - 1, 2, 10) : std::clamp(int(plot.height() / 22) - 2, 2, 8);
}

void PlotView::Clear() {
  chart()->removeAllSeries();
  for (const Axis& axis : axes_) {
    chart()->removeAxis(axis.axis);
    delete axis.axis;
  }
  axes_.clear();
  curves_.clear();
  if (snap_ != nullptr) snap_->hide();
}

int PlotView::AddAxis(const QString& symbol, const QString& unit, Qt::Alignment side, const QColor& colour,
                      bool logOffered) {
  auto* axis = new QCategoryAxis;
  // The labels stand at the ticks' values, which UpdateTicks chooses.
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axis->setLinePenColor(colour);
  axis->setLabelsColor(colour);
  const int index = int(axes_.size());
  // One grid: the x axis' and the first y axis'; the others' lines would cross it.
  axis->setGridLineVisible(index <= 1);
  axes_.append({axis, symbol, unit, logOffered, {}, 0});
  axis->setTitleText(AxisTitle(index));
  chart()->addAxis(axis, index == 0 ? Qt::AlignBottom : side);
  connect(axis, &QValueAxis::rangeChanged, this, [this, index] { UpdateTicks(index); });
  return index;
}

QString PlotView::AxisTitle(int axis) const {
  const Axis& a = axes_[axis];
  return a.unit.isEmpty() ? a.symbol : QStringLiteral("%1 (%2)").arg(a.symbol, a.unit);
}

AxisScale PlotView::Scale(int axis) const {
  return axes_[axis].logOffered && logAxes_.contains(axis) ? AxisScale::Logarithmic : AxisScale::Linear;
}

double PlotView::ToAxis(int axis, double value) const {
  if (Scale(axis) == AxisScale::Linear) return value;
  return value > 0 ? std::log10(value) : kNaN;
}

double PlotView::FromAxis(int axis, double value) const {
  return Scale(axis) == AxisScale::Linear ? value : std::pow(10.0, value);
}

void PlotView::AddCurve(const QString& name, const QVector<QPointF>& points, const CurveStyle& style, int yAxis,
                        bool inLegend) {
  Curve curve{name, points, style, yAxis, inLegend, {}};
  auto newPart = [&]() -> QXYSeries* {
    QXYSeries* series;
    if (style.markers) {
      auto* scatter = new QScatterSeries;
      scatter->setMarkerShape(style.shape);
      scatter->setMarkerSize(style.markerSize);
      scatter->setColor(style.colour);
      scatter->setBorderColor(style.colour);
      series = scatter;
    } else {
      auto* line = new QLineSeries;
      line->setPen(QPen(style.colour, style.width, style.dash, Qt::RoundCap, Qt::RoundJoin));
      line->setPointsVisible(style.pointsShown);
      series = line;
    }
    series->setName(name);
    curve.parts.append(series);
    return series;
  };
  // A line breaks where a point cannot be drawn; markers simply leave it out.
  QXYSeries* part = newPart();
  QVector<QPointF> piece;
  for (const QPointF& p : points) {
    const QPointF at(ToAxis(0, p.x()), ToAxis(yAxis, p.y()));
    if (std::isfinite(at.x()) && std::isfinite(at.y())) {
      piece << at;
      continue;
    }
    if (!style.markers && !piece.isEmpty()) {
      part->replace(piece);
      piece.clear();
      part = newPart();
    }
  }
  part->replace(piece);
  if (part->count() == 0 && curve.parts.size() > 1) {
    curve.parts.removeLast();
    delete part;
  }
  for (QXYSeries* series : curve.parts) {
    chart()->addSeries(series);
    series->attachAxis(axes_[0].axis);
    series->attachAxis(axes_[yAxis].axis);
  }
  for (QLegendMarker* marker : chart()->legend()->markers(curve.parts.front())) {
    connect(marker, &QLegendMarker::clicked, this, [this, name] { SetCurveShown(name, !IsCurveShown(name)); });
  }
  curves_.append(curve);
  if (hidden_.contains(name)) {
    for (QXYSeries* series : curves_.back().parts) series->setVisible(false);
  }
  UpdateLegend();
}

std::pair<double, double> PlotView::DataSpan(int axis) const {
  double low = kInf, high = -kInf;
  for (const Curve& curve : curves_) {
    if (axis != 0 && curve.yAxis != axis) continue;
    for (const QPointF& p : curve.points) {
      const double v = axis == 0 ? p.x() : p.y();
      if (!std::isfinite(v) || !std::isfinite(ToAxis(axis, v))) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  return {low, high};
}

void PlotView::SetRange(int axis, double low, double high, bool round) {
  const bool log = Scale(axis) == AxisScale::Logarithmic;
  if (!std::isfinite(low) || !std::isfinite(high) || (log && !(high > 0))) {
    low = log ? 1 : 0;
    high = log ? 10 : 1;
  }
  if (log && !(low > 0)) low = high / 10;
  if (!(high > low)) {
    if (log) {
      low /= 2;
      high *= 2;
    } else {
      const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
      low -= pad;
      high += pad;
    }
  }
  if (round && log) {
    low = LogRound(low, false);
    high = LogRound(high, true);
  } else if (round) {
    const QVector<double> ticks = NiceTicks(low, high, 5);
    if (ticks.size() >= 2) {
      const double step = ticks[1] - ticks[0];
      low = std::min(low, ticks.front() - step * std::ceil((ticks.front() - low) / step - 1e-9));
      high = std::max(high, ticks.back() + step * std::ceil((high - ticks.back()) / step - 1e-9));
    }
  }
  Axis& a = axes_[axis];
  a.roundLow = ToAxis(axis, low);
  a.roundHigh = ToAxis(axis, high);
  a.roomLow = a.roomHigh = false;
  if (round && !log) {
    // A marker on the range's end would be cut in half by the plot's edge.
    const auto [dataLow, dataHigh] = DataSpan(axis);
    const double near = 0.05 * (high - low);
    a.roomHigh = dataHigh > high - near;
    a.roomLow = dataLow < low + near;
  }
  ShowWithRoom(axis);
}

void PlotView::ShowWithRoom(int axis) {
  Axis& a = axes_[axis];
  // Half the largest marker on the axis and a pixel.
  qreal room = 1;
  for (const Curve& curve : curves_) {
    if (axis == 0 || curve.yAxis == axis) room = std::max(room, curve.style.markerSize / 2 + 1);
  }
  const QRectF plot = chart()->plotArea();
  const qreal pixels = axis == 0 ? plot.width() : plot.height();
  // As a fraction of the rounded range; a guess before the first layout.
  const double fraction = pixels > 4 * room ? room / (pixels - 2 * room) : 0.04;
  const double span = a.roundHigh - a.roundLow;
  a.shownLow = a.roundLow - (a.roomLow ? fraction * span : 0);
  a.shownHigh = a.roundHigh + (a.roomHigh ? fraction * span : 0);
  a.axis->setRange(a.shownLow, a.shownHigh);
  UpdateTicks(axis);
}

std::pair<double, double> PlotView::Range(int axis) const {
  return {FromAxis(axis, axes_[axis].axis->min()), FromAxis(axis, axes_[axis].axis->max())};
}

void PlotView::ChooseScale(int axis, AxisScale scale) {
  if (scale == AxisScale::Logarithmic) {
    logAxes_.insert(axis);
  } else {
    logAxes_.remove(axis);
  }
}

void PlotView::SetScale(int axis, AxisScale scale) {
  ChooseScale(axis, scale);
  // The same curves in the new scale, the axis fitted to them; the owner
  // may then draw them again (the shear rate's magnitude on a log axis).
  QList<Curve> curves = curves_;
  QList<std::pair<double, double>> ranges;
  for (int k = 0; k < AxisCount(); ++k) ranges << Range(k);
  chart()->removeAllSeries();
  curves_.clear();
  for (const Curve& curve : curves) AddCurve(curve.name, curve.points, curve.style, curve.yAxis, curve.inLegend);
  for (int k = 0; k < AxisCount(); ++k) {
    if (k == axis) {
      const auto [low, high] = DataSpan(k);
      SetRange(k, low, high, k != 0);
    } else {
      SetRange(k, ranges[k].first, ranges[k].second, false);
    }
  }
  emit scaleChanged();
}

void PlotView::UpdateTicks(int axis) {
  Axis& a = axes_[axis];
  const bool log = Scale(axis) == AxisScale::Logarithmic;
  const double min = a.axis->min(), max = a.axis->max();
  // The room for markers beyond a rounded range does not make the step coarser.
  const bool asSet = min == a.shownLow && max == a.shownHigh;
  const double low = FromAxis(axis, asSet ? a.roundLow : min), high = FromAxis(axis, asSet ? a.roundHigh : max);
  a.tickCount = TickCount(axis);
  a.ticks = log ? LogTicks(low, high, a.tickCount) : NiceTicks(low, high, a.tickCount);
  const QStringList labels = gui::TickLabels(a.ticks, symbol_, log);
  for (const QString& label : a.axis->categoriesLabels()) a.axis->remove(label);
  // The first category starts just outside the range, so that its line is
  // not drawn and every tick, even one on the range's end, has a label.
  a.axis->setStartValue(min - (max - min) * 0.01);
  for (int k = 0; k < a.ticks.size(); ++k) a.axis->append(labels[k], ToAxis(axis, a.ticks[k]));
}

QVector<double> PlotView::Ticks(int axis) const { return axes_[axis].ticks; }

QStringList PlotView::TickLabels(int axis) const { return axes_[axis].axis->categoriesLabels(); }

const PlotView::Curve* PlotView::Find(const QString& name) const {
  for (const Curve& curve : curves_) {
    if (curve.name == name) return &curve;
  }
  return nullptr;
}

QStringList PlotView::CurveNames() const {
  QStringList names;
  for (const Curve& curve : curves_) names << curve.name;
  return names;
}

QVector<QPointF> PlotView::CurvePoints(const QString& name) const {
  const Curve* curve = Find(name);
  return curve ? curve->points : QVector<QPointF>();
}

CurveStyle PlotView::Style(const QString& name) const {
  const Curve* curve = Find(name);
  return curve ? curve->style : CurveStyle();
}

bool PlotView::IsCurveShown(const QString& name) const { return !hidden_.contains(name); }

void PlotView::SetCurveShown(const QString& name, bool shown) {
  if (shown) {
    hidden_.remove(name);
  } else {
    hidden_.insert(name);
  }
  for (Curve& curve : curves_) {
    if (curve.name != name) continue;
    for (QXYSeries* series : curve.parts) series->setVisible(shown);
  }
  if (snap_ != nullptr) snap_->hide();
  UpdateLegend();
}

void PlotView::UpdateLegend() {
  const QColor text = palette().color(QPalette::Text);
  for (const Curve& curve : curves_) {
    const bool shown = IsCurveShown(curve.name);
    for (int k = 0; k < curve.parts.size(); ++k) {
      for (QLegendMarker* marker : chart()->legend()->markers(curve.parts[k])) {
        // A switched-off curve keeps its entry, greyed, to be switched on again.
        marker->setVisible(curve.inLegend && k == 0);
        marker->setLabelBrush(shown ? text : QColor(0xA0, 0xA0, 0xA0));
      }
    }
  }
}

QString PlotView::ReadoutAt(QPoint position) {
  const QPointF at = chart()->mapFromScene(mapToScene(position));
  if (axes_.isEmpty() || !chart()->plotArea().contains(at)) return {};
  const Curve* nearest = nullptr;
  QPointF nearestValue, nearestPlace;
  double best = kInf;
  for (const Curve& curve : curves_) {
    if (!IsCurveShown(curve.name)) continue;
    for (const QPointF& p : curve.points) {
      const QPointF value(ToAxis(0, p.x()), ToAxis(curve.yAxis, p.y()));
      if (!std::isfinite(value.x()) || !std::isfinite(value.y())) continue;
      const QPointF place = chart()->mapToPosition(value, curve.parts.front());
      const double distance = QPointF::dotProduct(place - at, place - at);
      if (distance < best) best = distance, nearest = &curve, nearestValue = p, nearestPlace = place;
    }
  }
  if (nearest == nullptr) return {};
  if (snap_ == nullptr) {
    snap_ = scene()->addEllipse(QRectF(-5, -5, 10, 10), QPen(Qt::black, 1.5), Qt::NoBrush);
    snap_->setZValue(100);
  }
  snap_->setPos(chart()->mapToScene(nearestPlace));
  snap_->show();
  auto part = [this](int axis, double value) {
    const Axis& a = axes_[axis];
    QString text = a.symbol + QStringLiteral(" = ") + DisplayNumber(value, symbol_);
    if (!a.unit.isEmpty()) text += QLatin1Char(' ') + a.unit;
    return text;
  };
  return QStringLiteral("%1:  %2,  %3")
      .arg(nearest->name, part(0, nearestValue.x()), part(nearest->yAxis, nearestValue.y()));
}

QString PlotView::DataCsv() const {
  QString csv = QStringLiteral("curve,%1,quantity,value\n").arg(CsvField(axes_.isEmpty() ? QString() : AxisTitle(0)));
  for (const Curve& curve : curves_) {
    const QString quantity = CsvField(AxisTitle(curve.yAxis));
    for (const QPointF& p : curve.points) {
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
      csv += QStringLiteral("%1,%2,%3,%4\n").arg(CsvField(curve.name), Exact(p.x()), quantity, Exact(p.y()));
    }
  }
  return csv;
}

void PlotView::CopyData() const {
  auto* data = new QMimeData;
  const QString csv = DataCsv();
  data->setText(csv);
  data->setData(QStringLiteral("text/csv"), csv.toUtf8());
  QApplication::clipboard()->setMimeData(data);
}

void PlotView::CopyImage() {
  if (snap_ != nullptr) snap_->hide();
  QApplication::clipboard()->setImage(grab().toImage());
}

void PlotView::TakeSettingsOf(const PlotView& other) {
  symbol_ = other.symbol_;
  logAxes_ = other.logAxes_;
  hidden_ = other.hidden_;
}

void PlotView::TakeRangesOf(const PlotView& other) {
  for (int k = 0; k < std::min(AxisCount(), other.AxisCount()); ++k) {
    Axis& a = axes_[k];
    const Axis& b = other.axes_[k];
    std::tie(a.roundLow, a.roundHigh, a.shownLow, a.shownHigh, a.roomLow, a.roomHigh) =
        std::tie(b.roundLow, b.roundHigh, b.shownLow, b.shownHigh, b.roomLow, b.roomHigh);
    a.axis->setRange(b.axis->min(), b.axis->max());
    UpdateTicks(k);
  }
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
  const QString text = ReadoutAt(event->position().toPoint());
  if (!text.isEmpty()) emit readout(text);
  QChartView::mouseMoveEvent(event);
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
  // The right button opens the menu (which offers zooming out) instead of
  // zooming out at once.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void PlotView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Copy data as CSV"), this, &PlotView::CopyData);
  menu.addAction(QStringLiteral("Copy image"), this, &PlotView::CopyImage);
  menu.addSeparator();
  for (int k = 0; k < AxisCount(); ++k) {
    if (!axes_[k].logOffered) continue;
    QAction* log = menu.addAction(QStringLiteral("Logarithmic %1 axis").arg(axes_[k].symbol));
    log->setCheckable(true);
    log->setChecked(Scale(k) == AxisScale::Logarithmic);
    connect(log, &QAction::toggled, this,
            [this, k](bool on) { SetScale(k, on ? AxisScale::Logarithmic : AxisScale::Linear); });
  }
  menu.addSeparator();
  menu.addAction(QStringLiteral("Zoom out"), this, [this] { chart()->zoomOut(); });
  menu.addAction(QStringLiteral("Reset zoom"), this, [this] { chart()->zoomReset(); });
  menu.exec(event->globalPos());
}

void PlotView::leaveEvent(QEvent* event) {
  if (snap_ != nullptr) snap_->hide();
  QChartView::leaveEvent(event);
}

}  // namespace veltrano::gui
