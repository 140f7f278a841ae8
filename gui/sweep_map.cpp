#include "gui/sweep_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "gui/flow_profiles.h"
#include "gui/plot_ticks.h"

namespace veltrano::gui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kFailedColour(0xB8, 0xB8, 0xB8);
const QColor kFailedHatch(0x80, 0x80, 0x80);

QString Titled(const QString& symbol, const QString& unit) {
  return unit.isEmpty() ? symbol : QStringLiteral("%1 (%2)").arg(symbol, unit);
}

// Each overlay its own hatching, so that overlapping regions stay apart.
bool Hatched(int overlay, int x, int y) {
  switch (overlay % 3) {
    case 0:
      return (x + y) % 8 < 2;
    case 1:
      return ((x - y) % 8 + 8) % 8 < 2;
    default:
      return y % 6 < 2;
  }
}

QRgb Lightened(QRgb colour) {
  return qRgb((qRed(colour) + 2 * 255) / 3, (qGreen(colour) + 2 * 255) / 3, (qBlue(colour) + 2 * 255) / 3);
}

// A label on the map, kept inside the frame and off the labels already placed.
void LabelBox(QPainter& painter, QPointF centre, const QString& text, const QColor& border, const QRect& frame,
              QList<QRectF>* taken = nullptr) {
  const QRectF bounds = painter.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
  QRectF box(QPointF(0, 0), bounds.size());
  box.moveCenter(centre);
  box.moveLeft(
      std::clamp(box.left(), frame.left() + 2.0, std::max(frame.left() + 2.0, frame.right() - 2 - box.width())));
  box.moveTop(std::clamp(box.top(), frame.top() + 2.0, std::max(frame.top() + 2.0, frame.bottom() - 2 - box.height())));
  if (taken != nullptr) {
    for (const QRectF& other : *taken) {
      if (other.intersects(box)) return;
    }
    taken->append(box);
  }
  painter.setPen(QPen(border, 1));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRoundedRect(box, 3, 3);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignCenter, text);
  painter.setBrush(Qt::NoBrush);
}

}  // namespace

SweepMap::SweepMap(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sweepMap"));
  setMouseTracking(true);
  setMinimumSize(340, 200);
}

void SweepMap::SetData(MapData data) {
  data_ = std::move(data);
  quantity_ = std::clamp(quantity_, 0, std::max(0, int(data_.quantities.size()) - 1));
  hovered_.reset();
  Rebuild();
}

void SweepMap::SetDecimalSymbol(QChar symbol) {
  symbol_ = symbol;
  update();
}

void SweepMap::SetQuantity(int index) {
  quantity_ = std::clamp(index, 0, std::max(0, int(data_.quantities.size()) - 1));
  Rebuild();
}

void SweepMap::SetPointsShown(bool shown) {
  pointsShown_ = shown;
  update();
}

void SweepMap::Copy(const SweepMap& other) {
  symbol_ = other.symbol_;
  pointsShown_ = other.pointsShown_;
  quantity_ = other.quantity_;
  SetData(other.data_);
}

double SweepMap::MapX(double input) const { return data_.xLog ? (input > 0 ? std::log10(input) : kNaN) : input; }

double SweepMap::MapY(double input) const { return data_.yLog ? (input > 0 ? std::log10(input) : kNaN) : input; }

void SweepMap::Rebuild() {
  grid_ = MapGrid();
  overlayGrids_.clear();
  contours_.clear();
  order_.clear();
  image_ = QImage();
  const std::size_t count = data_.xs.size() * data_.ys.size();
  if (data_.xs.size() < 2 || data_.ys.size() < 2 || data_.quantities.empty() ||
      data_.quantities[std::size_t(quantity_)].values.size() != count) {
    update();
    return;
  }
  // A log axis needs positive inputs; without them the axis stays linear.
  if (data_.xLog && std::any_of(data_.xs.begin(), data_.xs.end(), [](double v) { return !(v > 0); }))
    data_.xLog = false;
  if (data_.yLog && std::any_of(data_.ys.begin(), data_.ys.end(), [](double v) { return !(v > 0); }))
    data_.yLog = false;
  std::vector<double> mx, my;
  for (double x : data_.xs) mx.push_back(MapX(x));
  for (double y : data_.ys) my.push_back(MapY(y));
  std::vector<double> values = data_.quantities[std::size_t(quantity_)].values;
  // A failed point has no value whatever a quantity says.
  for (std::size_t k = 0; k < values.size() && k < data_.failures.size(); ++k) {
    if (!data_.failures[k].isEmpty()) values[k] = kNaN;
  }
  grid_ = MakeGrid(mx, my, values, &order_);
  for (const MapOverlay& overlay : data_.overlays) {
    overlayGrids_.push_back(overlay.values.size() == count ? MakeGrid(mx, my, overlay.values) : MapGrid());
  }
  low_ = std::numeric_limits<double>::infinity();
  high_ = -low_;
  for (double v : grid_.values) {
    if (std::isfinite(v)) low_ = std::min(low_, v), high_ = std::max(high_, v);
  }
  if (!std::isfinite(low_)) low_ = 0, high_ = 1;
  if (!(high_ > low_)) {
    const double pad = low_ == 0 ? 1e-6 : std::fabs(low_) * 0.01;
    low_ -= pad;
    high_ += pad;
  }
  const std::vector<double> levels = Levels();
  contours_ = Contours(grid_, levels);
  update();
}

std::vector<double> SweepMap::Levels() const {
  const QVector<double> ticks = NiceTicks(low_, high_, 8);
  return std::vector<double>(ticks.begin(), ticks.end());
}

QStringList SweepMap::LevelLabels() const {
  const std::vector<double> levels = Levels();
  return gui::TickLabels(QVector<double>(levels.begin(), levels.end()), symbol_);
}

QString SweepMap::Title() const {
  if (data_.quantities.empty()) return {};
  const MapQuantity& q = data_.quantities[std::size_t(quantity_)];
  return QStringLiteral("%1 %2 over %3 and %4, contours at round values")
      .arg(q.name, Titled(q.symbol, q.unit), data_.xSymbol, data_.ySymbol);
}

QStringList SweepMap::LegendEntries() const {
  QStringList entries;
  if (!data_.quantities.empty()) {
    entries << QStringLiteral("contours of %1").arg(data_.quantities[std::size_t(quantity_)].symbol);
  }
  for (const MapOverlay& overlay : data_.overlays) entries << overlay.label;
  if (std::any_of(data_.failures.begin(), data_.failures.end(), [](const QString& f) { return !f.isEmpty(); })) {
    entries << QStringLiteral("no result (failed points)");
  }
  if (pointsShown_) entries << QStringLiteral("sample points");
  return entries;
}

QStringList SweepMap::TickLabels(bool xAxis) const {
  if (!grid_.Valid()) return {};
  const bool log = xAxis ? data_.xLog : data_.yLog;
  const std::vector<double>& axis = xAxis ? grid_.xs : grid_.ys;
  const double low = log ? std::pow(10.0, axis.front()) : axis.front();
  const double high = log ? std::pow(10.0, axis.back()) : axis.back();
  const QVector<double> ticks = log ? LogTicks(low, high, 5) : NiceTicks(low, high, 5);
  return gui::TickLabels(ticks, symbol_, log);
}

QRect SweepMap::Frame() const {
  return QRect(72, 28, std::max(10, width() - 72 - 128), std::max(10, height() - 28 - 72));
}

double SweepMap::LowX() const { return grid_.xs.front(); }
double SweepMap::HighX() const { return grid_.xs.back(); }
double SweepMap::LowY() const { return grid_.ys.front(); }
double SweepMap::HighY() const { return grid_.ys.back(); }

double SweepMap::PixelX(double mapX) const {
  const QRect frame = Frame();
  const double span = HighX() - LowX();
  return frame.left() + (frame.width() - 1) * (span > 0 ? (mapX - LowX()) / span : 0.5);
}

double SweepMap::PixelY(double mapY) const {
  const QRect frame = Frame();
  const double span = HighY() - LowY();
  return frame.bottom() - (frame.height() - 1) * (span > 0 ? (mapY - LowY()) / span : 0.5);
}

std::optional<std::size_t> SweepMap::PointAt(QPoint position) const {
  if (!grid_.Valid() || !Frame().adjusted(-4, -4, 4, 4).contains(position)) return std::nullopt;
  std::size_t best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  const std::size_t ny = grid_.ys.size();
  for (std::size_t place = 0; place < grid_.values.size(); ++place) {
    const double dx = PixelX(grid_.xs[place / ny]) - position.x(), dy = PixelY(grid_.ys[place % ny]) - position.y();
    if (dx * dx + dy * dy < bestDistance) bestDistance = dx * dx + dy * dy, best = place;
  }
  return order_[best];
}

QPoint SweepMap::PlaceOf(std::size_t point) const {
  const std::size_t ny = data_.ys.size();
  return QPointF(PixelX(MapX(data_.xs[point / ny])), PixelY(MapY(data_.ys[point % ny]))).toPoint();
}

QString SweepMap::ReadoutOf(std::size_t point) const {
  const std::size_t ny = data_.ys.size();
  if (ny == 0 || point >= data_.xs.size() * ny) return {};
  auto value = [this](const QString& symbol, double v, const QString& unit) {
    QString text = symbol + QStringLiteral(" = ") + DisplayNumber(v, symbol_);
    if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
    return text;
  };
  QString text = value(data_.xSymbol, data_.xs[point / ny], data_.xUnit) + QStringLiteral(",  ") +
                 value(data_.ySymbol, data_.ys[point % ny], data_.yUnit) + QStringLiteral(":  ");
  if (point < data_.failures.size() && !data_.failures[point].isEmpty()) {
    return text + QStringLiteral("no result (%1)").arg(data_.failures[point]);
  }
  QStringList results;
  for (const MapQuantity& q : data_.quantities) {
    if (point < q.values.size()) results << value(q.symbol, q.values[point], q.unit);
  }
  return text + results.join(QStringLiteral(",  "));
}

void SweepMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect frame = Frame();
  if (!grid_.Valid()) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a sweep of two inputs."));
    return;
  }
  // The colours, the failed area and the hatched regions, pixel by pixel.
  if (image_.size() != frame.size()) {
    image_ = QImage(frame.size(), QImage::Format_ARGB32);
    std::vector<double> sumX(data_.overlays.size()), sumY(data_.overlays.size()), hits(data_.overlays.size());
    std::vector<std::vector<char>> inside(data_.overlays.size(),
                                          std::vector<char>(std::size_t(frame.width()) * std::size_t(frame.height())));
    for (int y = 0; y < frame.height(); ++y) {
      const double my = HighY() - (HighY() - LowY()) * y / std::max(1, frame.height() - 1);
      for (int x = 0; x < frame.width(); ++x) {
        const double mx = LowX() + (HighX() - LowX()) * x / std::max(1, frame.width() - 1);
        QRgb colour;
        if (FailedWeight(grid_, mx, my) >= 0.5) {
          colour = ((x + y) % 6 == 0 || ((x - y) % 6 + 6) % 6 == 0) ? kFailedHatch.rgb() : kFailedColour.rgb();
        } else {
          const double v = Sample(grid_, mx, my);
          colour = std::isfinite(v) ? MapColour((v - low_) / (high_ - low_)) : kFailedColour.rgb();
          for (std::size_t k = 0; k < overlayGrids_.size(); ++k) {
            const MapOverlay& overlay = data_.overlays[k];
            if (!InRange(overlayGrids_[k], overlay.low, overlay.high, mx, my)) continue;
            colour = Hatched(int(k), x, y) ? overlay.colour.rgb() : Lightened(colour);
            sumX[k] += x, sumY[k] += y, hits[k] += 1;
            inside[k][std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)] = 1;
          }
        }
        image_.setPixel(x, y, colour);
      }
    }
    // Each region's label at its point nearest to its centroid, which a
    // curved region may not contain.
    regionCentres_.clear();
    for (std::size_t k = 0; k < hits.size(); ++k) {
      QPointF best(-1, -1);
      if (hits[k] > 0) {
        const QPointF centroid(sumX[k] / hits[k], sumY[k] / hits[k]);
        double nearest = std::numeric_limits<double>::infinity();
        for (int y = 0; y < frame.height(); ++y) {
          for (int x = 0; x < frame.width(); ++x) {
            if (!inside[k][std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)]) continue;
            const double d = (x - centroid.x()) * (x - centroid.x()) + (y - centroid.y()) * (y - centroid.y());
            if (d < nearest) nearest = d, best = QPointF(x, y);
          }
        }
      }
      regionCentres_.push_back(best);
    }
  }
  painter.drawImage(frame.topLeft(), image_);
  painter.setRenderHint(QPainter::Antialiasing);
  auto polyline = [this](const ContourLine& line) {
    QPolygonF polygon;
    for (const auto& [x, y] : line.points) polygon << QPointF(PixelX(x), PixelY(y));
    return polygon;
  };
  // The regions' borders.
  for (std::size_t k = 0; k < overlayGrids_.size(); ++k) {
    const MapOverlay& overlay = data_.overlays[k];
    std::vector<double> edges;
    for (double level : {overlay.low, overlay.high}) {
      if (std::isfinite(level) && std::fabs(level) < 1e299) edges.push_back(level);
    }
    painter.setPen(QPen(overlay.colour, 1.5));
    for (const ContourLine& line : Contours(overlayGrids_[k], edges)) painter.drawPolyline(polyline(line));
  }
  // The contour lines.
  painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
  for (const ContourLine& line : contours_) painter.drawPolyline(polyline(line));
  // The points themselves: dots, and crosses where they failed.
  const std::size_t ny = data_.ys.size();
  if (pointsShown_) {
    for (std::size_t point = 0; point < data_.xs.size() * ny; ++point) {
      const QPointF at = PlaceOf(point);
      if (point < data_.failures.size() && !data_.failures[point].isEmpty()) {
        painter.setPen(QPen(QColor(0x90, 0x10, 0x10), 1.5));
        painter.drawLine(at + QPointF(-3, -3), at + QPointF(3, 3));
        painter.drawLine(at + QPointF(-3, 3), at + QPointF(3, -3));
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(at, 1.8, 1.8);
        painter.setBrush(Qt::NoBrush);
      }
    }
  }
  QList<QRectF> taken;
  // The regions' names first, in the middle of each; then the contours'
  // values, each where it covers no other label.
  for (std::size_t k = 0; k < regionCentres_.size(); ++k) {
    if (regionCentres_[k].x() < 0) continue;
    LabelBox(painter, QPointF(frame.topLeft()) + regionCentres_[k], data_.overlays[k].label, data_.overlays[k].colour,
             frame, &taken);
  }
  const std::vector<double> levels = Levels();
  const QStringList levelLabels = LevelLabels();
  for (const ContourLine& line : contours_) {
    const QPolygonF points = polyline(line);
    if (points.size() < 2) continue;
    double length = 0;
    for (int k = 1; k < points.size(); ++k) length += QLineF(points[k - 1], points[k]).length();
    if (length < 60) continue;
    // The middle of the line by its length.
    double walked = 0;
    QPointF middle = points.front();
    for (int k = 1; k < points.size(); ++k) {
      const double step = QLineF(points[k - 1], points[k]).length();
      if (walked + step >= length / 2) {
        middle = points[k - 1] + (points[k] - points[k - 1]) * ((length / 2 - walked) / std::max(step, 1e-9));
        break;
      }
      walked += step;
    }
    const auto level = std::find(levels.begin(), levels.end(), line.level);
    if (level == levels.end()) continue;
    LabelBox(painter, middle, levelLabels[int(level - levels.begin())], QColor(0x20, 0x20, 0x20), frame, &taken);
  }
  if (hovered_) {
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(QPointF(PlaceOf(*hovered_)), 6, 6);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawEllipse(QPointF(PlaceOf(*hovered_)), 6, 6);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::black);
  painter.drawRect(frame.adjusted(0, 0, -1, -1));

  // The axes: round values of each input, in the window's number format.
  for (bool xAxis : {true, false}) {
    const bool log = xAxis ? data_.xLog : data_.yLog;
    const std::vector<double>& axis = xAxis ? grid_.xs : grid_.ys;
    const double low = log ? std::pow(10.0, axis.front()) : axis.front();
    const double high = log ? std::pow(10.0, axis.back()) : axis.back();
    const QVector<double> ticks = log ? LogTicks(low, high, 5) : NiceTicks(low, high, 5);
    const QStringList labels = gui::TickLabels(ticks, symbol_, log);
    for (int k = 0; k < ticks.size(); ++k) {
      if (xAxis) {
        const double px = PixelX(MapX(ticks[k]));
        painter.drawLine(QPointF(px, frame.bottom()), QPointF(px, frame.bottom() + 4));
        painter.drawText(QRectF(px - 45, frame.bottom() + 6, 90, 14), Qt::AlignHCenter, labels[k]);
      } else {
        const double py = PixelY(MapY(ticks[k]));
        painter.drawLine(QPointF(frame.left() - 4, py), QPointF(frame.left(), py));
        painter.drawText(QRectF(0, py - 7, frame.left() - 6, 14), Qt::AlignRight | Qt::AlignVCenter, labels[k]);
      }
    }
  }
  painter.drawText(QRect(frame.left(), frame.bottom() + 22, frame.width(), 16), Qt::AlignCenter,
                   Titled(data_.xSymbol, data_.xUnit) + (data_.xLog ? QStringLiteral(", log scale") : QString()));
  painter.save();
  painter.translate(12, frame.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-150, -8, 300, 16), Qt::AlignCenter,
                   Titled(data_.ySymbol, data_.yUnit) + (data_.yLog ? QStringLiteral(", log scale") : QString()));
  painter.restore();
  painter.drawText(QRect(0, 6, width(), 18), Qt::AlignCenter, Title());

  // The colour bar with the contours' levels.
  const QRect bar(frame.right() + 18, frame.top(), 14, frame.height());
  for (int y = 0; y < bar.height(); ++y) {
    painter.setPen(QColor(MapColour(1.0 - (y + 0.5) / bar.height())));
    painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
  }
  painter.setPen(Qt::black);
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const int y = int(std::lround(bar.bottom() + 1 - bar.height() * (levels[k] - low_) / (high_ - low_)));
    painter.drawLine(bar.right() + 1, y, bar.right() + 4, y);
    painter.drawText(QRect(bar.right() + 6, y - 7, 90, 14), Qt::AlignLeft | Qt::AlignVCenter, levelLabels[int(k)]);
  }
  const MapQuantity& q = data_.quantities[std::size_t(quantity_)];
  painter.drawText(QRect(bar.left() - 10, frame.top() - 20, 120, 16), Qt::AlignLeft, Titled(q.symbol, q.unit));

  // The legend, under the axis.
  int x = frame.left();
  const int y = frame.bottom() + 44;
  const QStringList entries = LegendEntries();
  auto swatch = [&](const QString& text, const std::function<void(QRect)>& draw) {
    const QRect box(x, y + 2, 22, 12);
    draw(box);
    painter.setPen(Qt::black);
    const int w = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(QRect(x + 26, y, w + 2, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += 26 + w + 16;
  };
  swatch(entries.front(), [&](QRect box) {
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    painter.drawLine(box.left(), box.center().y(), box.right(), box.center().y());
  });
  for (std::size_t k = 0; k < data_.overlays.size(); ++k) {
    swatch(data_.overlays[k].label, [&](QRect box) {
      for (int py = 0; py < box.height(); ++py) {
        for (int px = 0; px < box.width(); ++px) {
          painter.setPen(Hatched(int(k), px, py) ? data_.overlays[k].colour : QColor(0xF0, 0xF0, 0xF0));
          painter.drawPoint(box.left() + px, box.top() + py);
        }
      }
      painter.setPen(data_.overlays[k].colour);
      painter.drawRect(box.adjusted(0, 0, -1, -1));
    });
  }
  if (entries.contains(QStringLiteral("no result (failed points)"))) {
    swatch(QStringLiteral("no result (failed points)"), [&](QRect box) {
      for (int py = 0; py < box.height(); ++py) {
        for (int px = 0; px < box.width(); ++px) {
          painter.setPen((px + py) % 6 == 0 || ((px - py) % 6 + 6) % 6 == 0 ? kFailedHatch : kFailedColour);
          painter.drawPoint(box.left() + px, box.top() + py);
        }
      }
    });
  }
  if (pointsShown_) {
    swatch(QStringLiteral("sample points"), [&](QRect box) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      painter.drawEllipse(QPointF(box.center()), 1.8, 1.8);
      painter.setBrush(Qt::NoBrush);
      painter.setRenderHint(QPainter::Antialiasing, false);
    });
  }
}

void SweepMap::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<std::size_t> point = PointAt(event->position().toPoint());
  if (point != hovered_) {
    hovered_ = point;
    update();
  }
  if (point) emit readout(ReadoutOf(*point));
}

void SweepMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<std::size_t> point = PointAt(event->position().toPoint())) emit pointClicked(*point);
}

void SweepMap::leaveEvent(QEvent*) {
  hovered_.reset();
  update();
}

}  // namespace veltrano::gui
