#include "gui/profiles_window.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QSlider>
#include <QStatusBar>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/modal_runner.h"
#include "gui/plot_ticks.h"
#include "gui/save_files.h"

namespace veltrano::gui {

namespace {

const QColor kClassicColour(0xD9, 0x5F, 0x02);
const QColor kPreciseColour(0x1B, 0x6A, 0xC9);
const QColor kBoreColour(0x70, 0x70, 0x70);

QString Number(double value) { return QString::number(value, 'g', 5); }

QString MethodLabel(Method method) {
  return method == Method::Classic ? QStringLiteral("classic") : QStringLiteral("precise");
}

}  // namespace

// A chart view that reports the values under the mouse on each of its
// vertical axes, and zooms with a rubber band.
class ReadoutChartView : public QChartView {
  Q_OBJECT

 public:
  explicit ReadoutChartView(const char* name, QWidget* parent) : QChartView(new QChart, parent) {
    setObjectName(QString::fromLatin1(name));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setMouseTracking(true);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
  }
  // Clears the chart for new curves.
  void Clear() {
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
      chart()->removeAxis(axis);
      delete axis;
    }
    readings_.clear();
  }
  // One value of the read-out: the series whose axes map the mouse.
  void AddReading(QAbstractSeries* series, QString xName, QString yName) {
    readings_.append({series, std::move(xName), std::move(yName)});
  }

 signals:
  void readout(const QString& text);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!readings_.isEmpty() && chart()->plotArea().contains(event->position())) {
      QStringList parts;
      for (int k = 0; k < readings_.size(); ++k) {
        const QPointF value = chart()->mapToValue(event->position(), readings_[k].series);
        if (k == 0) parts << readings_[k].xName + QStringLiteral(" = ") + Number(value.x());
        parts << readings_[k].yName + QStringLiteral(" = ") + Number(value.y());
      }
      emit readout(parts.join(QStringLiteral(",  ")));
    }
    QChartView::mouseMoveEvent(event);
  }

 private:
  struct Reading {
    QAbstractSeries* series;
    QString xName, yName;  // with their units
  };
  QList<Reading> readings_;
};

// The die's longitudinal section above the axis: the wire, the die body and
// between them the axial velocity as colours, with a colour bar and the
// chosen station as a line. A click or drag picks the station.
class SectionPicture : public QWidget {
  Q_OBJECT

 public:
  explicit SectionPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sectionPicture"));
    setMouseTracking(true);
    setMinimumHeight(170);
  }
  void SetResult(std::shared_ptr<const CalculationResult> result) {
    result_ = std::move(result);
    image_ = QImage();
    if (result_) VelocityRange(*result_, uMin_, uMax_);
    update();
  }
  void SetStationZ(double z) {
    stationZ_ = z;
    update();
  }
  // The drawing area of the gap, inside the axes and the colour bar.
  QRect Frame() const { return QRect(56, 22, std::max(10, width() - 56 - 96), std::max(10, height() - 22 - 34)); }
  double RMax() const {
    if (!result_) return 1;
    double bore = result_->inputs.WireRadius;
    for (const Station& station : result_->stations) bore = std::max(bore, station.rd);
    return bore * 1.08;
  }
  double Length() const { return result_ && !result_->stations.empty() ? result_->stations.back().z : 1; }

 signals:
  void zPicked(double z);
  void readout(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRect frame = Frame();
    if (!result_ || result_->stations.size() < 2) {
      painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No result yet: run a calculation."));
      return;
    }
    const double rMax = RMax(), length = Length();
    auto xOf = [&](double z) { return frame.left() + frame.width() * z / length; };
    auto yOf = [&](double r) { return frame.bottom() + 1 - frame.height() * r / rMax; };
    // The die body, then the melt over it, then the wire.
    painter.fillRect(frame, QColor(0x9A, 0x9A, 0x9A));
    if (image_.size() != frame.size()) image_ = VelocityImage(*result_, frame.size(), rMax, uMin_, uMax_);
    painter.drawImage(frame.topLeft(), image_);
    const double R = result_->inputs.WireRadius;
    painter.fillRect(QRectF(QPointF(frame.left(), yOf(R)), QPointF(frame.right() + 1, frame.bottom() + 1)),
                     QColor(0xC8, 0x8A, 0x3C));
    QPolygonF bore;
    for (const Station& station : result_->stations) bore << QPointF(xOf(station.z), yOf(station.rd));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawPolyline(bore);
    painter.drawText(QRectF(frame.left() + 4, yOf(R), 200, frame.bottom() + 1 - yOf(R)), Qt::AlignVCenter,
                     QStringLiteral("wire"));
    painter.drawText(QRectF(frame.left() + 4, frame.top(), 200, 16), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("die"));
    // The station.
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    const double xs = xOf(std::clamp(stationZ_, 0.0, length));
    painter.drawLine(QPointF(xs, frame.top()), QPointF(xs, frame.bottom() + 1));
    // The axes.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(frame.left(), 2, frame.width(), 18), Qt::AlignCenter,
                     QStringLiteral("Axial velocity u(r, z), %1 method").arg(MethodLabel(result_->method)));
    for (double z : NiceTicks(0, length, 8)) {
      painter.drawText(QRectF(xOf(z) - 30, frame.bottom() + 3, 60, 14), Qt::AlignHCenter | Qt::AlignTop, Number(z));
    }
    for (double r : NiceTicks(0, rMax, 4)) {
      painter.drawText(QRectF(0, yOf(r) - 7, frame.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter, Number(r));
    }
    painter.drawText(QRect(frame.left(), frame.bottom() + 17, frame.width(), 16), Qt::AlignCenter,
                     QStringLiteral("z (cm)"));
    painter.save();
    painter.translate(10, frame.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-60, -8, 120, 16), Qt::AlignCenter, QStringLiteral("r (cm)"));
    painter.restore();
    // The colour bar.
    const QRect bar(frame.right() + 16, frame.top(), 14, frame.height());
    for (int y = 0; y < bar.height(); ++y) {
      painter.setPen(QColor(MapColour(1.0 - (y + 0.5) / bar.height())));
      painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    for (double u : NiceTicks(uMin_, uMax_, 5)) {
      const int y = int(std::lround(bar.bottom() + 1 - bar.height() * (u - uMin_) / (uMax_ - uMin_)));
      painter.drawLine(bar.right() + 1, y, bar.right() + 3, y);
      painter.drawText(QRect(bar.right() + 4, y - 7, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, Number(u));
    }
    painter.drawText(QRect(bar.left() - 6, 2, 80, 18), Qt::AlignLeft, QStringLiteral("u (cm/s)"));
  }
  void mousePressEvent(QMouseEvent* event) override { Pick(event); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->buttons() & Qt::LeftButton) Pick(event);
    const QRect frame = Frame();
    if (result_ && frame.contains(event->position().toPoint())) {
      const double z = Length() * (event->position().x() - frame.left()) / frame.width();
      const double r = RMax() * (frame.bottom() + 1 - event->position().y()) / frame.height();
      QString text = QStringLiteral("z = %1 cm,  r = %2 cm").arg(Number(z), Number(r));
      const QImage& image = image_;
      const QPoint pixel = event->position().toPoint() - frame.topLeft();
      if (image.valid(pixel) && qAlpha(image.pixel(pixel)) != 0) {
        const int k = NearestStation(*result_, z);
        const Station& station = result_->stations[std::size_t(k)];
        const double f = (r - result_->inputs.WireRadius) / (station.rd - result_->inputs.WireRadius);
        const int node = std::clamp(int(std::lround(f * (kStationPoints - 1))), 0, kStationPoints - 1);
        text += QStringLiteral(",  u = %1 cm/s (nearest node)").arg(Number(station.u[std::size_t(node)]));
      }
      emit readout(text);
    }
  }

 private:
  void Pick(QMouseEvent* event) {
    const QRect frame = Frame();
    if (!result_ || frame.width() <= 0) return;
    emit zPicked(std::clamp(Length() * (event->position().x() - frame.left()) / frame.width(), 0.0, Length()));
  }

  std::shared_ptr<const CalculationResult> result_;
  QImage image_;
  double uMin_ = 0, uMax_ = 1, stationZ_ = 0;
};

namespace {

QValueAxis* NewAxis(QChart* chart, const QString& title, Qt::Alignment side, const QColor& colour = Qt::black) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setLabelFormat(QStringLiteral("%.4g"));
  axis->setLinePenColor(colour);
  axis->setLabelsColor(colour);
  chart->addAxis(axis, side);
  return axis;
}

// Sets the axis to the span of the values, widened to round numbers.
void FitAxis(QValueAxis* axis, double low, double high, bool round = true) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0, high = 1;
  if (!(high > low)) {
    const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  axis->setRange(low, high);
  if (round) {
    axis->applyNiceNumbers();
    return;
  }
  // The span as it is, with ticks at round values inside it.
  const QVector<double> ticks = NiceTicks(low, high, 5);
  if (ticks.size() >= 2) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(ticks.front());
    axis->setTickInterval(ticks[1] - ticks[0]);
  }
}

struct Span {
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  void Add(const QVector<QPointF>& points, bool y) {
    for (const QPointF& p : points) {
      const double v = y ? p.y() : p.x();
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
};

// A result's curve: markers at the classic nodes, a line for the precise field.
QXYSeries* Curve(QChart* chart, const CalculationResult& result, const QVector<QPointF>& points, const QString& name,
                 int markerStep = 1) {
  QXYSeries* series;
  if (result.method == Method::Classic) {
    auto* markers = new QScatterSeries;
    markers->setMarkerSize(6);
    markers->setColor(kClassicColour);
    markers->setBorderColor(kClassicColour);
    QVector<QPointF> shown;
    for (int k = 0; k < points.size(); k += markerStep) shown << points[k];
    if (!points.isEmpty() && (points.size() - 1) % markerStep != 0) shown << points.back();
    markers->replace(shown);
    series = markers;
  } else {
    auto* line = new QLineSeries;
    line->setPen(QPen(kPreciseColour, 2));
    line->replace(points);
    series = line;
  }
  series->setName(name);
  chart->addSeries(series);
  return series;
}

QList<const CalculationResult*> Drawn(const ResultPair& results) {
  QList<const CalculationResult*> drawn;
  // The precise line first, so that the classic markers lie on top.
  for (const auto& result : {results.other, results.latest}) {
    if (result) drawn << result.get();
  }
  std::stable_sort(drawn.begin(), drawn.end(), [](const CalculationResult* a, const CalculationResult* b) {
    return a->method == Method::Precise && b->method == Method::Classic;
  });
  return drawn;
}

}  // namespace

ProfilesWindow::ProfilesWindow(ModalRunner& modal, QWidget* parent) : QMainWindow(parent, Qt::Window), modal_(modal) {
  setObjectName(QStringLiteral("ProfilesWindow"));
  setWindowTitle(QStringLiteral("Veltrano Profiles"));

  plotArea_ = new QWidget(this);
  plotArea_->setObjectName(QStringLiteral("plotArea"));
  plotArea_->setAutoFillBackground(true);
  auto* grid = new QGridLayout(plotArea_);
  alongView_ = new ReadoutChartView("alongDieChart", plotArea_);
  section_ = new SectionPicture(plotArea_);
  slider_ = new QSlider(Qt::Horizontal, plotArea_);
  slider_->setObjectName(QStringLiteral("stationSlider"));
  stationLabel_ = new QLabel(plotArea_);
  stationLabel_->setObjectName(QStringLiteral("stationLabel"));
  stationLabel_->setMinimumWidth(260);
  velocityView_ = new ReadoutChartView("velocityChart", plotArea_);
  shearView_ = new ReadoutChartView("shearRateChart", plotArea_);
  viscosityView_ = new ReadoutChartView("viscosityChart", plotArea_);
  grid->addWidget(alongView_, 0, 0, 1, 3);
  grid->addWidget(section_, 1, 0, 1, 3);
  auto* stationRow = new QHBoxLayout;
  stationRow->addWidget(new QLabel(QStringLiteral("Station:"), plotArea_));
  stationRow->addWidget(slider_, 1);
  stationRow->addWidget(stationLabel_);
  grid->addLayout(stationRow, 2, 0, 1, 3);
  grid->addWidget(velocityView_, 3, 0);
  grid->addWidget(shearView_, 3, 1);
  grid->addWidget(viscosityView_, 3, 2);
  grid->setRowStretch(0, 3);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(3, 3);
  setCentralWidget(plotArea_);

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  statusBar()->addWidget(readout_, 1);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* png = file->addAction(QStringLiteral("Save plots as &PNG..."), this, [this] { AskAndSave(false); });
  png->setObjectName(QStringLiteral("actionSavePng"));
  QAction* svg = file->addAction(QStringLiteral("Save plots as &SVG..."), this, [this] { AskAndSave(true); });
  svg->setObjectName(QStringLiteral("actionSaveSvg"));
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, &QWidget::close);
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  QAction* reset = view->addAction(QStringLiteral("&Reset zoom"), QKeySequence(Qt::CTRL | Qt::Key_0), this,
                                   &ProfilesWindow::ResetZoom);
  reset->setObjectName(QStringLiteral("actionResetZoom"));

  for (ReadoutChartView* view : {alongView_, velocityView_, shearView_, viscosityView_}) {
    connect(view, &ReadoutChartView::readout, this, &ProfilesWindow::ShowReadout);
  }
  connect(section_, &SectionPicture::readout, this, &ProfilesWindow::ShowReadout);
  connect(section_, &SectionPicture::zPicked, this, [this](double z) {
    if (results_.latest) SetStation(NearestStation(*results_.latest, z));
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int index) {
    DrawAcrossGap();
    emit stationChanged(index);
  });
  slider_->setEnabled(false);
  resize(1000, 800);
  DrawAlongDie();
  DrawAcrossGap();
}

void ProfilesWindow::SetResults(const ResultPair& results) {
  const double z = StationZ();
  const bool first = !results_.latest;
  results_ = results;
  section_->SetResult(results_.latest);
  DrawAlongDie();
  const int count = results_.latest ? int(results_.latest->stations.size()) : 0;
  const QSignalBlocker quiet(slider_);
  slider_->setEnabled(count > 0);
  slider_->setRange(0, std::max(0, count - 1));
  // The same place in the die, or the middle of the first taper at first.
  if (results_.latest && count > 0) {
    const double wanted = first ? results_.latest->inputs.DieLength1 / 2 : z;
    slider_->setValue(NearestStation(*results_.latest, wanted));
  }
  DrawAcrossGap();
}

int ProfilesWindow::Station() const { return slider_->value(); }

void ProfilesWindow::SetStation(int index) { slider_->setValue(index); }

double ProfilesWindow::StationZ() const {
  if (!results_.latest || results_.latest->stations.empty()) return 0;
  return results_.latest
      ->stations[std::size_t(std::clamp<int>(Station(), 0, int(results_.latest->stations.size()) - 1))]
      .z;
}

void ProfilesWindow::DrawAlongDie() {
  alongView_->Clear();
  QChart* chart = alongView_->chart();
  chart->setTitle(QStringLiteral("Along the die"));
  if (!results_.latest) return;
  QValueAxis* zAxis = NewAxis(chart, QStringLiteral("z (cm)"), Qt::AlignBottom);
  QValueAxis* pAxis = NewAxis(chart, QStringLiteral("P (kPa)"), Qt::AlignLeft, kPreciseColour.darker(130));
  QValueAxis* gAxis = NewAxis(chart, QStringLiteral("dP/dz (kPa/cm)"), Qt::AlignLeft, QColor(0x2E, 0x8B, 0x57));
  QValueAxis* rAxis = NewAxis(chart, QStringLiteral("Rd (cm)"), Qt::AlignRight, kBoreColour);
  Span z, p, g, rd;
  QXYSeries *pFirst = nullptr, *gFirst = nullptr, *rdSeries = nullptr;
  for (const CalculationResult* result : Drawn(results_)) {
    const AlongDie along = AlongDieOf(*result);
    const QString method = MethodLabel(result->method);
    // Markers every fifth station (0.025 cm): dense enough to follow the
    // curve, sparse enough to see the line under them.
    QXYSeries* pressure = Curve(chart, *result, along.pressure, QStringLiteral("P, ") + method, 5);
    QXYSeries* gradient = Curve(chart, *result, along.gradient, QStringLiteral("dP/dz, ") + method, 5);
    gradient->setColor(result->method == Method::Classic ? kClassicColour.lighter(130) : QColor(0x2E, 0x8B, 0x57));
    if (auto* markers = qobject_cast<QScatterSeries*>(gradient)) {
      markers->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
      markers->setBorderColor(markers->color());
    }
    for (auto [series, axis] : {std::pair{pressure, pAxis}, std::pair{gradient, gAxis}}) {
      series->attachAxis(zAxis);
      series->attachAxis(axis);
    }
    if (pFirst == nullptr) pFirst = pressure, gFirst = gradient;
    z.Add(along.pressure, false);
    p.Add(along.pressure, true);
    g.Add(along.gradient, true);
    if (rdSeries == nullptr) {
      auto* bore = new QLineSeries;
      bore->setName(QStringLiteral("Rd"));
      bore->setPen(QPen(kBoreColour, 1.5, Qt::DashLine));
      bore->replace(along.bore);
      chart->addSeries(bore);
      bore->attachAxis(zAxis);
      bore->attachAxis(rAxis);
      rd.Add(along.bore, true);
      rdSeries = bore;
    }
  }
  FitAxis(zAxis, z.low, z.high, false);
  FitAxis(pAxis, std::min(0.0, p.low), p.high);
  FitAxis(gAxis, g.low, std::max(0.0, g.high));
  FitAxis(rAxis, 0, rd.high * 1.05);
  alongView_->AddReading(pFirst, QStringLiteral("z (cm)"), QStringLiteral("P (kPa)"));
  alongView_->AddReading(gFirst, QStringLiteral("z"), QStringLiteral("dP/dz (kPa/cm)"));
  alongView_->AddReading(rdSeries, QStringLiteral("z"), QStringLiteral("Rd (cm)"));
}

void ProfilesWindow::DrawAcrossGap() {
  struct Plot {
    ReadoutChartView* view;
    QString title, yName;
    QVector<QPointF> AcrossGap::*curve;
  };
  const QList<Plot> plots = {
      {velocityView_, QStringLiteral("Velocity"), QStringLiteral("u (cm/s)"), &AcrossGap::velocity},
      {shearView_, QStringLiteral("Shear rate"), QString::fromUtf8("\xCE\xB3\xCC\x87 = du/dr (1/s)"),
       &AcrossGap::shearRate},
      {viscosityView_, QStringLiteral("Viscosity"), QString::fromUtf8("\xCE\xB7 (Pa.s)"), &AcrossGap::viscosity},
  };
  const double z = StationZ();
  if (results_.latest) {
    const veltrano::Station& station = results_.latest->stations[std::size_t(Station())];
    stationLabel_->setText(QStringLiteral("%1 of %2:  z = %3 cm,  Rd = %4 cm")
                               .arg(Station())
                               .arg(results_.latest->stations.size() - 1)
                               .arg(Number(station.z), Number(station.rd)));
  } else {
    stationLabel_->setText(QStringLiteral("no result"));
  }
  section_->SetStationZ(z);
  QList<std::pair<const CalculationResult*, AcrossGap>> curves;
  for (const CalculationResult* result : Drawn(results_)) curves.append({result, AcrossGapOf(*result, z)});
  for (const Plot& plot : plots) {
    plot.view->Clear();
    QChart* chart = plot.view->chart();
    chart->setTitle(plot.title + (results_.latest ? QStringLiteral(" at z = %1 cm").arg(Number(z)) : QString()));
    if (curves.isEmpty()) continue;
    QValueAxis* rAxis = NewAxis(chart, QStringLiteral("r (cm)"), Qt::AlignBottom);
    QValueAxis* yAxis = NewAxis(chart, plot.yName, Qt::AlignLeft);
    Span r, y;
    QXYSeries* first = nullptr;
    for (const auto& [result, across] : curves) {
      QXYSeries* series = Curve(chart, *result, across.*plot.curve, MethodLabel(result->method));
      series->attachAxis(rAxis);
      series->attachAxis(yAxis);
      r.Add(across.*plot.curve, false);
      y.Add(across.*plot.curve, true);
      if (first == nullptr) first = series;
    }
    if (plot.view == shearView_) {
      // The critical shear rate: below it in magnitude the viscosity is constant.
      const double critical = results_.latest->inputs.GammaCr;
      for (double sign : {1.0, -1.0}) {
        auto* line = new QLineSeries;
        line->setName(sign > 0 ? QString::fromUtf8("\xC2\xB1\xCE\xB3"
                                                   "cr")
                               : QString());
        line->setPen(QPen(Qt::red, 1, Qt::DashLine));
        line->append(r.low, sign * critical);
        line->append(r.high, sign * critical);
        chart->addSeries(line);
        line->attachAxis(rAxis);
        line->attachAxis(yAxis);
      }
      // Only the "+" line names the pair in the legend.
      const auto markers = chart->legend()->markers(chart->series().back());
      for (auto* marker : markers) marker->setVisible(false);
    }
    FitAxis(rAxis, r.low, r.high, false);
    FitAxis(yAxis, std::min(0.0, y.low), y.high);
    plot.view->AddReading(first, QStringLiteral("r (cm)"), plot.yName);
  }
}

void ProfilesWindow::ResetZoom() {
  for (ReadoutChartView* view : {alongView_, velocityView_, shearView_, viscosityView_}) view->chart()->zoomReset();
}

void ProfilesWindow::ShowReadout(const QString& text) { readout_->setText(text); }

bool ProfilesWindow::SavePlots(const QString& path) const { return SaveWidgetPicture(*plotArea_, path); }

void ProfilesWindow::AskAndSave(bool svg) {
  const std::optional<QString> path =
      svg ? AskSavePath(modal_, this, "SavePlotsDialog", QStringLiteral("Save Plots as SVG"),
                        QStringLiteral("SVG picture (*.svg)"), QStringLiteral("profiles.svg"))
          : AskSavePath(modal_, this, "SavePlotsDialog", QStringLiteral("Save Plots as PNG"),
                        QStringLiteral("PNG picture (*.png)"), QStringLiteral("profiles.png"));
  if (path && !SavePlots(*path)) {
    ShowErrorReport(modal_, this, windowTitle(), QStringLiteral("The plots could not be saved to \"%1\".").arg(*path));
  }
}

void ProfilesWindow::ShowComparison(const CalculationResult& first, const CalculationResult& second) {
  // Both runs through the pair the window draws; the overlay's own styles
  // and legend are the plots' part.
  SetResults({std::make_shared<const CalculationResult>(second), std::make_shared<const CalculationResult>(first)});
}

}  // namespace veltrano::gui

#include "profiles_window.moc"
