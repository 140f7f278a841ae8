#include "gui/sweep_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/input_names.h"
#include "gui/modal_runner.h"
#include "gui/plot_ticks.h"
#include "gui/plot_view.h"
#include "gui/result_rows.h"
#include "gui/window_settings.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/output_file.h"
#include "study/study_inputs.h"

namespace veltrano::gui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kSettingsKey = QStringLiteral("sweepWindow");
const QColor kBandColour(0xE0, 0x1E, 0x8C);

// The results a sweep gives for each point, as the plots show them: the
// study layer's quantities with their symbols and colours.
struct SweepQuantity {
  const char* name;
  const char* symbol;  // UTF-8
  const char* unit;    // UTF-8
  ResultQuantity quantity;
  QColor colour;
};
// The line chart of one input draws the first three; the map of two offers all.
const SweepQuantity kQuantities[5] = {
    {"Coating Thickness", "\xCE\xB4", "cm", ResultQuantity::CoatingThickness, QColor(0x1B, 0x6A, 0xC9)},
    {"Flow Rate", "Q", "cm\xC2\xB3/s", ResultQuantity::FlowRate, QColor(0xD9, 0x5F, 0x02)},
    {"Wire Tension", "T", "N", ResultQuantity::WireTension, QColor(0x2E, 0x8B, 0x57)},
    {"Peak Pressure", "p max", "Pa", ResultQuantity::PeakPressure, QColor(0x80, 0x30, 0xA0)},
    {"Exit Wall Shear Stress", "\xCF\x84w exit", "Pa", ResultQuantity::ExitWallShearStress, QColor(0xB0, 0x10, 0x10)},
};
constexpr std::size_t kLineQuantities = 3;
const QColor kMeltFractureColour(0xD0, 0x10, 0x10);
const QColor kDegradationColour(0x70, 0x40, 0x10);

double ValueOf(const SweepPoint& point, const SweepQuantity& quantity) {
  return point.status == PointStatus::Converged ? point.Value(quantity.quantity) : kNaN;
}

// The largest temperature in the melt: a thermal sweep's own column, mapped
// after the quantities above.
constexpr std::string_view kMaxTemperatureColumn = "max_temperature";
const char* const kMaxTemperatureSymbol = "T max";
const char* const kMaxTemperatureUnit =
    "\xC2\xB0"
    "C";

double MaxTemperatureOf(const SweepPoint& point) {
  const std::span<const std::string_view> columns = ThermalColumns();
  const auto column = std::size_t(std::find(columns.begin(), columns.end(), kMaxTemperatureColumn) - columns.begin());
  return point.status == PointStatus::Converged && column < point.heat.size() ? point.heat[column] : kNaN;
}

// The smallest value past a limit: a region's lower bound when the
// limit itself is no warning (the results warn above it, not at it).
double Above(double limit) { return std::nextafter(limit, std::numeric_limits<double>::infinity()); }

// The die wall's and the wire's temperatures, by their index in the study
// layer's table.
bool IsWallTemperature(int input) {
  const std::string_view name = StudyInputs()[std::size_t(input)].name;
  return name == "die_temperature" || name == "wire_temperature";
}

QString Failure(const SweepPoint& point) {
  if (point.status == PointStatus::Converged) return {};
  const QString why = QString::fromStdString(point.error);
  return why.isEmpty() ? QString::fromLatin1(PointStatusName(point.status).data()) : why;
}

}  // namespace

SweepWindow::SweepWindow(ModalRunner& modal, Source source, QWidget* parent)
    : QMainWindow(parent, Qt::Window), modal_(modal), source_(std::move(source)) {
  setObjectName(QStringLiteral("SweepWindow"));
  setWindowTitle(QStringLiteral("Veltrano Sweep"));
  job_ = new BackgroundJob(this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(BuildRanges(central));
  layout->addLayout(BuildOptions(central));
  layout->addLayout(BuildCommands(central));
  BuildPlots(central);
  layout->addWidget(plots_, 1);
  setCentralWidget(central);
  BuildStatusBar();
  connect(runButton_, &QPushButton::clicked, this, &SweepWindow::Run);
  connect(cancelButton_, &QPushButton::clicked, this, &SweepWindow::Cancel);
  connect(csvButton_, &QPushButton::clicked, this, &SweepWindow::ExportCsv);
  connect(pngButton_, &QPushButton::clicked, this, [this] { SavePlot(false); });
  connect(svgButton_, &QPushButton::clicked, this, [this] { SavePlot(true); });
  connect(quantity_, &QComboBox::currentIndexChanged, map_, &SweepMap::SetQuantity);
  connect(pointsCheck_, &QCheckBox::toggled, this, [this](bool shown) {
    map_->SetPointsShown(shown);
    if (plan_.axes.size() == 1 && !points_.empty()) DrawLine(*chart_);
  });
  connect(map_, &SweepMap::pointClicked, this, [this](std::size_t index) {
    if (index < SweepPointCount(plan_)) emit pointChosen(SweepPointCase(plan_, index).params);
  });

  SetRunning(false);
  for (QPushButton* b : {csvButton_, pngButton_, svgButton_}) b->setEnabled(false);
  RestoreWindowSize(*this, kSettingsKey, QSize(860, 700));
}

// The inputs to vary: the first, and the second when checked.
QGroupBox* SweepWindow::BuildRanges(QWidget* central) {
  auto* ranges = new QGroupBox(QStringLiteral("Inputs to vary (the others as in the main window)"), central);
  auto* grid = new QGridLayout(ranges);
  grid->addWidget(new QLabel(QStringLiteral("from"), ranges), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("to"), ranges), 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("points"), ranges), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("steps"), ranges), 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("First"), ranges), 1, 0);
  first_ = AddAxisRow(grid, 1, "first", 7, QStringLiteral("50000"), QStringLiteral("200000"));
  twoInputs_ = new QCheckBox(QStringLiteral("Second"), ranges);
  twoInputs_->setObjectName(QStringLiteral("secondInputCheck"));
  grid->addWidget(twoInputs_, 2, 0);
  second_ = AddAxisRow(grid, 2, "second", 6, QStringLiteral("1000"), QStringLiteral("3000"));
  auto enableSecond = [this](bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{second_.input, second_.from, second_.to, second_.count, second_.log})
      w->setEnabled(on);
  };
  connect(twoInputs_, &QCheckBox::toggled, this, enableSecond);
  enableSecond(false);
  return ranges;
}

// The method, the thickness band and the map's quantity and markers.
QHBoxLayout* SweepWindow::BuildOptions(QWidget* central) {
  const char s = source_.decimalSeparator ? source_.decimalSeparator() : '.';
  auto local = [s](QString text) { return text.replace(QLatin1Char('.'), QLatin1Char(s)); };
  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("Method:"), central));
  method_ = new QComboBox(central);
  method_->setObjectName(QStringLiteral("methodCombo"));
  for (const MethodInfo& info : Methods()) method_->addItem(MethodTitle(info.method), int(info.method));
  options->addWidget(method_);
  options->addSpacing(16);
  options->addWidget(new QLabel(QString::fromUtf8("Target \xCE\xB4 (cm):"), central));
  targetEdit_ = new QLineEdit(local(QStringLiteral("0.045")), central);
  targetEdit_->setObjectName(QStringLiteral("targetEdit"));
  options->addWidget(targetEdit_);
  options->addWidget(new QLabel(QString::fromUtf8("\xC2\xB1"), central));
  toleranceEdit_ = new QLineEdit(local(QStringLiteral("0.002")), central);
  toleranceEdit_->setObjectName(QStringLiteral("toleranceEdit"));
  options->addWidget(toleranceEdit_);
  options->addSpacing(16);
  options->addWidget(new QLabel(QStringLiteral("Map:"), central));
  quantity_ = new QComboBox(central);
  quantity_->setObjectName(QStringLiteral("mapQuantityCombo"));
  for (const SweepQuantity& q : kQuantities) quantity_->addItem(QString::fromUtf8(q.symbol));
  quantity_->setToolTip(
      QStringLiteral("The result the map of two inputs shows (the largest temperature with the "
                     "thermal method)"));
  // The largest temperature is there only for the thermal method.
  connect(method_, &QComboBox::currentIndexChanged, this, [this] {
    const bool thermal = Method(method_->currentData().toInt()) == Method::Thermal;
    const int item = int(std::size(kQuantities));
    if (thermal && quantity_->count() == item) quantity_->addItem(QString::fromUtf8(kMaxTemperatureSymbol));
    if (!thermal && quantity_->count() > item) quantity_->removeItem(item);
  });
  options->addWidget(quantity_);
  pointsCheck_ = new QCheckBox(QStringLiteral("Points"), central);
  pointsCheck_->setObjectName(QStringLiteral("pointsCheck"));
  pointsCheck_->setToolTip(QStringLiteral("Mark the sample points"));
  pointsCheck_->setChecked(true);
  options->addWidget(pointsCheck_);
  options->addStretch(1);
  return options;
}

// Run, Cancel, the progress and the exports.
QHBoxLayout* SweepWindow::BuildCommands(QWidget* central) {
  auto* commands = new QHBoxLayout;
  auto button = [&](const QString& text, const char* name) {
    auto* b = new QPushButton(text, central);
    b->setObjectName(QString::fromLatin1(name));
    commands->addWidget(b);
    return b;
  };
  runButton_ = button(QStringLiteral("&Run"), "runButton");
  cancelButton_ = button(QStringLiteral("Cancel"), "cancelButton");
  progress_ = new QProgressBar(central);
  progress_->setObjectName(QStringLiteral("progressBar"));
  commands->addWidget(progress_, 1);
  csvButton_ = button(QStringLiteral("Export CSV..."), "exportCsvButton");
  pngButton_ = button(QStringLiteral("Save PNG..."), "savePngButton");
  svgButton_ = button(QStringLiteral("Save SVG..."), "saveSvgButton");
  return commands;
}

// The chart of one input and the map of two, one above the other.
void SweepWindow::BuildPlots(QWidget* central) {
  plots_ = new QStackedWidget(central);
  chart_ = new PlotView("sweepChart", plots_);
  chart_->setMinimumSize(340, 200);
  chart_->chart()->setTitle(QStringLiteral("Run a sweep to plot its results."));
  map_ = new SweepMap(plots_);
  // The map's data (the sweep's CSV) and picture, as the chart's menu offers them.
  map_->setContextMenuPolicy(Qt::ActionsContextMenu);
  QAction* copyData = new QAction(QStringLiteral("Copy data as CSV"), map_);
  copyData->setObjectName(QStringLiteral("copyMapDataAction"));
  connect(copyData, &QAction::triggered, this, [this] {
    auto* data = new QMimeData;
    const QByteArray csv = QByteArray::fromStdString(SweepCsv(plan_, points_));
    data->setText(QString::fromUtf8(csv));
    data->setData(QStringLiteral("text/csv"), csv);
    QApplication::clipboard()->setMimeData(data);
  });
  QAction* copyImage = new QAction(QStringLiteral("Copy image"), map_);
  copyImage->setObjectName(QStringLiteral("copyMapImageAction"));
  connect(copyImage, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setImage(map_->grab().toImage()); });
  map_->addActions({copyData, copyImage});
  plots_->addWidget(chart_);
  plots_->addWidget(map_);
}

// The read-out under the mouse and the sweep's status.
void SweepWindow::BuildStatusBar() {
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  readout_->setMinimumWidth(50);
  // A point's inputs and all its results may be wider than the room left:
  // cut at a line before the sweep's status, not run into it.
  readout_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(readout_, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  statusBar()->addPermanentWidget(line);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLabel"));
  statusBar()->addPermanentWidget(status_);
  connect(chart_, &PlotView::readout, readout_, &QLabel::setText);
  connect(map_, &SweepMap::readout, readout_, &QLabel::setText);
}

SweepWindow::~SweepWindow() {
  job_->Stop();
  if (isVisible()) SaveWindowSize(*this, kSettingsKey);
}

SweepWindow::AxisControls SweepWindow::AddAxisRow(QGridLayout* grid, int row, const char* prefix, int input,
                                                  const QString& from, const QString& to) {
  QWidget* parent = grid->parentWidget();
  AxisControls axis;
  axis.input = new QComboBox(parent);
  for (int k = 0; k < int(StudyInputs().size()); ++k) {
    if (StudyInputs()[std::size_t(k)].sweep) axis.input->addItem(StudyInputCaption(k), k);
  }
  axis.input->setCurrentIndex(input);
  // The longest captions (the thermal method's walls) must not widen the
  // window past a small screen: the list shows them whole.
  axis.input->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  axis.input->setMinimumContentsLength(28);
  axis.from = new QLineEdit(from, parent);
  axis.to = new QLineEdit(to, parent);
  axis.count = new QSpinBox(parent);
  axis.count->setRange(2, 200);
  axis.count->setValue(5);
  const QString name = QString::fromLatin1(prefix);
  axis.input->setObjectName(name + QStringLiteral("InputCombo"));
  axis.from->setObjectName(name + QStringLiteral("FromEdit"));
  axis.to->setObjectName(name + QStringLiteral("ToEdit"));
  axis.count->setObjectName(name + QStringLiteral("CountSpin"));
  // Logarithmic steps, as the command line's ":log", drawn on a log axis.
  axis.log = new QCheckBox(QStringLiteral("log"), parent);
  axis.log->setObjectName(name + QStringLiteral("LogCheck"));
  axis.log->setToolTip(QStringLiteral("Logarithmic steps, on a logarithmic axis"));
  grid->addWidget(axis.input, row, 1);
  grid->addWidget(axis.from, row, 2);
  grid->addWidget(axis.to, row, 3);
  grid->addWidget(axis.count, row, 4);
  grid->addWidget(axis.log, row, 5);
  return axis;
}

std::optional<double> SweepWindow::Number(QLineEdit* edit, const QString& what) {
  const char separator = source_.decimalSeparator ? source_.decimalSeparator() : '.';
  const QByteArray text = edit->text().toUtf8();
  const std::optional<long double> value =
      ParseNumber(std::string_view(text.constData(), std::size_t(text.size())), separator);
  if (!value || !(std::fabs(*value) <= DBL_MAX)) {
    ShowMessageBox(modal_, this, windowTitle(),
                   QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
                       .arg(what, edit->text(), QString(QLatin1Char(separator))));
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
  }
  return double(*value);
}

bool SweepWindow::Run() {
  if (IsRunning()) return false;
  const std::optional<CaseInputs> base = source_.inputs ? source_.inputs() : std::optional<CaseInputs>();
  if (!base) return false;
  SweepPlan spec;
  static_cast<CaseInputs&>(spec.base) = *base;
  spec.base.solve.method = Method(method_->currentData().toInt());
  // The die wall and wire belong to the thermal method: another keeps the
  // melt at one temperature, and may not vary them.
  if (spec.base.solve.method != Method::Thermal) {
    for (const AxisControls* axis : {&first_, &second_}) {
      if (axis == &second_ && !twoInputs_->isChecked()) break;
      if (!IsWallTemperature(axis->input->currentData().toInt())) continue;
      CaseInputs walls = spec.base;
      walls.dieTemperature = BoundaryTemperature{};
      ShowMessageBox(modal_, this, windowTitle(),
                     QString::fromStdString(MethodProblem(spec.base.solve.method, walls).value_or("")));
      axis->input->setFocus();
      return false;
    }
    spec.base.dieTemperature.reset();
    spec.base.wireTemperature.reset();
  }
  std::vector<bool> logAxes;
  for (const AxisControls* axis : {&first_, &second_}) {
    if (axis == &second_ && !twoInputs_->isChecked()) break;
    const QString name = axis == &first_ ? QStringLiteral("First input") : QStringLiteral("Second input");
    const std::optional<double> from = Number(axis->from, name + QStringLiteral(", from"));
    if (!from) return false;
    const std::optional<double> to = Number(axis->to, name + QStringLiteral(", to"));
    if (!to) return false;
    try {
      spec.axes.push_back({axis->input->currentData().toInt(),
                           SweepValues(*from, *to, axis->count->value(), axis->log->isChecked()), std::nullopt});
    } catch (const std::invalid_argument& e) {
      ShowMessageBox(modal_, this, windowTitle(), name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()) + '.');
      axis->from->setFocus();
      return false;
    }
    logAxes.push_back(axis->log->isChecked());
  }
  if (spec.axes.size() == 2 && spec.axes[0].input == spec.axes[1].input) {
    ShowMessageBox(modal_, this, windowTitle(), QStringLiteral("The two inputs must differ."));
    return false;
  }
  const std::optional<double> target = Number(targetEdit_, QString::fromUtf8("Target \xCE\xB4"));
  if (!target) return false;
  const std::optional<double> tolerance = Number(toleranceEdit_, QStringLiteral("Tolerance"));
  if (!tolerance) return false;
  target_ = *target;
  tolerance_ = std::fabs(*tolerance);

  plan_ = spec;
  logAxes_ = logAxes;
  limits_.clear();
  points_.clear();
  cancelled_ = false;
  const std::size_t total = SweepPointCount(plan_);
  progress_->setRange(0, int(total));
  progress_->setValue(0);
  status_->setText(QStringLiteral("Solving %1 points...").arg(total));
  job_->Start([this, spec = plan_, total](const BackgroundJob::Context& context) -> std::function<void()> {
    SweepPlan run = spec;
    run.base.solve.cancel = &context.cancel();
    std::vector<SweepPoint> points;
    QString error;
    try {
      points = RunSweep(run, 0, total, [this, &context](std::size_t done, std::size_t) {
        context.Post([this, done] {
          progress_->setValue(int(done));
          emit progressed(int(done));
        });
      });
    } catch (const std::exception& e) {
      error = QString::fromLocal8Bit(e.what());
    }
    return [this, points = std::move(points), error]() mutable {
      const bool cancelled = points.size() < SweepPointCount(plan_);
      Finished(std::move(points), cancelled, error);
    };
  });
  SetRunning(true);
  return true;
}

void SweepWindow::Cancel() { job_->Cancel(); }

bool SweepWindow::IsRunning() const { return job_->IsRunning(); }

void SweepWindow::WaitForSweep() {
  if (!IsRunning()) return;
  QEventLoop loop;
  connect(this, &SweepWindow::sweepFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

QWidget* SweepWindow::Plot() const { return plots_->currentWidget(); }

void SweepWindow::SetRunning(bool running) {
  runButton_->setEnabled(!running);
  cancelButton_->setEnabled(running);
  for (QWidget* w : std::initializer_list<QWidget*>{first_.input, first_.from, first_.to, first_.count, first_.log,
                                                    twoInputs_, method_, targetEdit_, toleranceEdit_}) {
    w->setEnabled(!running);
  }
  const bool second = !running && twoInputs_->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{second_.input, second_.from, second_.to, second_.count, second_.log})
    w->setEnabled(second);
}

void SweepWindow::Finished(std::vector<SweepPoint> points, bool cancelled, const QString& error) {
  points_ = std::move(points);
  cancelled_ = cancelled;
  exported_ = points_.empty();
  SetRunning(false);
  const std::size_t total = SweepPointCount(plan_);
  std::size_t converged = 0;
  for (const SweepPoint& point : points_) converged += point.status == PointStatus::Converged;
  if (!error.isEmpty()) {
    status_->setText(QStringLiteral("The sweep failed: ") + error);
  } else if (cancelled_) {
    status_->setText(QStringLiteral("Cancelled after %1 of %2 points.").arg(points_.size()).arg(total));
  } else {
    status_->setText(QStringLiteral("%1 points, %2 converged.").arg(total).arg(converged));
  }
  const bool complete = error.isEmpty() && !cancelled_ && points_.size() == total;
  if (complete) {
    if (plan_.axes.size() == 1) {
      plots_->setCurrentWidget(chart_);
      DrawLine(*chart_);
    } else {
      DrawMap();
    }
  }
  for (QPushButton* b : {csvButton_, pngButton_, svgButton_}) b->setEnabled(complete);
  emit sweepFinished();
}

QChar SweepWindow::Symbol() const {
  return source_.decimalSeparator ? QChar::fromLatin1(source_.decimalSeparator()) : QLocale().decimalPoint().front();
}

void SweepWindow::DrawLine(PlotView& chart) const {
  chart.Clear();
  chart.SetDecimalSymbol(Symbol());
  const int row = plan_.axes[0].input;
  chart.chart()->setTitle(QStringLiteral("Results against %1").arg(StudyInputSymbol(row)));
  chart.ChooseScale(0, logAxes_[0] ? AxisScale::Logarithmic : AxisScale::Linear);
  const int x = chart.AddAxis(StudyInputSymbol(row), StudyInputUnit(row), Qt::AlignBottom, Qt::black, true);
  const bool points = pointsCheck_->isChecked();
  int first = -1;
  for (const SweepQuantity& quantity : std::span(kQuantities).first(kLineQuantities)) {
    const QString symbol = QString::fromUtf8(quantity.symbol), unit = QString::fromUtf8(quantity.unit);
    const int y = chart.AddAxis(symbol, unit, first < 0 ? Qt::AlignLeft : Qt::AlignRight, quantity.colour, true);
    if (first < 0) first = y;
    // A failed point leaves a gap: the line does not pretend to know the
    // result between its neighbours.
    QVector<QPointF> values;
    for (const SweepPoint& point : points_) values << QPointF(point.varied[0], ValueOf(point, quantity));
    CurveStyle style;
    style.colour = quantity.colour;
    style.pointsShown = points;
    chart.AddCurve(QStringLiteral("%1 (%2)").arg(symbol, unit), values, style, y);
    const auto [low, high] = chart.DataSpan(y);
    chart.SetRange(y, low, high, true);
  }
  const auto [low, high] = chart.DataSpan(x);
  chart.SetRange(x, low, high, false);
  // The failed points as marks along the lower edge of the thickness axis.
  QVector<QPointF> failed;
  const auto [bottom, top] = chart.Range(first);
  for (const SweepPoint& point : points_) {
    if (point.status != PointStatus::Converged) failed << QPointF(point.varied[0], bottom + 0.02 * (top - bottom));
  }
  if (!failed.isEmpty()) {
    CurveStyle style;
    style.colour = QColor(0xB0, 0x10, 0x10);
    style.markers = true;
    style.shape = QScatterSeries::MarkerShapeTriangle;
    style.markerSize = 10;
    chart.AddCurve(QStringLiteral("no result"), failed, style, first);
  }
}

void SweepWindow::DrawMap() {
  plots_->setCurrentWidget(map_);
  MapData data;
  for (int k = 0; k < 2; ++k) {
    const int row = plan_.axes[std::size_t(k)].input;
    (k == 0 ? data.xSymbol : data.ySymbol) = StudyInputSymbol(row);
    (k == 0 ? data.xUnit : data.yUnit) = StudyInputUnit(row);
    (k == 0 ? data.xs : data.ys) = plan_.axes[std::size_t(k)].Values();
    (k == 0 ? data.xLog : data.yLog) = logAxes_[std::size_t(k)];
  }
  for (const SweepQuantity& quantity : kQuantities) {
    MapQuantity q{
        QString::fromLatin1(quantity.name), QString::fromUtf8(quantity.symbol), QString::fromUtf8(quantity.unit), {}};
    for (const SweepPoint& point : points_) q.values.push_back(ValueOf(point, quantity));
    data.quantities.push_back(std::move(q));
  }
  if (plan_.base.solve.method == Method::Thermal) {
    MapQuantity q{QStringLiteral("Largest Temperature"),
                  QString::fromUtf8(kMaxTemperatureSymbol),
                  QString::fromUtf8(kMaxTemperatureUnit),
                  {}};
    for (const SweepPoint& point : points_) q.values.push_back(MaxTemperatureOf(point));
    data.quantities.push_back(std::move(q));
  }
  for (const SweepPoint& point : points_) data.failures.push_back(Failure(point));
  // The processing window: the thickness within the tolerance of the target.
  const QChar symbol = Symbol();
  MapOverlay band{QString::fromUtf8("\xCE\xB4 = %1 \xC2\xB1 %2 cm")
                      .arg(DisplayNumber(target_, symbol, 6), DisplayNumber(tolerance_, symbol, 6)),
                  data.quantities[0].values, target_ - tolerance_, target_ + tolerance_, kBandColour};
  data.overlays.push_back(std::move(band));
  for (const MapOverlay& limit : MeltLimits()) data.overlays.push_back(limit);
  for (const MapOverlay& limit : limits_) data.overlays.push_back(limit);
  map_->SetDecimalSymbol(symbol);
  map_->SetPointsShown(pointsCheck_->isChecked());
  map_->SetData(std::move(data));
  map_->SetQuantity(quantity_->currentIndex());
}

std::vector<MapOverlay> SweepWindow::MeltLimits() const {
  // The sweep's melt: melt fracture where the die-wall shear stress at the
  // exit passes its critical shear stress, degradation where the melt
  // passes its max temperature somewhere (the thermal method's largest
  // temperature): the same judgements as a result's warnings.
  std::vector<MapOverlay> limits;
  const std::shared_ptr<const MeltDescription> melt = EffectiveMelt(plan_.base);
  if (melt && melt->criticalShearStress) {
    MapOverlay fracture{QString::fromUtf8("melt fracture: \xCF\x84w exit > %1 Pa")
                            .arg(DisplayNumber(*melt->criticalShearStress, Symbol(), 6)),
                        {},
                        Above(*melt->criticalShearStress),
                        1e300,
                        kMeltFractureColour};
    for (const SweepPoint& point : points_) {
      fracture.values.push_back(point.status == PointStatus::Converged ? point.exitWallShearStress : kNaN);
    }
    limits.push_back(std::move(fracture));
  }
  if (melt && melt->maxTemperature && plan_.base.solve.method == Method::Thermal) {
    MapOverlay degradation{QString::fromUtf8("degradation: T max > %1 \xC2\xB0"
                                             "C")
                               .arg(DisplayNumber(*melt->maxTemperature, Symbol(), 6)),
                           {},
                           Above(*melt->maxTemperature),
                           1e300,
                           kDegradationColour};
    for (const SweepPoint& point : points_) degradation.values.push_back(MaxTemperatureOf(point));
    limits.push_back(std::move(degradation));
  }
  return limits;
}

void SweepWindow::SetLimitOverlays(std::vector<MapOverlay> overlays) {
  limits_ = std::move(overlays);
  if (plan_.axes.size() == 2 && points_.size() == SweepPointCount(plan_)) DrawMap();
}

bool SweepWindow::ExportCsv() {
  const std::optional<QString> path =
      AskSavePath(modal_, this, "ExportSweepCsvDialog", QStringLiteral("Export Sweep as CSV"),
                  QStringLiteral("CSV file (*.csv)"), QStringLiteral("sweep.csv"));
  if (!path) return false;
  try {
    // The command line's sweep CSV.
    WriteOutputFile(QFile::encodeName(*path).toStdString(), SweepCsv(plan_, points_));
  } catch (const std::exception& e) {
    ShowErrorReport(modal_, this, windowTitle(), QString::fromLocal8Bit(e.what()));
    return false;
  }
  exported_ = true;
  return true;
}

bool SweepWindow::ConfirmDiscardPoints(const QString& action) {
  // A session keeps the sweep's set-up, not its points: only a CSV does.
  const QMessageBox::StandardButton answer =
      AskButtons(modal_, this, windowTitle(),
                 QStringLiteral("The sweep's %1 points are in no CSV file.\n\nExport them before %2?")
                     .arg(points_.size())
                     .arg(action),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Discard) return true;
  if (answer == QMessageBox::Save) return ExportCsv();
  return false;
}

void SweepWindow::SavePlot(bool svg) {
  const std::optional<PictureSize> size =
      AskPictureSize(modal_, this, LastPictureSize(kSettingsKey, PictureSize{Plot()->size() + QSize(0, 80), 96}));
  if (!size) return;
  RememberPictureSize(kSettingsKey, *size);
  const std::optional<QString> path =
      svg ? AskSavePath(modal_, this, "SaveSweepPlotDialog", QStringLiteral("Save Sweep Plot as SVG"),
                        QStringLiteral("SVG picture (*.svg)"), QStringLiteral("sweep.svg"))
          : AskSavePath(modal_, this, "SaveSweepPlotDialog", QStringLiteral("Save Sweep Plot as PNG"),
                        QStringLiteral("PNG picture (*.png)"), QStringLiteral("sweep.png"));
  if (path && !SavePlotPicture(*path, *size)) {
    ShowErrorReport(modal_, this, windowTitle(), QStringLiteral("The plot could not be saved to \"%1\".").arg(*path));
  }
}

QString SweepWindow::TitleBlock() const {
  const QChar symbol = Symbol();
  QStringList varied, fixed;
  for (std::size_t k = 0; k < plan_.axes.size(); ++k) {
    const SweepAxis& axis = plan_.axes[k];
    varied << QStringLiteral("%1 from %2 to %3 %4 (%5 points%6)")
                  .arg(StudyInputSymbol(axis.input), DisplayNumber(axis.At(0), symbol, 6),
                       DisplayNumber(axis.At(axis.Size() - 1), symbol, 6), StudyInputUnit(axis.input))
                  .arg(axis.Size())
                  .arg(logAxes_[k] ? QStringLiteral(", log steps") : QString());
  }
  for (int input = 0; input < int(StudyInputs().size()); ++input) {
    if (std::any_of(plan_.axes.begin(), plan_.axes.end(), [input](const SweepAxis& a) { return a.input == input; }))
      continue;
    // The walls count for the thermal method alone.
    if (IsWallTemperature(input) && plan_.base.solve.method != Method::Thermal) continue;
    // A pure number ("-") has no unit to show.
    const QString unit =
        StudyInputUnit(input) == QLatin1String("-") ? QString() : QLatin1Char(' ') + StudyInputUnit(input);
    fixed << QStringLiteral("%1 = %2%3")
                 .arg(StudyInputSymbol(input),
                      DisplayNumber(StudyInputs()[std::size_t(input)].get(plan_.base), symbol, 6), unit);
  }
  return QStringLiteral("<b>Veltrano sweep</b> &mdash; %1 method &mdash; %2<br>%3<br><small>%4</small>")
      .arg(QString::fromLatin1(MethodName(plan_.base.solve.method).data()),
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
           varied.join(QStringLiteral("; ")).toHtmlEscaped(), fixed.join(QStringLiteral(", ")).toHtmlEscaped());
}

bool SweepWindow::SavePlotPicture(const QString& path, const PictureSize& size) const {
  const QString html = TitleBlock();
  return WritePicture(path, size, windowTitle(), [&](QPainter& painter, QSize layout) {
    QLabel title(html);
    title.setTextFormat(Qt::RichText);
    title.setWordWrap(true);
    title.setContentsMargins(6, 4, 6, 4);
    const int titleHeight = std::min(layout.height() / 3, title.heightForWidth(layout.width()));
    RenderOffScreen(title, painter, QPoint(0, 0), QSize(layout.width(), titleHeight));
    const QSize rest(layout.width(), std::max(1, layout.height() - titleHeight));
    if (Plot() == map_) {
      SweepMap map(nullptr);
      map.Copy(*map_);
      RenderOffScreen(map, painter, QPoint(0, titleHeight), rest);
    } else {
      PlotView chart("sweepChart", nullptr);
      chart.TakeSettingsOf(*chart_);
      DrawLine(chart);
      chart.TakeRangesOf(*chart_);
      RenderOffScreen(chart, painter, QPoint(0, titleHeight), rest);
    }
  });
}

void SweepWindow::TakeMethod(Method method) {
  if (IsRunning()) return;
  method_->setCurrentIndex(method_->findData(int(method)));
  methodSet_ = true;
}

void SweepWindow::showEvent(QShowEvent* event) {
  // A sweep starts with the main window's method, unless a session's set-up
  // has brought one; later changes there come through TakeMethod.
  if (!event->spontaneous() && !methodSet_ && !IsRunning() && source_.method) TakeMethod(source_.method());
  QMainWindow::showEvent(event);
  // Once the window system has placed it.
  QTimer::singleShot(0, this, [this] { KeepOnScreen(*this); });
}

void SweepWindow::hideEvent(QHideEvent* event) {
  SaveWindowSize(*this, kSettingsKey);
  QMainWindow::hideEvent(event);
}

void SweepWindow::changeEvent(QEvent* event) {
  // Another decimal symbol: the plot drawn again once the main window has taken it.
  if (event->type() == QEvent::LocaleChange) {
    QTimer::singleShot(0, this, [this] {
      if (IsRunning() || points_.empty() || points_.size() != SweepPointCount(plan_)) return;
      if (plan_.axes.size() == 1) {
        DrawLine(*chart_);
      } else {
        DrawMap();
      }
    });
  }
  QMainWindow::changeEvent(event);
}

void SweepWindow::closeEvent(QCloseEvent* event) {
  // A sweep does not go on behind a closed window.
  if (IsRunning()) {
    job_->Stop();
    Finished({}, true, {});
  }
  QMainWindow::closeEvent(event);
}

SweepSetup SweepWindow::Setup() const {
  const char separator = source_.decimalSeparator ? source_.decimalSeparator() : '.';
  auto text = [separator](const QLineEdit* edit) { return PointForm(edit->text().toStdString(), separator); };
  SweepSetup setup;
  for (const AxisControls* axis : {&first_, &second_}) {
    const StudyInput& info = StudyInputs()[std::size_t(axis->input->currentData().toInt())];
    setup.ranges.push_back(
        {std::string(info.name), text(axis->from), text(axis->to), axis->count->value(), axis->log->isChecked()});
  }
  setup.twoInputs = twoInputs_->isChecked();
  setup.method = Method(method_->currentData().toInt());
  setup.target = text(targetEdit_);
  setup.tolerance = text(toleranceEdit_);
  const auto mapped = std::size_t(quantity_->currentIndex());
  setup.mapQuantity = mapped < std::size(kQuantities) ? std::string(InfoOf(kQuantities[mapped].quantity).name)
                                                      : std::string(kMaxTemperatureColumn);
  setup.showPoints = pointsCheck_->isChecked();
  return setup;
}

void SweepWindow::ApplySetup(const SweepSetup& setup) {
  const char separator = source_.decimalSeparator ? source_.decimalSeparator() : '.';
  auto show = [separator](QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(LocaliseNumberText(text, separator).text));
  };
  const AxisControls* axes[2] = {&first_, &second_};
  for (std::size_t k = 0; k < setup.ranges.size() && k < 2; ++k) {
    const SweepRangeSetup& range = setup.ranges[k];
    const int input = StudyInputIndex(range.input);
    if (input >= 0) axes[k]->input->setCurrentIndex(axes[k]->input->findData(input));
    show(axes[k]->from, range.from);
    show(axes[k]->to, range.to);
    axes[k]->count->setValue(range.count);
    axes[k]->log->setChecked(range.logarithmic);
  }
  twoInputs_->setChecked(setup.twoInputs);
  method_->setCurrentIndex(method_->findData(int(setup.method)));
  methodSet_ = true;
  show(targetEdit_, setup.target);
  show(toleranceEdit_, setup.tolerance);
  for (std::size_t k = 0; k < std::size(kQuantities); ++k) {
    if (InfoOf(kQuantities[k].quantity).name == setup.mapQuantity) quantity_->setCurrentIndex(int(k));
  }
  // Offered once the method above is the thermal one.
  if (setup.mapQuantity == kMaxTemperatureColumn && quantity_->count() > int(std::size(kQuantities))) {
    quantity_->setCurrentIndex(int(std::size(kQuantities)));
  }
  pointsCheck_->setChecked(setup.showPoints);
}

}  // namespace veltrano::gui
