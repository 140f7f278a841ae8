#include "gui/profiles_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "gui/modal_runner.h"
#include "gui/plot_ticks.h"
#include "gui/plot_view.h"
#include "gui/sweep_map.h"
#include "gui/window_settings.h"

namespace veltrano::gui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kBoreColour(0x70, 0x70, 0x70);
const QColor kCriticalColour(0xD0, 0x10, 0x10);
const QColor kBackflowColour(0x30, 0x30, 0x30);
const QString kSettingsKey = QStringLiteral("profilesWindow");
const QString kCelsius = QStringLiteral("\u00B0C");

// How a run looks. The precise method (or the first run of an overlay)
// takes the first look, the classic method (or the second run) the other;
// a classic result is drawn as markers at its nodes, a precise one as lines.
struct RunLook {
  QColor colour;      // its pressure and its curves across the gap
  QColor second;      // its pressure gradient
  Qt::PenStyle dash;  // its lines
  QScatterSeries::MarkerShape shape, secondShape;
};
const RunLook kLooks[2] = {
    {QColor(0x1B, 0x6A, 0xC9), QColor(0x2E, 0x8B, 0x57), Qt::SolidLine, QScatterSeries::MarkerShapeCircle,
     QScatterSeries::MarkerShapeRectangle},
    {QColor(0xD9, 0x5F, 0x02), QColor(0x75, 0x70, 0xB3), Qt::DashLine, QScatterSeries::MarkerShapeTriangle,
     QScatterSeries::MarkerShapeRotatedRectangle},
};

QString MethodLabel(Method method) { return QString::fromLatin1(MethodName(method).data()); }

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// One result drawn, with its name in the legends and its look.
struct DrawnRun {
  // Shared, so that a run stays alive while the plots still draw it.
  std::shared_ptr<const CalculationResult> result;
  QString label;
  int look;
};

CurveStyle StyleOf(const DrawnRun& run, bool second = false) {
  const RunLook& look = kLooks[run.look];
  CurveStyle style;
  style.colour = second ? look.second : look.colour;
  style.markers = run.result->method == Method::Classic;
  style.dash = look.dash;
  style.shape = second ? look.secondShape : look.shape;
  style.markerSize = run.look == 0 ? 7 : 8;
  return style;
}

// Every step-th point and the last one: markers sparse enough to see the
// line of the other result under them.
QVector<QPointF> Thinned(const QVector<QPointF>& points, int step) {
  QVector<QPointF> shown;
  for (int k = 0; k < points.size(); k += step) shown << points[k];
  if (!points.isEmpty() && (points.size() - 1) % step != 0) shown << points.back();
  return shown;
}

bool SameBore(const CalculationResult& a, const CalculationResult& b) {
  const ParameterSet &x = a.inputs, &y = b.inputs;
  return x.WireRadius == y.WireRadius && x.DieRadius1 == y.DieRadius1 && x.DieRadius2 == y.DieRadius2 &&
         x.DieRadius3 == y.DieRadius3 && x.DieLength1 == y.DieLength1 && x.DieLength2 == y.DieLength2;
}

// "R = 0.05 cm, R1 = 0.3 cm, ...": the inputs of a run, for a title block.
// A melt other than the truncated power law is named with its temperature
// in place of the four melt constants, which it does not use; a thermal
// run adds its boundaries' temperatures.
QString InputsLine(const CalculationResult& result, QChar symbol) {
  const ParameterSet& inputs = result.inputs;
  const bool otherMelt = result.melt && result.melt->model != ViscosityModel::TruncatedPowerLaw;
  QStringList parts;
  for (int k = 0; k < kParameterCount; ++k) {
    if (otherMelt && k >= kEditableParameterCount) break;
    const ParameterInfo& info = kParameters[std::size_t(k)];
    const QString unit = QString::fromLatin1(info.unit.data(), qsizetype(info.unit.size()));
    QString part = QStringLiteral("%1 = %2").arg(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())),
                                                 DisplayNumber(inputs.*info.field, symbol, 6));
    // A pure number ("-") has no unit to show.
    if (unit != QLatin1String("-")) part += QLatin1Char(' ') + unit;
    parts << part;
  }
  const QString degrees = QLatin1Char(' ') + kCelsius;
  if (otherMelt) {
    QString melt = QStringLiteral("melt: ") + QString::fromStdString(result.melt->name);
    if (result.meltTemperature)
      melt += QStringLiteral(" at ") + DisplayNumber(*result.meltTemperature, symbol) + degrees;
    parts << melt;
  }
  if (result.thermal) {
    auto boundary = [&](const BoundaryTemperature& b) {
      return b.adiabatic ? QStringLiteral("adiabatic") : DisplayNumber(b.temperature, symbol) + degrees;
    };
    parts << QStringLiteral("die wall ") + boundary(result.thermal->die)
          << QStringLiteral("wire ") + boundary(result.thermal->wire);
  }
  return parts.join(QStringLiteral(", ")).toHtmlEscaped();
}

// "Q = 42.15 cm3/s, ... (classic method, 5 passes)": the results of a run.
QString RunLine(const CalculationResult& result, QChar symbol) {
  return Utf8("Q = %1 cm\xC2\xB3/s, \xCE\xB4 = %2 cm, T = %3 N (%4 method, %5 %6)")
      .arg(DisplayNumber(result.flowRate, symbol, 4), DisplayNumber(result.coatingThickness, symbol, 4),
           DisplayNumber(result.wireTension, symbol, 4), MethodLabel(result.method))
      .arg(result.passes)
      .arg(result.method == Method::Classic ? QStringLiteral("passes") : QStringLiteral("iterations"))
      .toHtmlEscaped();
}

// "mean exit temperature 204.3 degC, largest 215.2 degC at z = 2 cm": a
// thermal run's temperatures; empty for other methods.
QString TemperatureLine(const CalculationResult& result, QChar symbol) {
  if (!result.thermal || !result.converged) return {};
  const QString degrees = QLatin1Char(' ') + kCelsius;
  const ThermalResults& heat = *result.thermal;
  return QStringLiteral("mean exit temperature %1, largest %2 at z = %3 cm, r = %4 cm")
      .arg(DisplayNumber(heat.outletMeanTemperature, symbol, 4) + degrees,
           DisplayNumber(heat.maxTemperature, symbol, 4) + degrees, DisplayNumber(heat.maxTemperatureZ, symbol, 4),
           DisplayNumber(heat.maxTemperatureR, symbol, 4))
      .toHtmlEscaped();
}

}  // namespace

// The die's longitudinal section above the axis: the wire, the die body and
// between them the axial velocity as colours, with a colour bar and the
// chosen station as a line. A click or drag picks the station.
class SectionPicture : public QWidget {
  Q_OBJECT

 public:
  explicit SectionPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sectionPicture"));
    setMouseTracking(true);
    setMinimumHeight(80);
  }
  void SetResult(const CalculationResult* result, const QString& label) {
    result_ = result;
    label_ = label;
    image_ = QImage();
    if (result_) VelocityRange(*result_, uMin_, uMax_);
    update();
  }
  void SetSymbol(QChar symbol) {
    symbol_ = symbol;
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
  QString Title() const { return result_ ? QStringLiteral("Axial velocity u(r, z), %1").arg(label_) : QString(); }

 signals:
  void zPicked(double z);
  void readout(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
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
    // At the exit, where the die body is widest.
    painter.drawText(QRectF(frame.right() - 204, frame.top() + 2, 200, 16), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("die"));
    // The station.
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    const double xs = xOf(std::clamp(stationZ_, 0.0, length));
    painter.drawLine(QPointF(xs, frame.top()), QPointF(xs, frame.bottom() + 1));
    // The axes.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(frame.left(), 2, frame.width(), 18), Qt::AlignCenter, Title());
    const QVector<double> zTicks = NiceTicks(0, length, std::max(2, frame.width() / 70));
    const QStringList zLabels = TickLabels(zTicks, symbol_);
    for (int k = 0; k < zTicks.size(); ++k) {
      painter.drawLine(QPointF(xOf(zTicks[k]), frame.bottom() + 1), QPointF(xOf(zTicks[k]), frame.bottom() + 4));
      painter.drawText(QRectF(xOf(zTicks[k]) - 30, frame.bottom() + 3, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
                       zLabels[k]);
    }
    const QVector<double> rTicks = NiceTicks(0, rMax, std::max(2, frame.height() / 30));
    const QStringList rLabels = TickLabels(rTicks, symbol_);
    for (int k = 0; k < rTicks.size(); ++k) {
      painter.drawText(QRectF(0, yOf(rTicks[k]) - 7, frame.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                       rLabels[k]);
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
    painter.setPen(Qt::black);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    const QVector<double> uTicks = NiceTicks(uMin_, uMax_, std::max(2, frame.height() / 25));
    const QStringList uLabels = TickLabels(uTicks, symbol_);
    for (int k = 0; k < uTicks.size(); ++k) {
      const int y = int(std::lround(bar.bottom() + 1 - bar.height() * (uTicks[k] - uMin_) / (uMax_ - uMin_)));
      painter.drawLine(bar.right() + 1, y, bar.right() + 3, y);
      painter.drawText(QRect(bar.right() + 4, y - 7, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, uLabels[k]);
    }
    painter.drawText(QRect(bar.left() - 6, 2, 80, 18), Qt::AlignLeft, QStringLiteral("u (cm/s)"));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) Pick(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->buttons() & Qt::LeftButton) Pick(event);
    const QRect frame = Frame();
    if (result_ && frame.contains(event->position().toPoint())) {
      const double z = Length() * (event->position().x() - frame.left()) / frame.width();
      const double r = RMax() * (frame.bottom() + 1 - event->position().y()) / frame.height();
      QString text = QStringLiteral("z = %1 cm,  r = %2 cm").arg(DisplayNumber(z, symbol_), DisplayNumber(r, symbol_));
      const QPoint pixel = event->position().toPoint() - frame.topLeft();
      if (image_.valid(pixel) && qAlpha(image_.pixel(pixel)) != 0) {
        const int k = NearestStation(*result_, z);
        const Station& station = result_->stations[std::size_t(k)];
        const double f = (r - result_->inputs.WireRadius) / (station.rd - result_->inputs.WireRadius);
        const int node = std::clamp(int(std::lround(f * (kStationPoints - 1))), 0, kStationPoints - 1);
        text +=
            QStringLiteral(",  u = %1 cm/s (nearest node)").arg(DisplayNumber(station.u[std::size_t(node)], symbol_));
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

  const CalculationResult* result_ = nullptr;
  QString label_;
  QImage image_;
  QChar symbol_ = QLatin1Char('.');
  double uMin_ = 0, uMax_ = 1, stationZ_ = 0;
};

// The thermal method's temperature over the die section as the sweep
// window's colour map, with contours at round values: z along the die and
// the gap from the wire (0) to the bore (1), so that the thin gap of the
// land gets as much room as the wide one of the inlet; the section picture
// above shows the die's true shape. The values are the field's at the
// stations' 21 nodes; the read-out names the node nearest to the mouse
// with its r, and a click picks its station. The chosen station is a line.
class SectionTemperatureMap : public SweepMap {
  Q_OBJECT
  Q_PROPERTY(int stationX READ StationX)

 public:
  explicit SectionTemperatureMap(QWidget* parent) : SweepMap(parent) {
    setObjectName(QStringLiteral("temperatureMap"));
    setMinimumSize(200, 200);
    // Six thousand nodes would hide the colours.
    SetPointsShown(false);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyData = new QAction(QStringLiteral("Copy data as CSV"), this);
    copyData->setObjectName(QStringLiteral("copyTemperatureDataAction"));
    connect(copyData, &QAction::triggered, this, [this] {
      auto* data = new QMimeData;
      const QString csv = TemperatureCsv(nodes_);
      data->setText(csv);
      data->setData(QStringLiteral("text/csv"), csv.toUtf8());
      QApplication::clipboard()->setMimeData(data);
    });
    auto* copyImage = new QAction(QStringLiteral("Copy image"), this);
    copyImage->setObjectName(QStringLiteral("copyTemperatureImageAction"));
    connect(copyImage, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(grab().toImage()); });
    addActions({copyData, copyImage});
    connect(this, &SweepMap::pointClicked, this, [this](std::size_t point) {
      if (!nodes_.gap.empty()) emit zPicked(nodes_.z[point / nodes_.gap.size()]);
    });
  }

  // The run drawn (none: nothing), named in the title when `named`.
  void SetRun(const std::shared_ptr<const CalculationResult>& result, const QString& label, bool named, QChar symbol) {
    nodes_ = result ? TemperatureNodesOf(*result) : TemperatureNodes();
    MapData data;
    data.xSymbol = QStringLiteral("z");
    data.xUnit = QStringLiteral("cm");
    data.ySymbol = Utf8("(r \xE2\x88\x92 R)/(Rd \xE2\x88\x92 R)");
    data.xs = nodes_.z;
    data.ys = nodes_.gap;
    const QString name = named ? QStringLiteral("Temperature of %1:").arg(label) : QStringLiteral("Temperature");
    data.quantities.push_back({name, QStringLiteral("T"), kCelsius, nodes_.temperature});
    // Named in the read-out beside T.
    data.quantities.push_back({QStringLiteral("Radius"), QStringLiteral("r"), QStringLiteral("cm"), nodes_.r});
    if (result) AddRegions(*result, symbol, data);
    SetData(std::move(data));
    SetQuantity(0);
  }
  void SetStationZ(double z) {
    stationZ_ = z;
    update();
  }
  // The station line's place in the widget, or -1 without one.
  int StationX() const {
    if (nodes_.z.size() < 2 || nodes_.gap.empty()) return -1;
    const auto next = std::lower_bound(nodes_.z.begin(), nodes_.z.end(), stationZ_);
    std::size_t k = std::min<std::size_t>(std::size_t(next - nodes_.z.begin()), nodes_.z.size() - 1);
    if (k > 0 && stationZ_ - nodes_.z[k - 1] < nodes_.z[k] - stationZ_) --k;
    return PlaceOf(k * nodes_.gap.size()).x();
  }

 signals:
  void zPicked(double z);

 protected:
  void paintEvent(QPaintEvent* event) override {
    SweepMap::paintEvent(event);
    const int x = StationX();
    if (x < 0) return;
    const QRect frame = Frame();
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    painter.drawLine(x, frame.top(), x, frame.bottom());
  }

 private:
  // Hatched and labelled: where the melt passes its max temperature, and
  // where it flows backwards (there the march takes T from downstream).
  void AddRegions(const CalculationResult& result, QChar symbol, MapData& data) const {
    if (result.melt && result.melt->maxTemperature) {
      const double limit = *result.melt->maxTemperature;
      data.overlays.push_back(
          {QStringLiteral("above the melt's max temperature, %1 %2").arg(DisplayNumber(limit, symbol), kCelsius),
           nodes_.temperature, limit, 1e300, kCriticalColour});
    }
    const ThermalResults& heat = *result.thermal;
    if (!heat.backflow) return;
    // The region's ends are faces of the energy grid: a node on one is in it.
    const double slack = 1e-9;
    std::vector<double> inside;
    for (const double z : nodes_.z) {
      for (const double gap : nodes_.gap) {
        const bool in = z >= heat.backflowZStart - slack && z <= heat.backflowZEnd + slack &&
                        gap >= heat.backflowGapStart - slack && gap <= heat.backflowGapEnd + slack;
        inside.push_back(in ? 1 : 0);
      }
    }
    data.overlays.push_back(
        {QStringLiteral("melt flows backwards (T from downstream)"), inside, 0.5, 1e300, kBackflowColour});
  }

  TemperatureNodes nodes_;
  double stationZ_ = 0;
};

// The plots of the window, drawn in it with the station slider, and off
// screen with a title block instead for a picture.
class ProfilesPlots : public QWidget {
  Q_OBJECT

  static constexpr int kMapRow = 3;  // the temperature map's row of the grid

 public:
  enum class Use { Window, Picture };
  ProfilesPlots(Use use, QWidget* parent) : QWidget(parent), titled_(use == Use::Picture) {
    setObjectName(QStringLiteral("plotArea"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("titleBlock"));
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::RichText);
    title_->setVisible(use == Use::Picture);
    along_ = new PlotView("alongDieChart", this);
    section_ = new SectionPicture(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("stationSlider"));
    stationLabel_ = new QLabel(this);
    stationLabel_->setObjectName(QStringLiteral("stationLabel"));
    stationLabel_->setMinimumWidth(220);
    velocity_ = new PlotView("velocityChart", this);
    shear_ = new PlotView("shearRateChart", this);
    viscosity_ = new PlotView("viscosityChart", this);
    temperature_ = new PlotView("temperatureChart", this);
    temperatureMap_ = new SectionTemperatureMap(this);
    // Shown for a thermal result only.
    temperature_->setVisible(false);
    temperatureMap_->setVisible(false);
    for (PlotView* view : Views()) view->setMinimumSize(200, 170);
    // Room for the pressure axes' titles and a die section one can point
    // at; below these the area scrolls rather than squeeze them.
    along_->setMinimumHeight(200);
    section_->setMinimumHeight(110);
    grid->addWidget(title_, 0, 0, 1, 4);
    grid->addWidget(along_, 1, 0, 1, 4);
    grid->addWidget(section_, 2, 0, 1, 4);
    grid->addWidget(temperatureMap_, kMapRow, 0, 1, 4);
    auto* stationRow = new QWidget(this);
    auto* row = new QHBoxLayout(stationRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Station:"), stationRow));
    row->addWidget(slider_, 1);
    row->addWidget(stationLabel_);
    stationRow->setVisible(use == Use::Window);
    grid->addWidget(stationRow, 4, 0, 1, 4);
    grid->addWidget(velocity_, 5, 0);
    grid->addWidget(shear_, 5, 1);
    grid->addWidget(viscosity_, 5, 2);
    grid->addWidget(temperature_, 5, 3);
    grid->setRowStretch(1, 3);
    grid->setRowStretch(2, 2);
    grid->setRowStretch(kMapRow, 0);
    grid->setRowStretch(5, 3);

    for (PlotView* view : Views()) connect(view, &PlotView::readout, this, &ProfilesPlots::readout);
    connect(section_, &SectionPicture::readout, this, &ProfilesPlots::readout);
    connect(temperatureMap_, &SweepMap::readout, this, &ProfilesPlots::readout);
    auto pick = [this](double z) {
      if (!runs_.isEmpty()) slider_->setValue(NearestStation(*First().result, z));
    };
    connect(section_, &SectionPicture::zPicked, this, pick);
    connect(temperatureMap_, &SectionTemperatureMap::zPicked, this, pick);
    connect(slider_, &QSlider::valueChanged, this, [this](int index) {
      DrawAcrossGap();
      emit stationChanged(index);
    });
    // The shear rate's magnitude on a log axis: the plot is drawn afresh.
    connect(shear_, &PlotView::scaleChanged, this, &ProfilesPlots::DrawAcrossGap);
    slider_->setEnabled(false);
  }

  QList<PlotView*> Views() const { return {along_, velocity_, shear_, viscosity_, temperature_}; }

  // The runs to draw, the first one the slider's; the slider keeps its
  // place in the die.
  void SetRuns(QList<DrawnRun> runs, QChar symbol, bool stale) {
    const double z = StationZ();
    const bool first = runs_.isEmpty();
    runs_ = std::move(runs);
    symbol_ = symbol;
    stale_ = stale;
    for (PlotView* view : Views()) view->SetDecimalSymbol(symbol);
    section_->SetSymbol(symbol);
    section_->SetResult(runs_.isEmpty() ? nullptr : First().result.get(), runs_.isEmpty() ? QString() : First().label);
    temperatureMap_->SetDecimalSymbol(symbol);
    // The map of the first thermal run; T(r) of every thermal run.
    const auto thermal =
        std::find_if(runs_.begin(), runs_.end(), [](const DrawnRun& run) { return HasTemperatureField(*run.result); });
    if (thermal == runs_.end()) {
      temperatureMap_->SetRun(nullptr, QString(), false, symbol);
    } else {
      temperatureMap_->SetRun(thermal->result, thermal->label, runs_.size() > 1, symbol);
    }
    temperatureMap_->setVisible(thermal != runs_.end());
    temperature_->setVisible(thermal != runs_.end());
    // A hidden map's row would keep its share of the height as a blank band.
    static_cast<QGridLayout*>(layout())->setRowStretch(kMapRow, thermal != runs_.end() ? 3 : 0);
    const int count = runs_.isEmpty() ? 0 : int(First().result->stations.size());
    {
      const QSignalBlocker quiet(slider_);
      slider_->setEnabled(count > 0);
      slider_->setRange(0, std::max(0, count - 1));
      // The same place in the die, or the middle of the first taper at first.
      if (count > 0) {
        const double wanted = first ? First().result->inputs.DieLength1 / 2 : z;
        slider_->setValue(NearestStation(*First().result, wanted));
      }
    }
    DrawAlongDie();
    DrawAcrossGap();
  }
  void SetStale(bool stale) {
    stale_ = stale;
    along_->chart()->setTitle(AlongTitle());
  }
  // The same plots as `other`: its runs, station, scales, hidden curves and zoom.
  void Copy(const ProfilesPlots& other) {
    for (int k = 0; k < Views().size(); ++k) Views()[k]->TakeSettingsOf(*other.Views()[k]);
    SetRuns(other.runs_, other.symbol_, other.stale_);
    slider_->setValue(other.slider_->value());
    for (int k = 0; k < Views().size(); ++k) Views()[k]->TakeRangesOf(*other.Views()[k]);
  }
  void SetTitleBlock(const QString& html) { title_->setText(html); }

  int Station() const { return slider_->value(); }
  void SetStation(int index) { slider_->setValue(index); }
  double StationZ() const {
    if (runs_.isEmpty() || First().result->stations.empty()) return 0;
    const auto& stations = First().result->stations;
    return stations[std::size_t(std::clamp<int>(Station(), 0, int(stations.size()) - 1))].z;
  }
  const QList<DrawnRun>& Runs() const { return runs_; }

 signals:
  void stationChanged(int index);
  void readout(const QString& text);

 private:
  const DrawnRun& First() const { return runs_.front(); }
  // The runs in drawing order: lines first, so that markers lie on top.
  QList<DrawnRun> InDrawingOrder() const {
    QList<DrawnRun> runs = runs_;
    std::stable_sort(runs.begin(), runs.end(), [](const DrawnRun& a, const DrawnRun& b) {
      return a.result->method != Method::Classic && b.result->method == Method::Classic;
    });
    return runs;
  }
  // The charts' titles, in a picture only: in the window the axes, the
  // station row and the banner say it, and the plots keep the room.
  QString AlongTitle() const {
    if (!titled_) return {};
    return stale_ ? QStringLiteral("Along the die (stale: the inputs have changed since this run)")
                  : QStringLiteral("Along the die");
  }

  void DrawAlongDie() {
    along_->Clear();
    QChart* chart = along_->chart();
    chart->setTitle(AlongTitle());
    if (runs_.isEmpty()) return;
    const RunLook& look = kLooks[First().look];
    const int z = along_->AddAxis(QStringLiteral("z"), QStringLiteral("cm"), Qt::AlignBottom);
    const int p = along_->AddAxis(QStringLiteral("P"), QStringLiteral("kPa"), Qt::AlignLeft, look.colour.darker(130));
    const int g =
        along_->AddAxis(QStringLiteral("dP/dz"), QStringLiteral("kPa/cm"), Qt::AlignLeft, look.second.darker(120));
    const int rd = along_->AddAxis(QStringLiteral("Rd"), QStringLiteral("cm"), Qt::AlignRight, kBoreColour);
    QList<const CalculationResult*> bores;
    for (const DrawnRun& run : InDrawingOrder()) {
      const AlongDie along = AlongDieOf(*run.result);
      // Markers every fifth station (0.025 cm): dense enough to follow the
      // curve, sparse enough to see the line under them.
      const int step = run.result->method == Method::Classic ? 5 : 1;
      along_->AddCurve(QStringLiteral("P, ") + run.label, Thinned(along.pressure, step), StyleOf(run), p);
      along_->AddCurve(QStringLiteral("dP/dz, ") + run.label, Thinned(along.gradient, step), StyleOf(run, true), g);
      const bool newBore = std::none_of(bores.begin(), bores.end(),
                                        [&](const CalculationResult* other) { return SameBore(*other, *run.result); });
      if (newBore) bores << run.result.get();
    }
    for (const CalculationResult* bore : bores) {
      CurveStyle style;
      style.colour = kBoreColour;
      style.width = 1.5;
      style.dash = bores.size() > 1 && bore != bores.front() ? Qt::DotLine : Qt::DashLine;
      QString name = QStringLiteral("Rd");
      if (bores.size() > 1) {
        for (const DrawnRun& run : runs_) {
          if (run.result.get() == bore) name += QStringLiteral(", ") + run.label;
        }
      }
      along_->AddCurve(name, AlongDieOf(*bore).bore, style, rd);
    }
    const auto [zLow, zHigh] = along_->DataSpan(z);
    along_->SetRange(z, zLow, zHigh, false);
    const auto [pLow, pHigh] = along_->DataSpan(p);
    along_->SetRange(p, std::min(0.0, pLow), pHigh, true);
    const auto [gLow, gHigh] = along_->DataSpan(g);
    along_->SetRange(g, gLow, std::max(0.0, gHigh), true);
    along_->SetRange(rd, 0, along_->DataSpan(rd).second * 1.05, true);
  }

  void DrawAcrossGap() {
    const double z = StationZ();
    if (!runs_.isEmpty()) {
      const veltrano::Station& station = First().result->stations[std::size_t(Station())];
      stationLabel_->setText(QStringLiteral("%1 of %2:  z = %3 cm,  Rd = %4 cm")
                                 .arg(Station())
                                 .arg(First().result->stations.size() - 1)
                                 .arg(DisplayNumber(station.z, symbol_), DisplayNumber(station.rd, symbol_)));
    } else {
      stationLabel_->setText(QStringLiteral("no result"));
    }
    section_->SetStationZ(z);
    temperatureMap_->SetStationZ(z);
    QList<std::pair<DrawnRun, AcrossGap>> curves;
    for (const DrawnRun& run : InDrawingOrder()) curves.append({run, AcrossGapOf(*run.result, z)});
    const bool logShear = shear_->AxisCount() > 1 && shear_->Scale(1) == AxisScale::Logarithmic;
    struct Plot {
      PlotView* view;
      QString title, symbol, unit;
      QVector<QPointF> AcrossGap::*curve;
      bool logOffered;
    };
    const QList<Plot> plots = {
        {velocity_, QStringLiteral("Velocity"), QStringLiteral("u"), QStringLiteral("cm/s"), &AcrossGap::velocity,
         false},
        {shear_, QStringLiteral("Shear rate"), logShear ? Utf8("|\xCE\xB3\xCC\x87|") : Utf8("\xCE\xB3\xCC\x87 = du/dr"),
         QStringLiteral("1/s"), &AcrossGap::shearRate, true},
        {viscosity_, QStringLiteral("Viscosity"), Utf8("\xCE\xB7"), QStringLiteral("Pa.s"), &AcrossGap::viscosity,
         true},
        {temperature_, QStringLiteral("Temperature"), QStringLiteral("T"), kCelsius, &AcrossGap::temperature, false},
    };
    for (const Plot& plot : plots) {
      plot.view->Clear();
      QChart* chart = plot.view->chart();
      // A run without the quantity (T of an isothermal run) has no curve.
      const bool drawn = std::any_of(curves.begin(), curves.end(),
                                     [&](const auto& curve) { return !(curve.second.*plot.curve).isEmpty(); });
      chart->setTitle(!titled_ || !drawn ? QString()
                                         : plot.title + QStringLiteral(" at z = %1 cm").arg(DisplayNumber(z, symbol_)));
      if (!drawn) continue;
      const int r = plot.view->AddAxis(QStringLiteral("r"), QStringLiteral("cm"), Qt::AlignBottom);
      const int y = plot.view->AddAxis(plot.symbol, plot.unit, Qt::AlignLeft, Qt::black, plot.logOffered);
      const bool log = plot.view->Scale(y) == AxisScale::Logarithmic;
      for (const auto& [run, across] : curves) {
        QVector<QPointF> points = across.*plot.curve;
        if (points.isEmpty()) continue;
        if (plot.view == shear_ && log) {
          for (QPointF& point : points) point.setY(std::fabs(point.y()));
        }
        plot.view->AddCurve(run.label, points, StyleOf(run), y);
      }
      const auto [rLow, rHigh] = plot.view->DataSpan(r);
      if (plot.view == shear_) {
        // The critical shear rate: below it in magnitude the viscosity is constant.
        const double critical = First().result->inputs.GammaCr;
        CurveStyle style;
        style.colour = kCriticalColour;
        style.width = 1;
        style.dash = Qt::DashLine;
        QVector<QPointF> lines = {{rLow, critical}, {rHigh, critical}};
        if (!log) lines << QPointF(kNaN, kNaN) << QPointF(rLow, -critical) << QPointF(rHigh, -critical);
        plot.view->AddCurve(log ? Utf8("\xCE\xB3\xCC\x87"
                                       "cr")
                                : Utf8("\xC2\xB1\xCE\xB3\xCC\x87"
                                       "cr"),
                            lines, style, y);
      }
      plot.view->SetRange(r, rLow, rHigh, false);
      const auto [yLow, yHigh] = plot.view->DataSpan(y);
      if (plot.view == temperature_) {
        // Degrees Celsius have no zero to show; a uniform melt (the inlet's)
        // gets a degree either side.
        const double pad = yHigh - yLow < 1e-6 ? 1.0 : 0.0;
        plot.view->SetRange(y, yLow - pad, yHigh + pad, true);
        continue;
      }
      plot.view->SetRange(y, log || plot.view == shear_ ? yLow : std::min(0.0, yLow), yHigh, true);
    }
  }

  bool titled_;
  QList<DrawnRun> runs_;
  QChar symbol_ = QLatin1Char('.');
  bool stale_ = false;
  QLabel* title_;                          // titleBlock, in a picture only
  PlotView* along_;                        // alongDieChart
  SectionPicture* section_;                // sectionPicture
  QSlider* slider_;                        // stationSlider
  QLabel* stationLabel_;                   // stationLabel
  PlotView* velocity_;                     // velocityChart
  PlotView* shear_;                        // shearRateChart
  PlotView* viscosity_;                    // viscosityChart
  PlotView* temperature_;                  // temperatureChart, a thermal run's
  SectionTemperatureMap* temperatureMap_;  // temperatureMap, a thermal run's
};

ProfilesWindow::ProfilesWindow(ModalRunner& modal, QWidget* parent, DecimalSymbolSource decimalSymbol)
    : QMainWindow(parent, Qt::Window), modal_(modal), decimalSymbol_(std::move(decimalSymbol)) {
  setObjectName(QStringLiteral("ProfilesWindow"));
  setWindowTitle(QStringLiteral("Veltrano Profiles"));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  staleBanner_ = new QLabel(
      QStringLiteral("These results no longer match the inputs: the inputs have changed since this run."), central);
  staleBanner_->setObjectName(QStringLiteral("staleBanner"));
  staleBanner_->setStyleSheet(QStringLiteral("QLabel { background: #FFF3C4; color: #6B4E00; padding: 3px; }"));
  staleBanner_->setVisible(false);
  layout->addWidget(staleBanner_);
  // On a small screen (1366 x 768 at 150 %) the plots keep a readable size
  // and scroll, rather than squeezing their labels away.
  auto* scroll = new QScrollArea(central);
  scroll->setObjectName(QStringLiteral("plotScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  plots_ = new ProfilesPlots(ProfilesPlots::Use::Window, scroll);
  scroll->setWidget(plots_);
  layout->addWidget(scroll, 1);
  setCentralWidget(central);

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  readout_->setMinimumWidth(50);
  statusBar()->addWidget(readout_, 1);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* png = file->addAction(QStringLiteral("Save plots as &PNG..."), this, [this] { AskAndSave(false); });
  png->setObjectName(QStringLiteral("actionSavePng"));
  QAction* svg = file->addAction(QStringLiteral("Save plots as &SVG..."), this, [this] { AskAndSave(true); });
  svg->setObjectName(QStringLiteral("actionSaveSvg"));
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  QAction* copy = edit->addAction(QStringLiteral("&Copy plots as image"), QKeySequence::Copy, this,
                                  [this] { QApplication::clipboard()->setImage(plots_->grab().toImage()); });
  copy->setObjectName(QStringLiteral("actionCopyImage"));
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  QAction* reset = view->addAction(QStringLiteral("&Reset zoom"), QKeySequence(Qt::CTRL | Qt::Key_0), this, [this] {
    for (PlotView* plot : plots_->Views()) plot->chart()->zoomReset();
  });
  reset->setObjectName(QStringLiteral("actionResetZoom"));

  connect(plots_, &ProfilesPlots::readout, readout_, &QLabel::setText);
  connect(plots_, &ProfilesPlots::stationChanged, this, &ProfilesWindow::stationChanged);
  RestoreWindowSize(*this, kSettingsKey, QSize(1000, 800));
  Redraw();
}

QChar ProfilesWindow::Symbol() const { return decimalSymbol_ ? decimalSymbol_() : QLocale().decimalPoint().front(); }

void ProfilesWindow::Redraw() {
  QList<DrawnRun> runs;
  if (results_.latest) {
    if (IsComparison()) {
      auto label = [](const QString& name, const CalculationResult& result) {
        return QStringLiteral("%1 (%2)").arg(name, MethodLabel(result.method));
      };
      runs << DrawnRun{results_.latest, label(nameA_, *results_.latest), 0}
           << DrawnRun{results_.other, label(nameB_, *results_.other), 1};
    } else {
      // A method of lines (precise, thermal) takes the first look, unless
      // another has taken it already.
      bool firstLookTaken = false;
      for (const auto& result : {results_.latest, results_.other}) {
        if (result) {
          const bool lines = result->method != Method::Classic && !firstLookTaken;
          firstLookTaken = firstLookTaken || lines;
          runs << DrawnRun{result, MethodLabel(result->method), lines ? 0 : 1};
        }
      }
    }
  }
  // A result without stations (one that did not converge) has nothing to draw.
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const DrawnRun& run) { return run.result->stations.empty(); }),
             runs.end());
  plots_->SetRuns(runs, Symbol(), stale_);
}

void ProfilesWindow::SetResults(const ResultPair& results) {
  results_ = results;
  nameA_.clear();
  nameB_.clear();
  stale_ = false;
  staleBanner_->setVisible(false);
  Redraw();
}

void ProfilesWindow::ShowComparison(const CalculationResult& a, const CalculationResult& b, const QString& nameA,
                                    const QString& nameB) {
  results_ = {std::make_shared<const CalculationResult>(a), std::make_shared<const CalculationResult>(b)};
  nameA_ = nameA.isEmpty() ? QStringLiteral("A") : nameA;
  nameB_ = nameB.isEmpty() || nameB == nameA_ ? nameA_ + QStringLiteral("'") : nameB;
  Redraw();
}

bool ProfilesWindow::IsComparison() const { return !nameA_.isEmpty(); }

void ProfilesWindow::SetStale(bool stale) {
  stale_ = stale;
  staleBanner_->setVisible(stale);
  plots_->SetStale(stale);
}

void ProfilesWindow::SetCaseName(const QString& name) { caseName_ = name; }

int ProfilesWindow::Station() const { return plots_->Station(); }

void ProfilesWindow::SetStation(int index) { plots_->SetStation(index); }

double ProfilesWindow::StationZ() const { return plots_->StationZ(); }

QWidget* ProfilesWindow::PlotArea() const { return plots_; }

PlotView* ProfilesWindow::Plot(const QString& name) const { return plots_->findChild<PlotView*>(name); }

SweepMap* ProfilesWindow::TemperatureMap() const {
  return plots_->findChild<SweepMap*>(QStringLiteral("temperatureMap"));
}

bool ProfilesWindow::SavePlots(const QString& path) const { return SavePlots(path, PictureSize{plots_->size(), 96}); }

bool ProfilesWindow::SavePlots(const QString& path, const PictureSize& size) const {
  const QChar symbol = Symbol();
  // The title block: the case, each run with its method and results, the
  // inputs, the date, and whether the results are stale.
  QString html = QStringLiteral("<b>Veltrano profiles</b>");
  if (!caseName_.isEmpty()) html += QStringLiteral(" &mdash; ") + caseName_.toHtmlEscaped();
  html += QStringLiteral(" &mdash; ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  if (stale_) html += QStringLiteral(" &mdash; <b>stale: the inputs have changed since this run</b>");
  for (const DrawnRun& run : plots_->Runs()) {
    const QString temperatures = TemperatureLine(*run.result, symbol);
    html += QStringLiteral("<br><b>%1</b>: %2%3<br><small>%4</small>")
                .arg(run.label.toHtmlEscaped(), RunLine(*run.result, symbol),
                     temperatures.isEmpty() ? QString() : QStringLiteral("; ") + temperatures,
                     InputsLine(*run.result, symbol));
  }
  return WritePicture(path, size, windowTitle(), [&](QPainter& painter, QSize layout) {
    ProfilesPlots picture(ProfilesPlots::Use::Picture, nullptr);
    picture.SetTitleBlock(html);
    picture.resize(layout);
    picture.Copy(*plots_);
    RenderOffScreen(picture, painter, QPoint(0, 0), layout);
  });
}

void ProfilesWindow::AskAndSave(bool svg) {
  const PictureSize initial = LastPictureSize(kSettingsKey, PictureSize{plots_->size(), 96});
  const std::optional<PictureSize> size = AskPictureSize(modal_, this, initial);
  if (!size) return;
  RememberPictureSize(kSettingsKey, *size);
  const std::optional<QString> path =
      svg ? AskSavePath(modal_, this, "SavePlotsDialog", QStringLiteral("Save Plots as SVG"),
                        QStringLiteral("SVG picture (*.svg)"), QStringLiteral("profiles.svg"))
          : AskSavePath(modal_, this, "SavePlotsDialog", QStringLiteral("Save Plots as PNG"),
                        QStringLiteral("PNG picture (*.png)"), QStringLiteral("profiles.png"));
  if (path && !SavePlots(*path, *size)) {
    ShowErrorReport(modal_, this, windowTitle(), QStringLiteral("The plots could not be saved to \"%1\".").arg(*path));
  }
}

ProfilesWindow::~ProfilesWindow() {
  if (isVisible()) SaveWindowSize(*this, kSettingsKey);
}

void ProfilesWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Once the window system has placed it.
  QTimer::singleShot(0, this, [this] { KeepOnScreen(*this); });
}

void ProfilesWindow::hideEvent(QHideEvent* event) {
  SaveWindowSize(*this, kSettingsKey);
  QMainWindow::hideEvent(event);
}

void ProfilesWindow::changeEvent(QEvent* event) {
  // Another decimal symbol: drawn again once the main window has taken it.
  if (event->type() == QEvent::LocaleChange) QTimer::singleShot(0, this, &ProfilesWindow::Redraw);
  QMainWindow::changeEvent(event);
}

}  // namespace veltrano::gui

#include "profiles_window.moc"
