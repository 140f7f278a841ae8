// View > Profiles driven on the real windows: it opens, follows each new
// result, draws both methods when both ran on the same inputs, switches
// station, and saves its plots.

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSlider>
#include <QSvgRenderer>
#include <QValueAxis>
#include <cmath>

#include "gui/flow_profiles.h"
#include "gui/profiles_window.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"

using veltrano::CalculationResult;
using veltrano::Method;
using veltrano::gui::ProfilesWindow;
using veltrano::gui::testing::WindowSession;

namespace {

QChart* ChartOf(const ProfilesWindow& window, const char* name) {
  auto* view = window.findChild<QChartView*>(QString::fromLatin1(name));
  if (view == nullptr) qFatal("no chart %s", name);
  return view->chart();
}

// The chart's curves by name, with their kind: "P, classic" -> "markers".
QMap<QString, QString> Curves(QChart* chart) {
  QMap<QString, QString> curves;
  for (QAbstractSeries* series : chart->series()) {
    if (series->name().isEmpty()) continue;
    curves[series->name()] = qobject_cast<QScatterSeries*>(series) ? "markers" : "line";
  }
  return curves;
}

QList<QPointF> PointsOf(QChart* chart, const QString& name) {
  for (QAbstractSeries* series : chart->series()) {
    if (series->name() == name) return static_cast<QXYSeries*>(series)->points();
  }
  return {};
}

// How many colours a coarse grid over the picture meets: a blank or
// half-drawn picture has a handful, the plots with their colour map hundreds.
int Colours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
  }
  return int(colours.size());
}

CalculationResult SolveDefault(Method method, double wireSpeed = 2000.0) {
  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.WireSpeed = wireSpeed;
  veltrano::SilentView view;
  veltrano::SolveOptions options;
  options.method = method;
  return veltrano::Solve(params, view, options);
}

}  // namespace

class ProfilesTest : public QObject {
  Q_OBJECT

 private slots:
  void opensAndFollowsTheLatestResultWithBothMethodsOnTheSameInputs();
  void stationFollowsTheSliderAndAClickOnTheSection();
  void classicNodeRatesAreTheMarchsAndPreciseOnesTheFieldsSlope();
  void rubberBandZoomsAndResetRestores();
  void savedPlotsArePicturesOfThePlotArea_data();
  void savedPlotsArePicturesOfThePlotArea();
};

void ProfilesTest::opensAndFollowsTheLatestResultWithBothMethodsOnTheSameInputs() {
  WindowSession s;
  s.RunThrough("actionRun");
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QTest::keyClick(s.form.get(), Qt::Key_G, Qt::ControlModifier);
  auto* window = s.form->findChild<ProfilesWindow*>("ProfilesWindow");
  QVERIFY(window != nullptr && window->isVisible());
  QCOMPARE(window->windowTitle(), QStringLiteral("Veltrano Profiles"));
  QVERIFY(!window->isModal());
  QCOMPARE(Curves(ChartOf(*window, "alongDieChart")),
           (QMap<QString, QString>{{"P, classic", "markers"}, {"dP/dz, classic", "markers"}, {"Rd", "line"}}));

  // A new result replaces the curves: the inlet pressure is the new one's.
  s.Box("Edit6")->setText("1000");
  s.RunThrough("actionRun");
  const CalculationResult slow = SolveDefault(Method::Classic, 1000.0);
  QCOMPARE(window->Results().latest->inputs.WireSpeed, 1000.0);
  QCOMPARE(PointsOf(ChartOf(*window, "alongDieChart"), "P, classic").front().y(), slow.stations.front().p / 1000);
  QCOMPARE(PointsOf(ChartOf(*window, "velocityChart"), "classic").size(), 21);

  // The precise method on the same inputs: both, the precise one as lines.
  s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  QCOMPARE(window->Results().latest->method, Method::Precise);
  QVERIFY(window->Results().other != nullptr);
  QCOMPARE(Curves(ChartOf(*window, "alongDieChart")), (QMap<QString, QString>{{"P, classic", "markers"},
                                                                              {"dP/dz, classic", "markers"},
                                                                              {"P, precise", "line"},
                                                                              {"dP/dz, precise", "line"},
                                                                              {"Rd", "line"}}));
  QCOMPARE(Curves(ChartOf(*window, "shearRateChart")), (QMap<QString, QString>{{"classic", "markers"},
                                                                               {"precise", "line"},
                                                                               {QString::fromUtf8("\xC2\xB1\xCE\xB3"
                                                                                                  "cr"),
                                                                                "line"}}));

  // Other inputs: the classic result no longer answers them.
  s.Box("Edit6")->setText("1500");
  s.RunThrough("actionRun");
  QCOMPARE(window->Results().other, nullptr);
  QCOMPARE(Curves(ChartOf(*window, "velocityChart")), (QMap<QString, QString>{{"precise", "line"}}));
  QCOMPARE(s.runner.problems, QStringList());
}

void ProfilesTest::stationFollowsTheSliderAndAClickOnTheSection() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = s.form->Profiles();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  const CalculationResult& result = *window->Results().latest;
  auto* slider = window->findChild<QSlider*>("stationSlider");
  QCOMPARE(slider->maximum(), int(result.stations.size()) - 1);

  QSignalSpy changed(window, &ProfilesWindow::stationChanged);
  for (int index : {0, 150, 350, slider->maximum()}) {
    slider->setValue(index);
    const QList<QPointF> u = PointsOf(ChartOf(*window, "velocityChart"), "classic");
    QCOMPARE(u.size(), 21);
    // From the moving wire to the resting wall of this station's bore.
    QCOMPARE(u.front(), QPointF(result.inputs.WireRadius, result.inputs.WireSpeed));
    QCOMPARE(u.back().x(), result.stations[std::size_t(index)].rd);
    QCOMPARE(u.back().y(), result.stations[std::size_t(index)].u.back());
    QCOMPARE(u[10].y(), result.stations[std::size_t(index)].u[10]);
  }
  QCOMPARE(changed.count(), 4);

  // A click on the section picks the station under it.
  auto* section = window->findChild<QWidget*>("sectionPicture");
  const QRect frame(56, 22, section->width() - 56 - 96, section->height() - 22 - 34);
  QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(frame.left() + frame.width() / 4, frame.center().y()));
  const double z = result.stations.back().z / 4;
  QVERIFY2(std::fabs(window->StationZ() - z) <= result.stations.back().z / frame.width() + 0.005,
           qPrintable(QString::number(window->StationZ())));
}

void ProfilesTest::classicNodeRatesAreTheMarchsAndPreciseOnesTheFieldsSlope() {
  const CalculationResult classic = SolveDefault(Method::Classic);
  for (std::size_t k : {std::size_t(0), std::size_t(200), classic.stations.size() - 1}) {
    const veltrano::Station& station = classic.stations[k];
    const veltrano::gui::AcrossGap across = veltrano::gui::AcrossGapOf(classic, station.z);
    QCOMPARE(across.shearRate.size(), 21);
    const double dr = (station.rd - classic.inputs.WireRadius) / 20;
    // The march took each interval with its inner node's rate.
    for (int i = 0; i < 20; ++i) {
      const double march = (station.u[std::size_t(i + 1)] - station.u[std::size_t(i)]) / dr;
      QVERIFY2(
          std::fabs(across.shearRate[i].y() - march) <= 2e-4 * std::fabs(march) + 1e-9,
          qPrintable(
              QStringLiteral("station %1 node %2: %3 vs %4").arg(k).arg(i).arg(across.shearRate[i].y()).arg(march)));
    }
  }
  const CalculationResult precise = SolveDefault(Method::Precise);
  const veltrano::gui::AcrossGap across = veltrano::gui::AcrossGapOf(precise, 0.7, 201);
  for (int i = 1; i < 200; i += 20) {
    const double slope = (across.velocity[i + 1].y() - across.velocity[i - 1].y()) /
                         (across.velocity[i + 1].x() - across.velocity[i - 1].x());
    QVERIFY2(std::fabs(across.shearRate[i].y() - slope) <= 1e-2 * std::fabs(slope) + 1e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(across.shearRate[i].y()).arg(slope)));
  }
}

void ProfilesTest::rubberBandZoomsAndResetRestores() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = s.form->Profiles();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  auto* view = window->findChild<QChartView*>("alongDieChart");
  auto* z = static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).front());
  QCOMPARE(z->max(), 2.0);
  // A rectangle over the plot's left half, dragged as a user drags it.
  const QRectF plot = view->chart()->plotArea();
  const QPoint from = view->mapFromScene(plot.topLeft() + QPointF(2, 2));
  const QPoint to = view->mapFromScene(QPointF(plot.center().x(), plot.bottom() - 2));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view->viewport(), &move);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  QVERIFY2(z->max() < 1.2, qPrintable(QString::number(z->max())));
  window->findChild<QAction*>("actionResetZoom")->trigger();
  QCOMPARE(z->min(), 0.0);
  QCOMPARE(z->max(), 2.0);
}

void ProfilesTest::savedPlotsArePicturesOfThePlotArea_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("PNG") << "plots.png";
  QTest::newRow("SVG") << "plots.svg";
}

void ProfilesTest::savedPlotsArePicturesOfThePlotArea() {
  QFETCH(QString, name);
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = s.form->Profiles();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  const QString path = s.Path(name);
  s.runner.fileAnswers.push_back(path);
  window->findChild<QAction*>(name.endsWith("svg") ? "actionSaveSvg" : "actionSavePng")->trigger();
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes.size(), 0);
  const QSize expected = window->PlotArea()->size();
  QVERIFY(expected.width() > 600 && expected.height() > 600);
  if (name.endsWith("svg")) {
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    // The drawing in the window's pixels.
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), expected));
    QImage drawn(expected, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    QVERIFY2(Colours(drawn) > 50, qPrintable(QString::number(Colours(drawn))));
    return;
  }
  const QImage image(path);
  QVERIFY(!image.isNull());
  QCOMPARE(image.size(), expected);
  QVERIFY2(Colours(image) > 50, qPrintable(QString::number(Colours(image))));
}

QTEST_MAIN(ProfilesTest)
#include "profiles_test.moc"
