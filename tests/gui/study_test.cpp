// Calculate > Sweep and Calculate > Target thickness on the real windows:
// a sweep of two inputs maps a result with labelled contours, the failed
// points masked and the limits hatched, reads out and hands over the point
// under the mouse, and exports what the study layer gives; one input plots
// three curves with gaps at failed points; Cancel ends a sweep early; a
// target solve fills its box, says so, runs the calculation and is undone
// in one step.

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cmath>

#include "gui/flow_profiles.h"
#include "gui/plot_view.h"
#include "gui/sweep_window.h"
#include "gui/window_settings.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"

using veltrano::Method;
using veltrano::gui::AxisScale;
using veltrano::gui::PlotView;
using veltrano::gui::SweepWindow;
using veltrano::gui::testing::CommandLineReport;
using veltrano::gui::testing::Find;
using veltrano::gui::testing::ReadBytes;
using veltrano::gui::testing::WindowSession;

namespace {

// Sets one axis row: the input's row, its range and count.
void SetAxis(SweepWindow& window, const char* prefix, int row, const QString& from, const QString& to, int count) {
  const QByteArray p(prefix);
  Find<QComboBox>(window, p + "InputCombo")->setCurrentIndex(row);
  Find<QLineEdit>(window, p + "FromEdit")->setText(from);
  Find<QLineEdit>(window, p + "ToEdit")->setText(to);
  Find<QSpinBox>(window, p + "CountSpin")->setValue(count);
}

// A short die, so that a point takes milliseconds with the precise method.
SweepWindow& OpenSweepOnAShortDie(WindowSession& s) {
  s.Box("Edit4")->setText("0" + s.decimalSymbol + "3");
  s.Box("Edit5")->setText("0" + s.decimalSymbol + "1");
  s.Action("actionSweep")->trigger();
  auto* window = s.form->findChild<SweepWindow*>("SweepWindow");
  if (window == nullptr || !window->isVisible()) qFatal("no sweep window");
  Find<QComboBox>(*window, "methodCombo")->setCurrentIndex(1);  // precise
  return *window;
}

// Answers the picture size dialog with a size and a resolution.
std::function<void(QDialog&)> PictureSize(int width, int height, int dpi) {
  return [=](QDialog& dialog) {
    if (dialog.objectName() != QLatin1String("ExportSizeDialog")) qFatal("unexpected dialog");
    dialog.findChild<QSpinBox*>("widthSpin")->setValue(width);
    dialog.findChild<QSpinBox*>("heightSpin")->setValue(height);
    dialog.findChild<QSpinBox*>("dpiSpin")->setValue(dpi);
    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
  };
}

int Colours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
  }
  return int(colours.size());
}

}  // namespace

class StudyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void sweepOfTwoInputsMapsTheThicknessAndExportsIt();
  void sweepOfOneInputPlotsThreeCurves();
  void failedPointsLeaveGapsAndAMaskedArea();
  void aLineBreaksAtAPointWithoutAValue();
  void mapContoursCarryTheirValuesInTheWindowsNumbers();
  void theMapReadsOutAPointAndAClickHandsOverItsInputs();
  void limitsAndMarkersChangeTheMapWhereTheyShouldOnly();
  void logStepsDrawLogAxes();
  void startsWithTheMainWindowsMethodAndFitsTheScreen();
  void cancelEndsASweepEarly();
  void quittingAsksAboutASweepNoFileHolds();
  void targetThicknessFillsTheBoxAndRuns_data();
  void targetThicknessFillsTheBoxAndRuns();
  void targetWithoutASolutionChangesNothing();
};

void StudyTest::initTestCase() { veltrano::gui::testing::UseFreshTestSettings(); }

void StudyTest::sweepOfTwoInputsMapsTheThicknessAndExportsIt() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  QCOMPARE(window.windowTitle(), QStringLiteral("Veltrano Sweep"));
  SetAxis(window, "first", 7, "50000", "200000", 5);  // Pin
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 5);  // U
  Find<QLineEdit>(window, "targetEdit")->setText("0.06");
  Find<QLineEdit>(window, "toleranceEdit")->setText("0.005");
  QTest::mouseClick(Find<QPushButton>(window, "runButton"), Qt::LeftButton);
  QVERIFY(window.IsRunning());
  window.WaitForSweep();

  QCOMPARE(s.runner.boxes.size(), 0);
  QVERIFY(!window.Cancelled());
  QCOMPARE(window.Points().size(), std::size_t(25));
  QCOMPARE(Find<QProgressBar>(window, "progressBar")->value(), 25);
  QCOMPARE(window.Plot()->objectName(), QStringLiteral("sweepMap"));

  // The export is the study layer's CSV for the same sweep, run afresh.
  veltrano::SweepPlan spec;
  spec.base.params = veltrano::DefaultParameters();
  spec.base.params.DieLength1 = 0.3;
  spec.base.params.DieLength2 = 0.1;
  spec.base.solve.method = Method::Precise;
  spec.axes = {{7, veltrano::SweepValues(50000, 200000, 5, false), std::nullopt},
               {6, veltrano::SweepValues(1000, 3000, 5, false), std::nullopt}};
  const std::vector<veltrano::SweepPoint> points = veltrano::RunSweep(spec, 0, 25);
  s.runner.fileAnswers.emplace_back(s.Path("sweep.csv"));
  QTest::mouseClick(Find<QPushButton>(window, "exportCsvButton"), Qt::LeftButton);
  QCOMPARE(ReadBytes(s.Path("sweep.csv")), QByteArray::fromStdString(veltrano::SweepCsv(spec, points)));
  // The map's menu copies the same CSV, and the map's picture.
  window.Map()->findChild<QAction*>("copyMapDataAction")->trigger();
  QCOMPARE(QApplication::clipboard()->text().toUtf8(), QByteArray::fromStdString(veltrano::SweepCsv(spec, points)));
  window.Map()->findChild<QAction*>("copyMapImageAction")->trigger();
  QCOMPARE(QApplication::clipboard()->image().size(), window.Map()->size() * window.Map()->devicePixelRatio());

  // The map is the sweep's thickness, each point in its place.
  const veltrano::gui::MapData& data = window.Map()->Data();
  QCOMPARE(data.xs, spec.axes[0].values);
  QCOMPARE(data.ys, spec.axes[1].values);
  for (std::size_t k = 0; k < points.size(); ++k) QCOMPARE(data.quantities[0].values[k], points[k].coatingThickness);

  // Pictures at the size asked for, with a title block: the sweep, the
  // method, the date.
  s.runner.answer = PictureSize(1000, 800, 96);
  s.runner.fileAnswers.emplace_back(s.Path("map.png"));
  QTest::mouseClick(Find<QPushButton>(window, "savePngButton"), Qt::LeftButton);
  const QImage png(s.Path("map.png"));
  QCOMPARE(png.size(), QSize(1000, 800));
  QVERIFY2(Colours(png) > 30, qPrintable(QString::number(Colours(png))));
  s.runner.answer = PictureSize(900, 700, 192);
  s.runner.fileAnswers.emplace_back(s.Path("map.svg"));
  QTest::mouseClick(Find<QPushButton>(window, "saveSvgButton"), Qt::LeftButton);
  QSvgRenderer svg(s.Path("map.svg"));
  QVERIFY(svg.isValid());
  QCOMPARE(svg.viewBox().size(), QSize(450, 350));
  const QString text = QString::fromUtf8(ReadBytes(s.Path("map.svg")));
  for (const QString& part :
       {QStringLiteral("Veltrano sweep"), QStringLiteral("precise method"),
        QStringLiteral("Pin from 50000 to 200000 Pa"), QDate::currentDate().toString("yyyy-MM-dd")}) {
    QVERIFY2(text.contains(part), qPrintable(part));
  }
  QCOMPARE(s.runner.problems, QStringList());
}

void StudyTest::sweepOfOneInputPlotsThreeCurves() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 6, "1000", "3000", 5);  // U
  QVERIFY(window.Run());
  window.WaitForSweep();
  QCOMPARE(window.Plot()->objectName(), QStringLiteral("sweepChart"));
  const PlotView& chart = *window.Chart();
  QCOMPARE(chart.CurveNames(),
           QStringList({QString::fromUtf8("\xCE\xB4 (cm)"), QString::fromUtf8("Q (cm\xC2\xB3/s)"), "T (N)"}));
  // The thickness at each speed is that point's.
  const QVector<QPointF> thickness = chart.CurvePoints(QString::fromUtf8("\xCE\xB4 (cm)"));
  QCOMPARE(thickness.size(), 5);
  for (std::size_t k = 0; k < 5; ++k) {
    QCOMPARE(thickness[int(k)], QPointF(window.Points()[k].varied[0], window.Points()[k].coatingThickness));
  }
  QVERIFY(chart.Style("T (N)").pointsShown);
  // The points can be left unmarked.
  Find<QCheckBox>(window, "pointsCheck")->setChecked(false);
  QVERIFY(!window.Chart()->Style("T (N)").pointsShown);
}

void StudyTest::failedPointsLeaveGapsAndAMaskedArea() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  // A wire as thick as the die's exit bore (R3 = 0.15 cm) or thicker has no
  // result: the last two of 0.05, 0.1, 0.15, 0.2 cm.
  SetAxis(window, "first", 0, "0.05", "0.2", 4);
  QVERIFY(window.Run());
  window.WaitForSweep();
  const PlotView& chart = *window.Chart();
  const QVector<QPointF> thickness = chart.CurvePoints(QString::fromUtf8("\xCE\xB4 (cm)"));
  QVERIFY(std::isfinite(thickness[1].y()) && std::isnan(thickness[2].y()) && std::isnan(thickness[3].y()));
  // The failed points are marked on their own, with a legend entry.
  const QVector<QPointF> failed = chart.CurvePoints("no result");
  QCOMPARE(failed.size(), 2);
  QCOMPARE(failed[0].x(), 0.15);
  QCOMPARE(failed[1].x(), 0.2);

  // Two inputs: the failed points form a masked area, and no contour runs into it.
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 4);
  QVERIFY(window.Run());
  window.WaitForSweep();
  const veltrano::gui::SweepMap& map = *window.Map();
  QVERIFY(map.LegendEntries().contains("no result (failed points)"));
  const veltrano::gui::MapGrid& grid = map.Grid();
  for (std::size_t j = 0; j < grid.ys.size(); ++j) {
    QVERIFY(std::isnan(grid.At(2, j)) && std::isnan(grid.At(3, j)));
    QCOMPARE(veltrano::gui::FailedWeight(grid, grid.xs[2], grid.ys[j]), 1.0);
    QCOMPARE(veltrano::gui::FailedWeight(grid, grid.xs[1], grid.ys[j]), 0.0);
  }
  QVERIFY(!map.ContourLines().empty());
  for (const veltrano::gui::ContourLine& line : map.ContourLines()) {
    for (const auto& [x, y] : line.points) QVERIFY(x <= grid.xs[1] + 1e-12);
  }
  QVERIFY2(map.ReadoutOf(9).startsWith("R = 0.15 cm,  U = 1666.67 cm/s:  no result (The die radius"),
           qPrintable(map.ReadoutOf(9)));
}

void StudyTest::aLineBreaksAtAPointWithoutAValue() {
  PlotView view("line", nullptr);
  view.resize(500, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  view.AddAxis("x", "", Qt::AlignBottom);
  const int y = view.AddAxis("y", "", Qt::AlignLeft);
  view.AddCurve("curve", {{1, 1}, {2, 4}, {3, nan}, {4, 16}, {5, 25}}, {}, y);
  QList<QList<QPointF>> parts;
  for (QAbstractSeries* series : view.chart()->series()) parts << static_cast<QXYSeries*>(series)->points();
  // Two pieces, neither bridging x = 3, and one legend entry for both.
  QCOMPARE(parts, (QList<QList<QPointF>>{{{1, 1}, {2, 4}}, {{4, 16}, {5, 25}}}));
  QCoreApplication::processEvents();  // the legend's layout
  int entries = 0;
  for (QLegendMarker* marker : view.chart()->legend()->markers()) entries += marker->isVisible();
  QCOMPARE(entries, 1);
  view.SetCurveShown("curve", false);
  for (QAbstractSeries* series : view.chart()->series()) QVERIFY(!series->isVisible());
}

void StudyTest::mapContoursCarryTheirValuesInTheWindowsNumbers() {
  WindowSession s(",");
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 7, "50000", "200000", 6);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 6);
  Find<QLineEdit>(window, "targetEdit")->setText("0,06");
  Find<QLineEdit>(window, "toleranceEdit")->setText("0,005");
  QVERIFY2(window.Run(), qPrintable(s.runner.boxes.isEmpty() ? QString() : s.runner.boxes.front().text));
  window.WaitForSweep();
  const veltrano::gui::SweepMap& map = *window.Map();
  const std::vector<double> levels = map.Levels();
  QVERIFY(levels.size() >= 2);
  // Every line at one of the colour bar's round levels, labelled as it is.
  QVERIFY(!map.ContourLines().empty());
  for (const veltrano::gui::ContourLine& line : map.ContourLines()) {
    QVERIFY(std::find(levels.begin(), levels.end(), line.level) != levels.end());
  }
  for (const QString& label : map.LevelLabels() + map.TickLabels(true) + map.TickLabels(false)) {
    QVERIFY2(!label.contains('.'), qPrintable(label));
  }
  QVERIFY(map.LevelLabels().join("").contains(','));
  QVERIFY2(map.LegendEntries().contains(QString::fromUtf8("\xCE\xB4 = 0,06 \xC2\xB1 0,005 cm")),
           qPrintable(map.LegendEntries().join(" | ")));
  QVERIFY2(map.Title().startsWith(QString::fromUtf8("Coating Thickness \xCE\xB4 (cm) over Pin and U")),
           qPrintable(map.Title()));
  // Another result on the map: its own values and levels.
  Find<QComboBox>(window, "mapQuantityCombo")->setCurrentIndex(1);
  QVERIFY(map.Title().startsWith("Flow Rate"));
  QCOMPARE(map.Grid().At(0, 0), window.Points().front().flowRate);
  QVERIFY(map.Levels().front() > 1);
}

void StudyTest::theMapReadsOutAPointAndAClickHandsOverItsInputs() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 7, "50000", "200000", 4);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 3);
  QVERIFY(window.Run());
  window.WaitForSweep();
  veltrano::gui::SweepMap& map = *window.Map();
  QSignalSpy chosen(&window, &SweepWindow::pointChosen);
  // Point 7: the third pressure (150000 Pa) at the second speed (2000 cm/s).
  const QPoint place = map.PlaceOf(7);
  QMouseEvent move(QEvent::MouseMove, place + QPoint(2, -1), map.mapToGlobal(place + QPoint(2, -1)), Qt::NoButton,
                   Qt::NoButton, {});
  QCoreApplication::sendEvent(&map, &move);
  const veltrano::SweepPoint& point = window.Points()[7];
  const QString readout = Find<QLabel>(window, "readout")->text();
  QVERIFY2(readout.startsWith("Pin = 150000 Pa,  U = 2000 cm/s:  "), qPrintable(readout));
  QVERIFY2(readout.contains(QString::fromUtf8("\xCE\xB4 = ") + QString::number(point.coatingThickness, 'g', 6)),
           qPrintable(readout));
  QTest::mouseClick(&map, Qt::LeftButton, {}, place + QPoint(-3, 2));
  QCOMPARE(chosen.count(), 1);
  const auto inputs = chosen.front().front().value<veltrano::ParameterSet>();
  veltrano::ParameterSet expected = veltrano::DefaultParameters();
  expected.DieLength1 = 0.3;
  expected.DieLength2 = 0.1;
  expected.InletPressure = 150000;
  expected.WireSpeed = 2000;
  QVERIFY(veltrano::gui::SameInputs(inputs, expected));
  // The main window takes them into its boxes.
  QCOMPARE(s.Box("Edit7")->text(), QStringLiteral("150000"));
  QCOMPARE(s.Box("Edit6")->text(), QStringLiteral("2000"));
  QCOMPARE(s.Box("Edit4")->text(), QStringLiteral("0.3"));
}

void StudyTest::limitsAndMarkersChangeTheMapWhereTheyShouldOnly() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 7, "50000", "200000", 7);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 7);
  Find<QLineEdit>(window, "targetEdit")->setText("1");  // a band outside the map
  QVERIFY(window.Run());
  window.WaitForSweep();
  veltrano::gui::SweepMap& map = *window.Map();
  map.resize(700, 520);
  const QImage plain = map.grab().toImage();
  // A limit exceeded at the fastest two speeds (a synthetic flag per point).
  std::vector<double> flags;
  for (const veltrano::SweepPoint& point : window.Points()) flags.push_back(point.varied[1] > 2500 ? 1 : 0);
  window.SetLimitOverlays({{"melt fracture", flags, 0.5, 1e300, QColor(0xD0, 0x10, 0x10)}});
  QVERIFY(map.LegendEntries().contains("melt fracture"));
  const QImage limited = map.grab().toImage();
  // Hatched at and near the flagged points, unchanged far from them.
  int changedFlagged = 0, changedFar = 0;
  for (std::size_t k = 0; k < flags.size(); ++k) {
    const QPoint at = map.PlaceOf(k);
    bool changed = false;
    for (int dx = -6; dx <= 6; ++dx) {
      for (int dy = -6; dy <= 6; ++dy)
        changed |= plain.pixel(at + QPoint(dx, dy)) != limited.pixel(at + QPoint(dx, dy));
    }
    const double speed = window.Points()[k].varied[1];
    if (speed > 2500) changedFlagged += changed;
    if (speed < 2000) changedFar += changed;
  }
  QCOMPARE(changedFlagged, 14);
  QCOMPARE(changedFar, 0);
  // The sample points can be left out, and only they change.
  QVERIFY(map.LegendEntries().contains("sample points"));
  Find<QCheckBox>(window, "pointsCheck")->setChecked(false);
  QVERIFY(!map.PointsShown() && !map.LegendEntries().contains("sample points"));
  const QImage unmarked = map.grab().toImage();
  const QPoint point = map.PlaceOf(24);  // in the middle
  QVERIFY(unmarked.pixel(point) != limited.pixel(point));
  QCOMPARE(unmarked.copy(QRect(point + QPoint(8, -30), QSize(20, 20))),
           limited.copy(QRect(point + QPoint(8, -30), QSize(20, 20))));
}

void StudyTest::logStepsDrawLogAxes() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 6, "100", "10000", 5);
  Find<QCheckBox>(window, "firstLogCheck")->setChecked(true);
  QVERIFY(window.Run());
  window.WaitForSweep();
  // The command line's logarithmic steps, on a logarithmic axis.
  const std::vector<double> steps = veltrano::SweepValues(100, 10000, 5, true);
  for (std::size_t k = 0; k < 5; ++k) QCOMPARE(window.Points()[k].varied[0], steps[k]);
  QCOMPARE(window.Chart()->Scale(0), AxisScale::Logarithmic);
  QCOMPARE(window.Chart()->TickLabels(0), (QStringList{"100", "1000", "10000"}));
  // And on the map.
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 7, "50000", "200000", 3);
  QVERIFY(window.Run());
  window.WaitForSweep();
  QVERIFY(window.Map()->Data().xLog && !window.Map()->Data().yLog);
  QCOMPARE(window.Map()->Grid().xs.front(), 2.0);  // log10(100)
  QCOMPARE(window.Map()->TickLabels(true), (QStringList{"100", "1000", "10000"}));
  // Log steps need a range of one sign.
  SetAxis(window, "first", 6, "0", "1000", 5);
  s.runner.boxes.clear();
  QVERIFY(!window.Run());
  QCOMPARE(s.runner.boxes.size(), 1);
}

void StudyTest::startsWithTheMainWindowsMethodAndFitsTheScreen() {
  WindowSession s;
  s.Action("actionMethodPrecise")->trigger();
  s.Action("actionSweep")->trigger();
  auto* window = s.form->findChild<SweepWindow*>("SweepWindow");
  QCOMPARE(Find<QComboBox>(*window, "methodCombo")->currentData().toInt(), int(Method::Precise));
  window->close();
  s.Action("actionMethodClassic")->trigger();
  s.Action("actionSweep")->trigger();
  QCOMPARE(Find<QComboBox>(*window, "methodCombo")->currentData().toInt(), int(Method::Classic));
  // 1366 x 768 at 150 %: 910 x 512 points, less a panel and the title bar.
  const QSize smallest = window->minimumSizeHint();
  QVERIFY2(smallest.width() <= 900 && smallest.height() <= 440,
           qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
  window->resize(700, 460);
  window->close();
  SweepWindow again(s.runner, {});
  QCOMPARE(again.size(), QSize(700, 460));
}

void StudyTest::quittingAsksAboutASweepNoFileHolds() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 6, "1000", "3000", 3);  // U
  QVERIFY(window.Run());
  window.WaitForSweep();
  QVERIFY(window.HasUnexportedPoints());
  // Cancel keeps the program; the question says what would be lost.
  s.runner.boxAnswers = {"&Cancel"};
  s.form->close();
  QVERIFY(s.form->isVisible());
  QCOMPARE(s.runner.boxes.size(), 1);
  QVERIFY2(s.runner.boxes.back().text.contains("3 points are in no CSV file"), qPrintable(s.runner.boxes.back().text));
  // Save exports the CSV, the study layer's own, and the program ends.
  s.runner.boxAnswers = {"&Save"};
  s.runner.fileAnswers.emplace_back(s.Path("kept.csv"));
  s.form->close();
  QVERIFY(!s.form->isVisible());
  QCOMPARE(s.runner.boxes.size(), 2);
  // The sweep's CSV: a heading and one line a point.
  QCOMPARE(ReadBytes(s.Path("kept.csv")).trimmed().count('\n'), 3);
  QVERIFY(!window.HasUnexportedPoints());
  QCOMPARE(s.runner.problems, QStringList());
}

void StudyTest::cancelEndsASweepEarly() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 7, "50000", "200000", 60);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  SetAxis(window, "second", 6, "1000", "3000", 60);
  // Cancel once the first point is shown done.
  connect(&window, &SweepWindow::progressed, &window, [&] {
    if (Find<QPushButton>(window, "cancelButton")->isEnabled()) {
      QTest::mouseClick(Find<QPushButton>(window, "cancelButton"), Qt::LeftButton);
    }
  });
  QVERIFY(window.Run());
  window.WaitForSweep();
  QVERIFY(window.Cancelled());
  QVERIFY(window.Points().size() < 3600);
  QVERIFY(Find<QPushButton>(window, "runButton")->isEnabled());
  QVERIFY(!Find<QPushButton>(window, "exportCsvButton")->isEnabled());
  QVERIFY2(Find<QLabel>(window, "statusLabel")->text().startsWith("Cancelled after"),
           qPrintable(Find<QLabel>(window, "statusLabel")->text()));
}

void StudyTest::targetThicknessFillsTheBoxAndRuns_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<Method>("method");
  QTest::newRow("point, precise") << "." << Method::Precise;
  QTest::newRow("comma, classic") << "," << Method::Classic;
}

void StudyTest::targetThicknessFillsTheBoxAndRuns() {
  QFETCH(QString, symbol);
  QFETCH(Method, method);
  // The thickness the precise method gives at Pin = 150000 Pa.
  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.InletPressure = 150000;
  veltrano::SilentView view;
  veltrano::SolveOptions precise;
  precise.method = Method::Precise;
  const double thickness = veltrano::Solve(params, view, precise).coatingThickness;

  WindowSession s(symbol);
  if (method == Method::Precise) s.Action("actionMethodPrecise")->trigger();
  s.runner.answer = [&](QDialog& dialog) {
    QCOMPARE(dialog.objectName(), QStringLiteral("TargetDialog"));
    auto* input = dialog.findChild<QComboBox*>("inputCombo");
    input->setCurrentIndex(input->findData(7));
    dialog.findChild<QLineEdit*>("targetEdit")->setText(QString::number(thickness, 'g', 17).replace('.', symbol));
    dialog.findChild<QLineEdit*>("lowEdit")->setText("50000");
    dialog.findChild<QLineEdit*>("highEdit")->setText("300000");
    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
  };
  s.Action("actionTargetThickness")->trigger();
  QVERIFY(s.form->IsCalculating());
  s.form->WaitForCalculation();

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes.size(), 0);
  const QString found = s.Box("Edit7")->text();
  QVERIFY2(!found.contains(symbol == "," ? "." : ","), qPrintable(found));
  QVERIFY2(std::fabs(QString(found).replace(',', '.').toDouble() - 150000) < 1e-3, qPrintable(found));
  // Then the calculation of the window's method, on the value found.
  QCOMPARE(s.runner.completionTexts.size(), 1);
  QCOMPARE(s.form->LastResult(method)->inputs.InletPressure, QString(found).replace(',', '.').toDouble());
  if (symbol == ".") {
    QCOMPARE(ReadBytes(s.Path("Result.txt")),
             CommandLineReport(s.home, {"Pin=" + found.toStdString(), "--method", "precise"}));
  }

  // Six significant digits at most, no exponent: a box to read.
  QString digits = found;
  digits.remove(symbol).remove('-');
  while (digits.startsWith('0')) digits.remove(0, 1);
  while (digits.endsWith('0')) digits.chop(1);
  QVERIFY2(digits.size() <= 6 && !found.contains('e'), qPrintable(found));
  // It says which value it found and what it replaced; one undo takes it back.
  const QString old = "100000" + symbol + "0";
  const QString said = Find<QLabel>(*s.form, "statusMessage")->text();
  QVERIFY2(said.contains("Pin = " + found + " Pa") && said.contains(old), qPrintable(said));
  QCOMPARE(s.Action("actionUndo")->text(), "&Undo Target: Pin = " + found);
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.Box("Edit7")->text(), old);
  QVERIFY(s.form->ResultsStale());
}

void StudyTest::targetWithoutASolutionChangesNothing() {
  WindowSession s;
  s.runner.answer = [&](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("targetEdit")->setText("5");  // cm: far beyond any gap
    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
  };
  s.Action("actionTargetThickness")->trigger();
  s.form->WaitForCalculation();
  QCOMPARE(s.runner.boxes.size(), 1);
  QVERIFY2(s.runner.boxes.front().text.contains("thickness"), qPrintable(s.runner.boxes.front().text));
  QCOMPARE(s.Box("Edit7")->text(), QStringLiteral("100000.0"));
  QCOMPARE(s.runner.completionTexts, QStringList());
  QVERIFY(!s.form->IsCalculating());
  QVERIFY(s.Action("actionRun")->isEnabled());
}

QTEST_MAIN(StudyTest)
#include "study_test.moc"
