// Calculate > Sweep and Calculate > Target thickness on the real windows:
// a sweep of two inputs plots the thickness map and exports what the study
// layer gives; one input plots three curves; Cancel ends a sweep early; a
// target solve fills its box, says so, runs the calculation and is undone
// in one step.

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <cmath>

#include "gui/sweep_window.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"

using veltrano::Method;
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
  s.Box("Edit4")->setText("0.3");
  s.Box("Edit5")->setText("0.1");
  s.Action("actionSweep")->trigger();
  auto* window = s.form->findChild<SweepWindow*>("SweepWindow");
  if (window == nullptr || !window->isVisible()) qFatal("no sweep window");
  Find<QComboBox>(*window, "methodCombo")->setCurrentIndex(1);  // precise
  return *window;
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
  void sweepOfTwoInputsMapsTheThicknessAndExportsIt();
  void sweepOfOneInputPlotsThreeCurves();
  void cancelEndsASweepEarly();
  void targetThicknessFillsTheBoxAndRuns_data();
  void targetThicknessFillsTheBoxAndRuns();
  void targetWithoutASolutionChangesNothing();
};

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
  spec.axes = {{7, veltrano::SweepValues(50000, 200000, 5, false)}, {6, veltrano::SweepValues(1000, 3000, 5, false)}};
  const std::vector<veltrano::SweepPoint> points = veltrano::RunSweep(spec, 0, 25);
  s.runner.fileAnswers.emplace_back(s.Path("sweep.csv"));
  QTest::mouseClick(Find<QPushButton>(window, "exportCsvButton"), Qt::LeftButton);
  QCOMPARE(ReadBytes(s.Path("sweep.csv")), QByteArray::fromStdString(veltrano::SweepCsv(spec, points)));

  // The map as pictures of the plot's size, drawn with its colours.
  s.runner.fileAnswers.emplace_back(s.Path("map.png"));
  QTest::mouseClick(Find<QPushButton>(window, "savePngButton"), Qt::LeftButton);
  const QImage png(s.Path("map.png"));
  QCOMPARE(png.size(), window.Plot()->size());
  QVERIFY2(Colours(png) > 30, qPrintable(QString::number(Colours(png))));
  s.runner.fileAnswers.emplace_back(s.Path("map.svg"));
  QTest::mouseClick(Find<QPushButton>(window, "saveSvgButton"), Qt::LeftButton);
  QSvgRenderer svg(s.Path("map.svg"));
  QVERIFY(svg.isValid());
  QCOMPARE(svg.viewBox().size(), window.Plot()->size());
  QCOMPARE(s.runner.problems, QStringList());
}

void StudyTest::sweepOfOneInputPlotsThreeCurves() {
  WindowSession s;
  SweepWindow& window = OpenSweepOnAShortDie(s);
  SetAxis(window, "first", 6, "1000", "3000", 5);  // U
  QVERIFY(window.Run());
  window.WaitForSweep();
  QCOMPARE(window.Plot()->objectName(), QStringLiteral("sweepChart"));
  QChart* chart = Find<QChartView>(window, "sweepChart")->chart();
  QStringList names;
  for (QAbstractSeries* series : chart->series()) {
    names << series->name();
    QCOMPARE(static_cast<QLineSeries*>(series)->count(), 5);
  }
  QCOMPARE(names, QStringList({QString::fromUtf8("\xCE\xB4 (cm)"), "Q (cm3/s)", "T (N)"}));
  // The thickness at each speed is that point's.
  const QList<QPointF> thickness = static_cast<QLineSeries*>(chart->series().front())->points();
  for (std::size_t k = 0; k < 5; ++k) {
    QCOMPARE(thickness[int(k)], QPointF(window.Points()[k].varied[0], window.Points()[k].coatingThickness));
  }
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
