// View > Profiles driven on the real windows: it opens, follows each new
// result as soon as it exists, draws both methods when both ran on the same
// inputs or two runs side by side, switches station, reads out the curve
// point under the mouse, keeps round ticks in the window's number format at
// every zoom, switches curves and log axes, copies its data, marks stale
// results, fits the screen, and saves pictures with a title block.

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cmath>

#include "calculation/station_table.h"
#include "gui/flow_profiles.h"
#include "gui/plot_ticks.h"
#include "gui/plot_view.h"
#include "gui/profiles_window.h"
#include "gui/window_settings.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"

using veltrano::CalculationResult;
using veltrano::Method;
using veltrano::gui::AxisScale;
using veltrano::gui::PlotView;
using veltrano::gui::ProfilesWindow;
using veltrano::gui::testing::ReadBytes;
using veltrano::gui::testing::WindowSession;

namespace {

PlotView& ViewOf(const ProfilesWindow& window, const char* name) {
  PlotView* view = window.Plot(QString::fromLatin1(name));
  if (view == nullptr) qFatal("no chart %s", name);
  return *view;
}

// The chart's curves by name, with their kind: "P, classic" -> "markers".
QMap<QString, QString> Curves(const PlotView& view) {
  QMap<QString, QString> curves;
  for (const QString& name : view.CurveNames()) curves[name] = view.Style(name).markers ? "markers" : "line";
  return curves;
}

QAbstractSeries* SeriesOf(const PlotView& view, const QString& name) {
  for (QAbstractSeries* series : view.chart()->series()) {
    if (series->name() == name) return series;
  }
  qFatal("no series %s", qPrintable(name));
}

// Where a point of a curve lies in the view.
QPoint PlaceOf(const PlotView& view, const QString& name, QPointF value) {
  const QPointF inChart = view.chart()->mapToPosition(value, SeriesOf(view, name));
  return view.mapFromScene(view.chart()->mapToScene(inChart));
}

CalculationResult SolveDefault(Method method, double wireSpeed = 2000.0, double dieRadius3 = 0.15) {
  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.WireSpeed = wireSpeed;
  params.DieRadius3 = dieRadius3;
  veltrano::SilentView view;
  veltrano::SolveOptions options;
  options.method = method;
  veltrano::CalculationResult result = veltrano::Solve(params, view, options);
  veltrano::AddStationTable(result, view);
  return result;
}

ProfilesWindow* ShownProfiles(WindowSession& s) {
  ProfilesWindow* window = s.form->Profiles();
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) qFatal("the profiles window is not shown");
  return window;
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

// Whether the ticks of an axis are round, inside its range, at least two,
// and labelled in one notation with the decimal symbol given.
QString TickProblem(const PlotView& view, int axis, QChar symbol) {
  const QVector<double> ticks = view.Ticks(axis);
  const QStringList labels = view.TickLabels(axis);
  const auto [low, high] = view.Range(axis);
  if (ticks.size() < 2) return QStringLiteral("%1 ticks").arg(ticks.size());
  if (labels.size() != ticks.size()) return QStringLiteral("labels %1").arg(labels.join(' '));
  const double slack = 1e-9 * (high - low);
  if (ticks.front() < low - slack || ticks.back() > high + slack) return QStringLiteral("a tick outside the range");
  const bool log = view.Scale(axis) == AxisScale::Logarithmic;
  for (int k = 0; k < ticks.size(); ++k) {
    // Round: 1, 2 or 5 significant... the label reads back to the tick.
    QString text = labels[k];
    if (text.contains(symbol == ',' ? '.' : ',')) return QStringLiteral("the other decimal symbol: ") + text;
    if (std::fabs(text.replace(symbol, '.').toDouble() - ticks[k]) > 1e-9 * std::max(1.0, std::fabs(ticks[k])))
      return QStringLiteral("label %1 is not tick %2").arg(labels[k]).arg(ticks[k]);
    if (labels[k].contains('e') != labels[0].contains('e')) return QStringLiteral("two notations");
    if (!log && !labels[k].contains('e') && labels[k].section(symbol, 1).size() != labels[0].section(symbol, 1).size())
      return QStringLiteral("two numbers of decimals: ") + labels.join(' ');
  }
  if (!log) {
    const double step = ticks[1] - ticks[0];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-12));
    if (std::fabs(mantissa - 1) > 1e-9 && std::fabs(mantissa - 2) > 1e-9 && std::fabs(mantissa - 5) > 1e-9)
      return QStringLiteral("step %1").arg(step);
  }
  return {};
}

}  // namespace

class ProfilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void opensAndFollowsTheLatestResultWithBothMethodsOnTheSameInputs();
  void redrawsBeforeTheCompletionDialogCloses();
  void stationFollowsTheSliderAndAClickOnTheSection();
  void classicNodeRatesAreTheMarchsAndPreciseOnesTheFieldsSlope();
  void readoutSnapsToTheNearestPointAndNamesItsCurve_data();
  void readoutSnapsToTheNearestPointAndNamesItsCurve();
  void ticksAreRoundAtEveryZoomInTheWindowsNumbers();
  void legendShowsEachCurvesLookAndSwitchesItOnAndOff();
  void shearRateAndViscosityOfferLogAxes();
  void rubberBandZoomsAndResetRestores();
  void markersOnAnAxissEndShowWhole();
  void copiesDataAsCsvAndTheImage();
  void picturesCarryATitleBlockAtTheChosenSize_data();
  void picturesCarryATitleBlockAtTheChosenSize();
  void aPictureAtTwiceTheResolutionIsTheSameLayout();
  void overlaysTwoRunsWithTheirNames();
  void staleResultsAreMarked();
  void fitsASmallScreenAndRemembersItsSize();
};

void ProfilesTest::initTestCase() { veltrano::gui::testing::UseFreshTestSettings(); }

void ProfilesTest::opensAndFollowsTheLatestResultWithBothMethodsOnTheSameInputs() {
  WindowSession s;
  s.RunThrough("actionRun");
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QTest::keyClick(s.form.get(), Qt::Key_G, Qt::ControlModifier);
  auto* window = s.form->findChild<ProfilesWindow*>("ProfilesWindow");
  QVERIFY(window != nullptr && window->isVisible());
  QCOMPARE(window->windowTitle(), QStringLiteral("Veltrano Profiles"));
  QVERIFY(!window->isModal());
  QCOMPARE(Curves(ViewOf(*window, "alongDieChart")),
           (QMap<QString, QString>{{"P, classic", "markers"}, {"dP/dz, classic", "markers"}, {"Rd", "line"}}));

  // A new result replaces the curves: the inlet pressure is the new one's.
  s.Box("Edit6")->setText("1000");
  s.RunThrough("actionRun");
  const CalculationResult slow = SolveDefault(Method::Classic, 1000.0);
  QCOMPARE(window->Results().latest->inputs.WireSpeed, 1000.0);
  QCOMPARE(ViewOf(*window, "alongDieChart").CurvePoints("P, classic").front().y(), slow.stations.front().p / 1000);
  QCOMPARE(ViewOf(*window, "velocityChart").CurvePoints("classic").size(), 21);

  // The precise method on the same inputs: both, the precise one as lines.
  s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  QCOMPARE(window->Results().latest->method, Method::Precise);
  QVERIFY(window->Results().other != nullptr);
  QCOMPARE(Curves(ViewOf(*window, "alongDieChart")), (QMap<QString, QString>{{"P, classic", "markers"},
                                                                             {"dP/dz, classic", "markers"},
                                                                             {"P, precise", "line"},
                                                                             {"dP/dz, precise", "line"},
                                                                             {"Rd", "line"}}));
  QCOMPARE(Curves(ViewOf(*window, "shearRateChart")),
           (QMap<QString, QString>{{"classic", "markers"},
                                   {"precise", "line"},
                                   {QString::fromUtf8("\xC2\xB1\xCE\xB3\xCC\x87"
                                                      "cr"),
                                    "line"}}));

  // Other inputs: the classic result no longer answers them.
  s.Box("Edit6")->setText("1500");
  s.RunThrough("actionRun");
  QCOMPARE(window->Results().other, nullptr);
  QCOMPARE(Curves(ViewOf(*window, "velocityChart")), (QMap<QString, QString>{{"precise", "line"}}));
  QCOMPARE(s.runner.problems, QStringList());
}

void ProfilesTest::redrawsBeforeTheCompletionDialogCloses() {
  WindowSession s;
  ProfilesWindow* window = ShownProfiles(s);
  QCOMPARE(window->Results().latest, nullptr);
  s.Box("Edit6")->setText("1000");
  // What the plots show while the completion dialog is still open.
  double shownSpeed = 0;
  int shownPoints = 0;
  s.runner.whileShown = [&](QDialog& dialog) {
    if (dialog.objectName() != QLatin1String("FinishForm")) return;
    if (window->Results().latest) shownSpeed = window->Results().latest->inputs.WireSpeed;
    shownPoints = int(ViewOf(*window, "alongDieChart").CurvePoints("P, classic").size());
  };
  s.RunThrough("actionRun");
  QCOMPARE(s.runner.completionTexts.size(), 1);
  QCOMPARE(shownSpeed, 1000.0);
  QVERIFY(shownPoints > 50);
}

void ProfilesTest::stationFollowsTheSliderAndAClickOnTheSection() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  const CalculationResult& result = *window->Results().latest;
  auto* slider = window->findChild<QSlider*>("stationSlider");
  QCOMPARE(slider->maximum(), int(result.stations.size()) - 1);

  QSignalSpy changed(window, &ProfilesWindow::stationChanged);
  for (int index : {0, 150, 350, slider->maximum()}) {
    slider->setValue(index);
    const QVector<QPointF> u = ViewOf(*window, "velocityChart").CurvePoints("classic");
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
      const double march = (station.u[std::size_t(i) + 1] - station.u[std::size_t(i)]) / dr;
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

void ProfilesTest::readoutSnapsToTheNearestPointAndNamesItsCurve_data() {
  QTest::addColumn<QString>("symbol");
  QTest::newRow("point") << ".";
  QTest::newRow("comma") << ",";
}

void ProfilesTest::readoutSnapsToTheNearestPointAndNamesItsCurve() {
  QFETCH(QString, symbol);
  WindowSession s(symbol);
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  PlotView& along = ViewOf(*window, "alongDieChart");
  // A pressure marker near the peak, and the mouse a few pixels beside it.
  const QVector<QPointF> pressure = along.CurvePoints("P, classic");
  const QPointF point = pressure[pressure.size() / 2];
  const QPoint mouse = PlaceOf(along, "P, classic", point) + QPoint(3, -4);
  QMouseEvent move(QEvent::MouseMove, mouse, along.viewport()->mapToGlobal(mouse), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(along.viewport(), &move);
  // The point's own values, not the mouse's position, in the window's numbers.
  const QString expected = QStringLiteral("P, classic:  z = %1 cm,  P = %2 kPa")
                               .arg(QString::number(point.x(), 'g', 6).replace('.', symbol),
                                    QString::number(point.y(), 'g', 6).replace('.', symbol));
  QCOMPARE(window->findChild<QLabel*>("readout")->text(), expected);
  const double mouseP =
      along.chart()
          ->mapToValue(along.chart()->mapFromScene(along.mapToScene(mouse)), SeriesOf(along, "P, classic"))
          .y();
  QVERIFY(std::fabs(mouseP - point.y()) > 0.1);

  // Across the gap: the node of the classic velocity nearest to the mouse.
  PlotView& velocity = ViewOf(*window, "velocityChart");
  const QPointF node = velocity.CurvePoints("classic")[3];
  QCOMPARE(velocity.ReadoutAt(PlaceOf(velocity, "classic", node) + QPoint(-2, 2)),
           QStringLiteral("classic:  r = %1 cm,  u = %2 cm/s")
               .arg(QString::number(node.x(), 'g', 6).replace('.', symbol),
                    QString::number(node.y(), 'g', 6).replace('.', symbol)));
  // Outside the plot area there is nothing to read.
  QCOMPARE(velocity.ReadoutAt(QPoint(1, 1)), QString());
  const QString station = window->findChild<QLabel*>("stationLabel")->text();
  QVERIFY2(station.contains("z = 0" + symbol + "75 cm"), qPrintable(station));
}

void ProfilesTest::ticksAreRoundAtEveryZoomInTheWindowsNumbers() {
  WindowSession s(",");
  s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  for (const char* name : {"alongDieChart", "velocityChart", "shearRateChart", "viscosityChart"}) {
    PlotView& view = ViewOf(*window, name);
    const QRectF plot = view.chart()->plotArea();
    // Zooms into odd corners, as a user's rubber band would, one after another.
    const QList<QRectF> zooms = {
        QRectF(plot.left() + plot.width() * 0.137, plot.top() + plot.height() * 0.21, plot.width() * 0.61,
               plot.height() * 0.47),
        QRectF(plot.left() + plot.width() * 0.33, plot.top() + plot.height() * 0.4, plot.width() * 0.05,
               plot.height() * 0.03),
        QRectF(plot.left() + plot.width() * 0.5, plot.top() + plot.height() * 0.5, plot.width() * 0.002,
               plot.height() * 0.004),
    };
    for (int zoom = -1; zoom < zooms.size(); ++zoom) {
      if (zoom >= 0) view.chart()->zoomIn(zooms[zoom]);
      for (int axis = 0; axis < view.AxisCount(); ++axis) {
        const QString problem = TickProblem(view, axis, QLatin1Char(','));
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 axis %2 zoom %3: %4 (%5)")
                                                   .arg(name)
                                                   .arg(axis)
                                                   .arg(zoom)
                                                   .arg(problem, view.TickLabels(axis).join(' '))));
      }
    }
  }
}

void ProfilesTest::legendShowsEachCurvesLookAndSwitchesItOnAndOff() {
  WindowSession s;
  s.RunThrough("actionRun");
  s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  PlotView& along = ViewOf(*window, "alongDieChart");
  QLegend* legend = along.chart()->legend();
  // Each entry draws its curve's own marker or line.
  QCOMPARE(legend->markerShape(), QLegend::MarkerShapeFromSeries);
  QMap<QString, QString> looks;
  for (QLegendMarker* marker : legend->markers()) {
    if (!marker->isVisible()) continue;
    const auto* series = static_cast<QXYSeries*>(marker->series());
    const auto* scatter = qobject_cast<const QScatterSeries*>(series);
    const QString look =
        scatter ? QStringLiteral("%1 %2").arg(scatter->color().name()).arg(scatter->markerShape())
                : QStringLiteral("%1 line %2").arg(series->pen().color().name()).arg(series->pen().style());
    QVERIFY2(!looks.contains(look), qPrintable(marker->label() + " looks like " + looks.value(look)));
    looks[look] = marker->label();
  }
  QCOMPARE(looks.size(), 5);

  // A click on an entry switches its curve off and on; the entry stays.
  auto markerOf = [&](const QString& name) {
    for (QLegendMarker* marker : legend->markers(SeriesOf(along, name))) return marker;
    qFatal("no legend entry");
  };
  // The steepest fall, far below the other curves.
  const QVector<QPointF> gradients = along.CurvePoints("dP/dz, classic");
  const QPointF gradient =
      *std::min_element(gradients.begin(), gradients.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
  const QPoint place = PlaceOf(along, "dP/dz, classic", gradient);
  QVERIFY(along.ReadoutAt(place).startsWith("dP/dz, classic:"));
  emit markerOf("dP/dz, classic")->clicked();
  QVERIFY(!along.IsCurveShown("dP/dz, classic"));
  QVERIFY(!SeriesOf(along, "dP/dz, classic")->isVisible());
  QVERIFY(markerOf("dP/dz, classic")->isVisible());
  // The read-out no longer snaps to it.
  QVERIFY2(!along.ReadoutAt(place).startsWith("dP/dz, classic:"), qPrintable(along.ReadoutAt(place)));
  emit markerOf("dP/dz, classic")->clicked();
  QVERIFY(along.IsCurveShown("dP/dz, classic") && SeriesOf(along, "dP/dz, classic")->isVisible());

  // A curve switched off across the gap stays off at another station.
  PlotView& velocity = ViewOf(*window, "velocityChart");
  velocity.SetCurveShown("classic", false);
  window->SetStation(window->Station() + 40);
  QVERIFY(!velocity.IsCurveShown("classic"));
  QVERIFY(!SeriesOf(velocity, "classic")->isVisible());
  QVERIFY(SeriesOf(velocity, "precise")->isVisible());
}

void ProfilesTest::shearRateAndViscosityOfferLogAxes() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  const CalculationResult& result = *window->Results().latest;
  const veltrano::gui::AcrossGap across = veltrano::gui::AcrossGapOf(result, window->StationZ());

  PlotView& viscosity = ViewOf(*window, "viscosityChart");
  viscosity.SetScale(1, AxisScale::Logarithmic);
  QCOMPARE(viscosity.Scale(1), AxisScale::Logarithmic);
  // The data stay; the chart holds their logarithms.
  QCOMPARE(viscosity.CurvePoints("classic"), across.viscosity);
  const QList<QPointF> drawn = static_cast<QXYSeries*>(SeriesOf(viscosity, "classic"))->points();
  QCOMPARE(drawn.size(), across.viscosity.size());
  for (int k = 0; k < drawn.size(); ++k) QCOMPARE(drawn[k].y(), std::log10(across.viscosity[k].y()));
  QVERIFY2(TickProblem(viscosity, 1, '.').isEmpty(), qPrintable(TickProblem(viscosity, 1, '.')));
  const auto [low, high] = viscosity.Range(1);
  QVERIFY(low > 0 && low <= across.viscosity.front().y() && high >= across.viscosity.back().y());

  // The shear rate on a log axis is its magnitude, with the critical rate.
  PlotView& shear = ViewOf(*window, "shearRateChart");
  shear.SetScale(1, AxisScale::Logarithmic);
  QVERIFY2(shear.AxisTitle(1).startsWith(QString::fromUtf8("|\xCE\xB3\xCC\x87|")), qPrintable(shear.AxisTitle(1)));
  const QVector<QPointF> magnitude = shear.CurvePoints("classic");
  QCOMPARE(magnitude.size(), across.shearRate.size());
  for (int k = 0; k < magnitude.size(); ++k) QCOMPARE(magnitude[k].y(), std::fabs(across.shearRate[k].y()));
  QVERIFY(
      shear.CurveNames().contains(QString::fromUtf8("\xCE\xB3\xCC\x87"
                                                    "cr")));
  // Back to linear: the signed rate again.
  shear.SetScale(1, AxisScale::Linear);
  QCOMPARE(shear.CurvePoints("classic"), across.shearRate);
}

void ProfilesTest::rubberBandZoomsAndResetRestores() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  PlotView& view = ViewOf(*window, "alongDieChart");
  QCOMPARE(view.Range(0), std::make_pair(0.0, 2.0));
  // A rectangle over the plot's left half, dragged as a user drags it.
  const QRectF plot = view.chart()->plotArea();
  const QPoint from = view.mapFromScene(plot.topLeft() + QPointF(2, 2));
  const QPoint to = view.mapFromScene(QPointF(plot.center().x(), plot.bottom() - 2));
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
  QVERIFY2(view.Range(0).second < 1.2, qPrintable(QString::number(view.Range(0).second)));
  // A right click leaves the zoom alone (it opens the plot's menu).
  QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, to);
  QVERIFY(view.Range(0).second < 1.2);
  window->findChild<QAction*>("actionResetZoom")->trigger();
  QCOMPARE(view.Range(0), std::make_pair(0.0, 2.0));
}

void ProfilesTest::markersOnAnAxissEndShowWhole() {
  // The velocity starts at the wire speed, a round 2000, and the pressure
  // ends at 0: a round axis that ended there would cut those markers in half.
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  const QList<std::pair<const char*, QString>> curves = {{"alongDieChart", "P, classic"},
                                                         {"alongDieChart", "dP/dz, classic"},
                                                         {"velocityChart", "classic"},
                                                         {"shearRateChart", "classic"},
                                                         {"viscosityChart", "classic"}};
  for (const auto& [name, curve] : curves) {
    const PlotView& view = ViewOf(*window, name);
    const QRectF plot = view.chart()->plotArea();
    const qreal half = view.Style(curve).markerSize / 2;
    for (const QPointF& point : view.CurvePoints(curve)) {
      const qreal y = view.chart()->mapToPosition(point, SeriesOf(view, curve)).y();
      QVERIFY2(y >= plot.top() + half && y <= plot.bottom() - half,
               qPrintable(QStringLiteral("%1, %2: %3 at %4 in %5..%6")
                              .arg(name, curve)
                              .arg(point.y())
                              .arg(y)
                              .arg(plot.top())
                              .arg(plot.bottom())));
    }
  }
}

void ProfilesTest::copiesDataAsCsvAndTheImage() {
  WindowSession s(",");
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  const CalculationResult& result = *window->Results().latest;
  PlotView& along = ViewOf(*window, "alongDieChart");
  along.CopyData();
  const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.front(), QStringLiteral("curve,z (cm),quantity,value"));
  int rows = 0;
  for (const QString& name : along.CurveNames()) rows += int(along.CurvePoints(name).size());
  QCOMPARE(lines.size(), rows + 1);
  // Numbers with "." whatever the window's symbol, exact to the last bit.
  QCOMPARE(lines[1].section(',', 0, 1), QStringLiteral("\"P, classic\""));
  QCOMPARE(lines[1].section(',', 3, 3), QStringLiteral("P (kPa)"));
  QCOMPARE(lines[1].section(',', 2, 2).toDouble(), result.stations.front().z);
  QCOMPARE(lines[1].section(',', 4, 4).toDouble(), result.stations.front().p / 1000);
  const QString bore = lines.filter(QRegularExpression("^Rd,")).last();
  QCOMPARE(bore.section(',', 1, 1).toDouble(), result.stations.back().z);
  QCOMPARE(bore.section(',', 3, 3).toDouble(), result.stations.back().rd);

  along.CopyImage();
  const QImage image = QApplication::clipboard()->image();
  QCOMPARE(image.size(), along.size() * along.devicePixelRatio());
}

void ProfilesTest::picturesCarryATitleBlockAtTheChosenSize_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("PNG") << "plots.png";
  QTest::newRow("SVG") << "plots.svg";
}

void ProfilesTest::picturesCarryATitleBlockAtTheChosenSize() {
  QFETCH(QString, name);
  WindowSession s(",");
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  window->SetCaseName("die seven");
  window->SetStale(true);
  const QString path = s.Path(name);
  s.runner.answer = PictureSize(1500, 1100, 150);
  s.runner.fileAnswers.emplace_back(path);
  window->findChild<QAction*>(name.endsWith("svg") ? "actionSaveSvg" : "actionSavePng")->trigger();
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes.size(), 0);
  // At 150 dpi, the layout of 1500 x 1100 pixels at 96 dpi is 960 x 704.
  const QSize layout(960, 704);
  if (name.endsWith("svg")) {
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), layout));
    // The title block, written as text: the case, the method, the date,
    // the stale mark; the slider's caption is not there.
    const QString text = QString::fromUtf8(ReadBytes(path));
    for (const QString& part :
         {QStringLiteral("die seven"), QStringLiteral("classic method"), QDate::currentDate().toString("yyyy-MM-dd"),
          QStringLiteral("stale"), QStringLiteral("U = 2000 cm/s")}) {
      QVERIFY2(text.contains(part), qPrintable(part));
    }
    QVERIFY(!text.contains("Station:"));
    QVERIFY(text.contains("Along the die"));
    return;
  }
  const QImage image(path);
  QCOMPARE(image.size(), QSize(1500, 1100));
  QCOMPARE(std::lround(image.dotsPerMeterX() * 0.0254), 150L);
  // The size is remembered for the next picture.
  s.runner.answer = [](QDialog& dialog) {
    QCOMPARE(dialog.findChild<QSpinBox*>("widthSpin")->value(), 1500);
    QCOMPARE(dialog.findChild<QSpinBox*>("dpiSpin")->value(), 150);
    dialog.reject();
  };
  window->findChild<QAction*>("actionSavePng")->trigger();
  QCOMPARE(s.runner.fileDialogs, 1);
}

void ProfilesTest::aPictureAtTwiceTheResolutionIsTheSameLayout() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  QVERIFY(window->SavePlots(s.Path("single.png"), {QSize(900, 700), 96}));
  QVERIFY(window->SavePlots(s.Path("double.png"), {QSize(1800, 1400), 192}));
  const QImage single = QImage(s.Path("single.png")).convertToFormat(QImage::Format_RGB32);
  const QImage fine = QImage(s.Path("double.png"))
                          .scaled(900, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
  QCOMPARE(fine.size(), single.size());
  // The same drawing, finer: the two differ only at the edges of lines and letters.
  double difference = 0;
  int colours = 0;
  QSet<QRgb> seen;
  for (int y = 0; y < single.height(); ++y) {
    for (int x = 0; x < single.width(); ++x) {
      const QRgb a = single.pixel(x, y), b = fine.pixel(x, y);
      difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      if (x % 7 == 0 && y % 7 == 0) seen.insert(a);
    }
  }
  colours = int(seen.size());
  difference /= 3.0 * single.width() * single.height();
  QVERIFY2(colours > 50, qPrintable(QString::number(colours)));
  QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
  // And a different drawing differs more: the same picture one station on.
  window->SetStation(window->Station() + 200);
  QVERIFY(window->SavePlots(s.Path("other.png"), {QSize(900, 700), 96}));
  const QImage other = QImage(s.Path("other.png")).convertToFormat(QImage::Format_RGB32);
  double otherDifference = 0;
  for (int y = 0; y < single.height(); ++y) {
    for (int x = 0; x < single.width(); ++x) {
      const QRgb a = single.pixel(x, y), b = other.pixel(x, y);
      otherDifference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  }
  otherDifference /= 3.0 * single.width() * single.height();
  QVERIFY2(otherDifference > difference, qPrintable(QStringLiteral("%1 %2").arg(otherDifference).arg(difference)));
}

void ProfilesTest::overlaysTwoRunsWithTheirNames() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  const CalculationResult a = SolveDefault(Method::Classic), b = SolveDefault(Method::Precise, 1000.0);
  window->ShowComparison(a, b, "run 1", "run 2");
  QVERIFY(window->IsComparison());
  PlotView& along = ViewOf(*window, "alongDieChart");
  QCOMPARE(Curves(along), (QMap<QString, QString>{{"P, run 1 (classic)", "markers"},
                                                  {"dP/dz, run 1 (classic)", "markers"},
                                                  {"P, run 2 (precise)", "line"},
                                                  {"dP/dz, run 2 (precise)", "line"},
                                                  {"Rd", "line"}}));
  QVERIFY(along.Style("P, run 1 (classic)").colour != along.Style("P, run 2 (precise)").colour);
  QCOMPARE(along.CurvePoints("P, run 2 (precise)").front().y(), b.stations.front().p / 1000);
  // Across the gap, each run at the station's z.
  PlotView& velocity = ViewOf(*window, "velocityChart");
  QCOMPARE(velocity.CurvePoints("run 1 (classic)").size(), 21);
  QCOMPARE(velocity.CurvePoints("run 2 (precise)").front().y(), 1000.0);

  // Two classic runs of different bores: their own markers and bores.
  const CalculationResult narrow = SolveDefault(Method::Classic, 2000.0, 0.13);
  window->ShowComparison(a, narrow, "wide", "narrow");
  QCOMPARE(along.CurveNames().filter(QRegularExpression("^Rd")),
           (QStringList{"Rd, wide (classic)", "Rd, narrow (classic)"}));
  const veltrano::gui::CurveStyle wide = along.Style("P, wide (classic)"), small = along.Style("P, narrow (classic)");
  QVERIFY(wide.shape != small.shape && wide.colour != small.colour);
  QCOMPARE(along.CurvePoints("Rd, narrow (classic)").back().y(), 0.13);

  // The next result ends the overlay.
  s.RunThrough("actionRun");
  QVERIFY(!window->IsComparison());
  QCOMPARE(Curves(ViewOf(*window, "velocityChart")), (QMap<QString, QString>{{"classic", "markers"}}));
}

void ProfilesTest::staleResultsAreMarked() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  auto* banner = window->findChild<QLabel*>("staleBanner");
  QVERIFY(!banner->isVisible());
  window->SetStale(true);
  QVERIFY(window->IsStale() && banner->isVisible());
  // A new result is not stale.
  s.RunThrough("actionRun");
  QVERIFY(!window->IsStale() && !banner->isVisible());
}

void ProfilesTest::fitsASmallScreenAndRemembersItsSize() {
  WindowSession s;
  s.RunThrough("actionRun");
  ProfilesWindow* window = ShownProfiles(s);
  // 1366 x 768 at 150 %: 910 x 512 points, less a panel and the title bar.
  const QSize smallest = window->minimumSizeHint();
  QVERIFY2(smallest.width() <= 900 && smallest.height() <= 440,
           qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
  const QRect screen = window->screen()->availableGeometry();
  QVERIFY(window->width() <= screen.width() && window->height() <= screen.height());
  // There the plots keep a readable size and scroll, rather than squeeze.
  window->resize(900, 440);
  QCoreApplication::processEvents();
  for (const char* name : {"alongDieChart", "velocityChart", "shearRateChart", "viscosityChart"}) {
    QVERIFY2(ViewOf(*window, name).height() >= 170, name);
  }
  auto* scroll = window->findChild<QScrollArea*>("plotScroll");
  QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
  window->resize(640, 470);
  window->close();
  // A window made afresh takes the size the last one had.
  ProfilesWindow again(s.runner);
  QCOMPARE(again.size(), QSize(640, 470));
}

QTEST_MAIN(ProfilesTest)
#include "profiles_test.moc"
