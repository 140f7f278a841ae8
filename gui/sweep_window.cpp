#include "gui/sweep_window.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/flow_profiles.h"
#include "gui/modal_runner.h"
#include "gui/plot_ticks.h"
#include "gui/save_files.h"
#include "model/errors.h"
#include "report/output_file.h"

namespace veltrano::gui {

namespace {

QString InputCaption(int row) {
  const ParameterInfo& info = kParameters[std::size_t(row)];
  return QStringLiteral("%1 (%2), %3")
      .arg(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())),
           QString::fromLatin1(info.unit.data(), qsizetype(info.unit.size())),
           QString::fromLatin1(info.description.data(), qsizetype(info.description.size())));
}

QString AxisTitle(int row) {
  const ParameterInfo& info = kParameters[std::size_t(row)];
  return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())),
                                       QString::fromLatin1(info.unit.data(), qsizetype(info.unit.size())));
}

QString Short(double value) { return QString::number(value, 'g', 6); }

}  // namespace

// The thickness over two inputs: colours interpolated between the points,
// contour lines at round thicknesses, the processing window hatched.
class SweepMap : public QWidget {
 public:
  explicit SweepMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sweepMap"));
    setMinimumSize(420, 320);
  }
  void SetData(std::vector<double> xs, std::vector<double> ys, std::vector<double> thickness, QString xTitle,
               QString yTitle, double target, double tolerance) {
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    values_ = std::move(thickness);
    xTitle_ = std::move(xTitle);
    yTitle_ = std::move(yTitle);
    target_ = target;
    tolerance_ = tolerance;
    low_ = std::numeric_limits<double>::infinity();
    high_ = -low_;
    for (double v : values_) {
      if (std::isfinite(v)) low_ = std::min(low_, v), high_ = std::max(high_, v);
    }
    if (!(high_ > low_))
      high_ = low_ + (std::isfinite(low_) ? std::max(1e-6, std::fabs(low_) * 0.01) : 1),
      low_ = std::isfinite(low_) ? low_ : 0;
    update();
  }
  int InBand() const {
    int count = 0;
    for (double v : values_) count += std::isfinite(v) && std::fabs(v - target_) <= tolerance_;
    return count;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect frame(70, 30, std::max(10, width() - 70 - 110), std::max(10, height() - 30 - 50));
    if (xs_.size() < 2 || ys_.size() < 2) {
      painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a sweep of two inputs."));
      return;
    }
    // Thickness at a pixel: bilinear between the four points around it; NaN
    // where a point of the cell has no result.
    const int nx = int(xs_.size()), ny = int(ys_.size());
    auto valueAt = [&](double fx, double fy) {
      const double gx = fx * (nx - 1), gy = fy * (ny - 1);
      const int i = std::clamp(int(gx), 0, nx - 2), j = std::clamp(int(gy), 0, ny - 2);
      const double tx = gx - i, ty = gy - j;
      auto v = [&](int a, int b) { return values_[std::size_t(a) * std::size_t(ny) + std::size_t(b)]; };
      return (v(i, j) * (1 - tx) + v(i + 1, j) * tx) * (1 - ty) + (v(i, j + 1) * (1 - tx) + v(i + 1, j + 1) * tx) * ty;
    };
    QImage image(frame.size(), QImage::Format_ARGB32);
    std::vector<double> field(std::size_t(frame.width()) * std::size_t(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        // The first axis across, the second up; the points at the grid's ends.
        const double value = valueAt(double(x) / (frame.width() - 1), 1 - double(y) / (frame.height() - 1));
        field[std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)] = value;
        QRgb colour = std::isfinite(value) ? MapColour((value - low_) / (high_ - low_)) : qRgb(0xC0, 0xC0, 0xC0);
        // The processing window: lightened, with diagonal hatching.
        if (std::isfinite(value) && std::fabs(value - target_) <= tolerance_) {
          const bool hatch = (x + y) % 8 < 2;
          colour = hatch ? qRgb(255, 255, 255) : QColor(colour).lighter(150).rgb();
        }
        image.setPixel(x, y, colour);
      }
    }
    // Contour lines: pixels where a level lies between a pixel and its
    // right or lower neighbour.
    const QVector<double> levels = NiceTicks(low_, high_, 8);
    for (int y = 0; y + 1 < frame.height(); ++y) {
      for (int x = 0; x + 1 < frame.width(); ++x) {
        const double here = field[std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)];
        const double right = field[std::size_t(y) * std::size_t(frame.width()) + std::size_t(x + 1)];
        const double below = field[std::size_t(y + 1) * std::size_t(frame.width()) + std::size_t(x)];
        for (double level : levels) {
          if (((here - level) * (right - level) < 0) || ((here - level) * (below - level) < 0)) {
            image.setPixel(x, y, qRgb(0x20, 0x20, 0x20));
            break;
          }
        }
      }
    }
    painter.drawImage(frame.topLeft(), image);
    painter.setPen(Qt::black);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    // The points themselves.
    for (int i = 0; i < nx; ++i) {
      for (int j = 0; j < ny; ++j) {
        const QPointF at(frame.left() + (frame.width() - 1) * double(i) / (nx - 1),
                         frame.bottom() - (frame.height() - 1) * double(j) / (ny - 1));
        painter.setBrush(std::isfinite(values_[std::size_t(i) * std::size_t(ny) + std::size_t(j)]) ? Qt::black
                                                                                                   : Qt::red);
        painter.drawEllipse(at, 2, 2);
      }
    }
    painter.setBrush(Qt::NoBrush);
    // Axes at round values of each input.
    auto xOf = [&](double v) {
      return frame.left() + (frame.width() - 1) * (v - xs_.front()) / (xs_.back() - xs_.front());
    };
    auto yOf = [&](double v) {
      return frame.bottom() - (frame.height() - 1) * (v - ys_.front()) / (ys_.back() - ys_.front());
    };
    const auto [xLow, xHigh] = std::minmax(xs_.front(), xs_.back());
    const auto [yLow, yHigh] = std::minmax(ys_.front(), ys_.back());
    for (double v : NiceTicks(xLow, xHigh, 5)) {
      painter.drawLine(QPointF(xOf(v), frame.bottom()), QPointF(xOf(v), frame.bottom() + 4));
      painter.drawText(QRectF(xOf(v) - 40, frame.bottom() + 6, 80, 14), Qt::AlignHCenter, Short(v));
    }
    for (double v : NiceTicks(yLow, yHigh, 5)) {
      painter.drawLine(QPointF(frame.left() - 4, yOf(v)), QPointF(frame.left(), yOf(v)));
      painter.drawText(QRectF(0, yOf(v) - 7, frame.left() - 6, 14), Qt::AlignRight | Qt::AlignVCenter, Short(v));
    }
    painter.drawText(QRect(frame.left(), frame.bottom() + 24, frame.width(), 16), Qt::AlignCenter, xTitle_);
    painter.save();
    painter.translate(12, frame.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-120, -8, 240, 16), Qt::AlignCenter, yTitle_);
    painter.restore();
    painter.drawText(
        QRect(frame.left(), 6, frame.width(), 18), Qt::AlignCenter,
        QString::fromUtf8("Coating thickness \xCE\xB4: contours, hatched where \xCE\xB4 = %1 \xC2\xB1 %2 cm")
            .arg(Short(target_), Short(tolerance_)));
    // The colour bar.
    const QRect bar(frame.right() + 18, frame.top(), 14, frame.height());
    for (int y = 0; y < bar.height(); ++y) {
      painter.setPen(QColor(MapColour(1.0 - (y + 0.5) / bar.height())));
      painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    painter.setPen(Qt::black);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    for (double v : levels) {
      const int y = int(std::lround(bar.bottom() + 1 - bar.height() * (v - low_) / (high_ - low_)));
      painter.drawLine(bar.right() + 1, y, bar.right() + 4, y);
      painter.drawText(QRect(bar.right() + 6, y - 7, 70, 14), Qt::AlignLeft | Qt::AlignVCenter, Short(v));
    }
    painter.drawText(QRect(bar.left() - 10, frame.top() - 22, 90, 16), Qt::AlignLeft,
                     QString::fromUtf8("\xCE\xB4 (cm)"));
  }

 private:
  std::vector<double> xs_, ys_, values_;
  QString xTitle_, yTitle_;
  double target_ = 0, tolerance_ = 0, low_ = 0, high_ = 1;
};

SweepWindow::SweepWindow(ModalRunner& modal, Source source, QWidget* parent)
    : QMainWindow(parent, Qt::Window), modal_(modal), source_(std::move(source)) {
  setObjectName(QStringLiteral("SweepWindow"));
  setWindowTitle(QStringLiteral("Veltrano Sweep"));
  job_ = new BackgroundJob(this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* ranges = new QGroupBox(QStringLiteral("Inputs to vary (the others as in the main window)"), central);
  auto* grid = new QGridLayout(ranges);
  grid->addWidget(new QLabel(QStringLiteral("from"), ranges), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("to"), ranges), 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("points"), ranges), 0, 4);
  const char s = source_.decimalSeparator ? source_.decimalSeparator() : '.';
  auto local = [s](QString text) { return text.replace(QLatin1Char('.'), QLatin1Char(s)); };
  grid->addWidget(new QLabel(QStringLiteral("First"), ranges), 1, 0);
  first_ = AddAxisRow(grid, 1, "first", 7, QStringLiteral("50000"), QStringLiteral("200000"));
  twoInputs_ = new QCheckBox(QStringLiteral("Second"), ranges);
  twoInputs_->setObjectName(QStringLiteral("secondInputCheck"));
  grid->addWidget(twoInputs_, 2, 0);
  second_ = AddAxisRow(grid, 2, "second", 6, QStringLiteral("1000"), QStringLiteral("3000"));
  auto enableSecond = [this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{second_.input, second_.from, second_.to, second_.count})
      w->setEnabled(on);
  };
  connect(twoInputs_, &QCheckBox::toggled, this, enableSecond);
  enableSecond(false);
  layout->addWidget(ranges);

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("Method:"), central));
  method_ = new QComboBox(central);
  method_->setObjectName(QStringLiteral("methodCombo"));
  method_->addItem(QStringLiteral("Classic"), int(Method::Classic));
  method_->addItem(QStringLiteral("Precise"), int(Method::Precise));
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
  options->addStretch(1);
  layout->addLayout(options);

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
  layout->addLayout(commands);
  status_ = new QLabel(central);
  status_->setObjectName(QStringLiteral("statusLabel"));
  layout->addWidget(status_);

  plots_ = new QStackedWidget(central);
  chart_ = new QChartView(new QChart, plots_);
  chart_->setObjectName(QStringLiteral("sweepChart"));
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setRubberBand(QChartView::RectangleRubberBand);
  map_ = new SweepMap(plots_);
  plots_->addWidget(chart_);
  plots_->addWidget(map_);
  layout->addWidget(plots_, 1);
  setCentralWidget(central);

  connect(runButton_, &QPushButton::clicked, this, &SweepWindow::Run);
  connect(cancelButton_, &QPushButton::clicked, this, &SweepWindow::Cancel);
  connect(csvButton_, &QPushButton::clicked, this, &SweepWindow::ExportCsv);
  connect(pngButton_, &QPushButton::clicked, this, [this] { SavePlot(false); });
  connect(svgButton_, &QPushButton::clicked, this, [this] { SavePlot(true); });
  SetRunning(false);
  for (QPushButton* b : {csvButton_, pngButton_, svgButton_}) b->setEnabled(false);
  resize(820, 700);
}

SweepWindow::~SweepWindow() { job_->Stop(); }

SweepWindow::AxisControls SweepWindow::AddAxisRow(QGridLayout* grid, int row, const char* prefix, int input,
                                                  const QString& from, const QString& to) {
  QWidget* parent = grid->parentWidget();
  AxisControls axis;
  axis.input = new QComboBox(parent);
  for (int k = 0; k < kParameterCount; ++k) axis.input->addItem(InputCaption(k), k);
  axis.input->setCurrentIndex(input);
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
  grid->addWidget(axis.input, row, 1);
  grid->addWidget(axis.from, row, 2);
  grid->addWidget(axis.to, row, 3);
  grid->addWidget(axis.count, row, 4);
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
  const std::optional<ParameterSet> base = source_.inputs ? source_.inputs() : std::optional<ParameterSet>();
  if (!base) return false;
  SweepPlan spec;
  spec.base.params = *base;
  spec.base.solve.method = Method(method_->currentData().toInt());
  for (const AxisControls* axis : {&first_, &second_}) {
    if (axis == &second_ && !twoInputs_->isChecked()) break;
    const QString name = axis == &first_ ? QStringLiteral("First input") : QStringLiteral("Second input");
    const std::optional<double> from = Number(axis->from, name + QStringLiteral(", from"));
    if (!from) return false;
    const std::optional<double> to = Number(axis->to, name + QStringLiteral(", to"));
    if (!to) return false;
    spec.axes.push_back({axis->input->currentData().toInt(), SweepValues(*from, *to, axis->count->value(), false)});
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

  spec_ = spec;
  points_.clear();
  cancelled_ = false;
  const std::size_t total = SweepPointCount(spec_);
  progress_->setRange(0, int(total));
  progress_->setValue(0);
  status_->setText(QStringLiteral("Solving %1 points...").arg(total));
  job_->Start([this, spec = spec_, total](const BackgroundJob::Context& context) -> std::function<void()> {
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
      const bool cancelled = points.size() < SweepPointCount(spec_);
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
  for (QWidget* w : std::initializer_list<QWidget*>{first_.input, first_.from, first_.to, first_.count, twoInputs_,
                                                    method_, targetEdit_, toleranceEdit_}) {
    w->setEnabled(!running);
  }
  const bool second = !running && twoInputs_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{second_.input, second_.from, second_.to, second_.count})
    w->setEnabled(second);
}

void SweepWindow::Finished(std::vector<SweepPoint> points, bool cancelled, QString error) {
  points_ = std::move(points);
  cancelled_ = cancelled;
  SetRunning(false);
  const std::size_t total = SweepPointCount(spec_);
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
    if (spec_.axes.size() == 1) {
      DrawLine();
    } else {
      DrawMap();
    }
  }
  for (QPushButton* b : {csvButton_, pngButton_, svgButton_}) b->setEnabled(complete);
  emit sweepFinished();
}

void SweepWindow::DrawLine() {
  plots_->setCurrentWidget(chart_);
  QChart* chart = chart_->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  chart->setTitle(QStringLiteral("Results against %1").arg(AxisTitle(spec_.axes[0].input)));
  auto* x = new QValueAxis;
  x->setTitleText(AxisTitle(spec_.axes[0].input));
  chart->addAxis(x, Qt::AlignBottom);
  struct Quantity {
    QString title;
    double SweepPoint::*value;
    QColor colour;
    Qt::Alignment side;
  };
  const Quantity quantities[3] = {
      {QString::fromUtf8("\xCE\xB4 (cm)"), &SweepPoint::coatingThickness, QColor(0x1B, 0x6A, 0xC9), Qt::AlignLeft},
      {QStringLiteral("Q (cm3/s)"), &SweepPoint::flowRate, QColor(0xD9, 0x5F, 0x02), Qt::AlignRight},
      {QStringLiteral("T (N)"), &SweepPoint::wireTension, QColor(0x2E, 0x8B, 0x57), Qt::AlignRight},
  };
  double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow;
  for (const Quantity& quantity : quantities) {
    auto* series = new QLineSeries;
    series->setName(quantity.title);
    series->setPen(QPen(quantity.colour, 2));
    series->setPointsVisible(true);
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const SweepPoint& point : points_) {
      if (point.status != PointStatus::Converged) continue;
      const double v = point.*quantity.value;
      series->append(point.varied[0], v);
      low = std::min(low, v), high = std::max(high, v);
      xLow = std::min(xLow, point.varied[0]), xHigh = std::max(xHigh, point.varied[0]);
    }
    chart->addSeries(series);
    auto* y = new QValueAxis;
    y->setTitleText(quantity.title);
    y->setLinePenColor(quantity.colour);
    y->setLabelsColor(quantity.colour);
    y->setLabelFormat(QStringLiteral("%.4g"));
    chart->addAxis(y, quantity.side);
    series->attachAxis(x);
    series->attachAxis(y);
    if (high > low) {
      y->setRange(low, high);
      y->applyNiceNumbers();
    }
  }
  if (xHigh > xLow) x->setRange(xLow, xHigh);
}

void SweepWindow::DrawMap() {
  plots_->setCurrentWidget(map_);
  std::vector<double> thickness;
  for (const SweepPoint& point : points_) {
    thickness.push_back(point.status == PointStatus::Converged ? point.coatingThickness
                                                               : std::numeric_limits<double>::quiet_NaN());
  }
  map_->SetData(spec_.axes[0].values, spec_.axes[1].values, std::move(thickness), AxisTitle(spec_.axes[0].input),
                AxisTitle(spec_.axes[1].input), target_, tolerance_);
}

void SweepWindow::ExportCsv() {
  const std::optional<QString> path =
      AskSavePath(modal_, this, "ExportSweepCsvDialog", QStringLiteral("Export Sweep as CSV"),
                  QStringLiteral("CSV file (*.csv)"), QStringLiteral("sweep.csv"));
  if (!path) return;
  try {
    // The command line's sweep CSV.
    WriteOutputFile(QFile::encodeName(*path).toStdString(), SweepCsv(spec_, points_));
  } catch (const std::exception& e) {
    ShowErrorReport(modal_, this, windowTitle(), QString::fromLocal8Bit(e.what()));
  }
}

void SweepWindow::SavePlot(bool svg) {
  const std::optional<QString> path =
      svg ? AskSavePath(modal_, this, "SaveSweepPlotDialog", QStringLiteral("Save Sweep Plot as SVG"),
                        QStringLiteral("SVG picture (*.svg)"), QStringLiteral("sweep.svg"))
          : AskSavePath(modal_, this, "SaveSweepPlotDialog", QStringLiteral("Save Sweep Plot as PNG"),
                        QStringLiteral("PNG picture (*.png)"), QStringLiteral("sweep.png"));
  if (path && !SaveWidgetPicture(*Plot(), *path)) {
    ShowErrorReport(modal_, this, windowTitle(), QStringLiteral("The plot could not be saved to \"%1\".").arg(*path));
  }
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
    const ParameterInfo& info = kParameters[std::size_t(axis->input->currentData().toInt())];
    setup.ranges.push_back({std::string(info.name), text(axis->from), text(axis->to), axis->count->value(), false});
  }
  setup.twoInputs = twoInputs_->isChecked();
  setup.method = Method(method_->currentData().toInt());
  setup.target = text(targetEdit_);
  setup.tolerance = text(toleranceEdit_);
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
    const int row = ParameterRow(range.input);
    if (row >= 0) axes[k]->input->setCurrentIndex(axes[k]->input->findData(row));
    show(axes[k]->from, range.from);
    show(axes[k]->to, range.to);
    axes[k]->count->setValue(range.count);
  }
  twoInputs_->setChecked(setup.twoInputs);
  method_->setCurrentIndex(method_->findData(int(setup.method)));
  show(targetEdit_, setup.target);
  show(toleranceEdit_, setup.tolerance);
}

}  // namespace veltrano::gui
