// The profiles window with thermal results calculated by the core: the
// temperature over the die section as a colour map holds the field at the
// stations' nodes, T(r) across the gap is the field's at the chosen
// station and follows the slider, two thermal runs overlay, other methods
// show no temperature view, and the read-out, the copies and the pictures
// carry the temperatures in the window's number format.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "calculation/solve.h"
#include "calculation/station_table.h"
#include "gui/plot_ticks.h"
#include "gui/plot_view.h"
#include "gui/profiles_window.h"
#include "gui/sweep_map.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"
#include "model/melt_json.h"
#include "scripted_modal_runner.h"

using veltrano::CalculationResult;
using veltrano::Method;
using veltrano::gui::PlotView;
using veltrano::gui::ProfilesWindow;
using veltrano::gui::ResultPair;
using veltrano::gui::SweepMap;

namespace {

using Shared = std::shared_ptr<const CalculationResult>;

// The melt description's form example (no material's numbers).
const char* const kMelt = R"({
  "name": "LDPE, example grade",
  "model": "carreau-yasuda",
  "parameters": {"eta0": 5000.0, "eta_inf": 0.0, "lambda": 0.5, "n": 0.35, "a": 0.8},
  "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
  "density": 760.0, "heat_capacity": 2500.0, "thermal_conductivity": 0.25
})";

veltrano::ParameterSet DefaultDie(double wireSpeed) {
  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.WireSpeed = wireSpeed;
  return params;
}

// A die by the method given, with its station table; the melt at 200 degC,
// and by default the die wall too.
Shared Solve(Method method, const veltrano::ParameterSet& params, double dieTemperature = 200,
             const veltrano::MeltDescription& melt = veltrano::ParseMeltDescription(kMelt)) {
  veltrano::CaseInputs inputs(params);
  if (method != Method::Classic) {
    inputs = veltrano::CaseInputs(params, std::make_shared<const veltrano::MeltDescription>(melt), 200.0);
  }
  if (method == Method::Thermal) inputs.dieTemperature = veltrano::BoundaryTemperature{false, dieTemperature};
  veltrano::SilentView view;
  veltrano::SolveOptions options;
  options.method = method;
  auto result = std::make_shared<CalculationResult>(veltrano::Solve(inputs, view, options));
  if (!result->converged) qFatal("no convergence: %s", result->failure.c_str());
  veltrano::AddStationTable(*result, view);
  return result;
}

// The core's own temperature at (r, z); the last station may lie a
// rounding past the die's end.
double FieldT(const CalculationResult& result, double r, double z) {
  return result.thermal->field->At(r, std::min(z, result.inputs.DieLength1 + result.inputs.DieLength2));
}

class Window {
 public:
  explicit Window(QChar symbol = QLatin1Char('.')) : window(modal, nullptr, [symbol] { return symbol; }) {
    window.resize(1200, 1100);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("the profiles window is not shown");
  }
  PlotView& Plot(const char* name) const {
    PlotView* view = window.Plot(QString::fromLatin1(name));
    if (view == nullptr) qFatal("no chart %s", name);
    return *view;
  }
  SweepMap& Map() const { return *window.TemperatureMap(); }

  veltrano::gui::testing::ScriptedModalRunner modal;
  ProfilesWindow window;
};

}  // namespace

class ThermalProfilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void mapHoldsTheFieldAtTheStationsNodes();
  void temperatureAcrossTheGapIsTheFieldsAtTheStation();
  void otherMethodsShowNoTemperatureView();
  void overlaysTwoThermalRuns();
  void readoutAndClickNameTheNodeInTheWindowsNumbers();
  void copiesAndPicturesCarryTheTemperatures();
  void regionsMarkTheMaxTemperatureAndBackflow();

 private:
  Shared thermal_, hotDie_, precise_, classic_;
};

void ThermalProfilesTest::initTestCase() {
  veltrano::gui::testing::UseFreshTestSettings();
  // Slow enough that the heating shows, quick enough for the quick loop.
  thermal_ = Solve(Method::Thermal, DefaultDie(600));
  hotDie_ = Solve(Method::Thermal, DefaultDie(600), 230);
  precise_ = Solve(Method::Precise, DefaultDie(600));
  classic_ = Solve(Method::Classic, DefaultDie(600));
}

void ThermalProfilesTest::mapHoldsTheFieldAtTheStationsNodes() {
  Window w;
  w.window.SetResults(ResultPair{thermal_, nullptr});
  SweepMap& map = w.Map();
  QVERIFY(map.isVisible());
  const veltrano::gui::MapData& data = map.Data();
  const auto& stations = thermal_->stations;
  // Extent: every station along the die, the gap from the wire (0) to the bore (1).
  QCOMPARE(data.xs.size(), stations.size());
  QCOMPARE(data.xs.front(), 0.0);
  QCOMPARE(data.xs.back(), stations.back().z);
  QCOMPARE(data.ys.size(), std::size_t(veltrano::kStationPoints));
  QCOMPARE(data.ys.front(), 0.0);
  QCOMPARE(data.ys.back(), 1.0);
  const std::vector<double>& t = data.quantities.at(0).values;
  const std::vector<double>& r = data.quantities.at(1).values;
  QCOMPARE(t.size(), stations.size() * veltrano::kStationPoints);
  const double R = thermal_->inputs.WireRadius;
  double low = t.front(), high = t.front();
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const veltrano::Station& station = stations[k];
    for (int j = 0; j < veltrano::kStationPoints; ++j) {
      const std::size_t node = k * veltrano::kStationPoints + std::size_t(j);
      const double radius = R + (station.rd - R) * j / (veltrano::kStationPoints - 1);
      QCOMPARE(r[node], radius);
      QCOMPARE(t[node], FieldT(*thermal_, radius, station.z));
      low = std::min(low, t[node]), high = std::max(high, t[node]);
    }
    // The station table's wire and wall temperatures are the map's edges.
    const auto& edges = station.temperatures.value();
    QVERIFY(std::fabs(t[k * veltrano::kStationPoints] - edges[0]) < 1e-9);
    QVERIFY(std::fabs(t[k * veltrano::kStationPoints + veltrano::kStationPoints - 1] - edges[2]) < 1e-9);
  }
  // A melt without a max temperature, flowing forwards everywhere: no region.
  QVERIFY(data.overlays.empty());
  // The melt is heated, and enters at its temperature across the gap.
  QVERIFY2(high - low > 1, qPrintable(QString::number(high - low)));
  for (int j = 0; j < veltrano::kStationPoints; ++j) QVERIFY(std::fabs(t[std::size_t(j)] - 200) < 1e-6);
  // Its hottest node is no hotter than the core's largest temperature.
  QVERIFY(high <= thermal_->thermal->maxTemperature + 1e-9);
  // The colour bar's levels are round values inside the range, in degC.
  const std::vector<double> levels = map.Levels();
  QVERIFY(levels.size() >= 2);
  QVERIFY(levels.front() >= low - 1e-9 && levels.back() <= high + 1e-9);
  QVERIFY(
      map.Title().contains(QString::fromUtf8("T (\xC2\xB0"
                                             "C)")));
}

void ThermalProfilesTest::temperatureAcrossTheGapIsTheFieldsAtTheStation() {
  Window w;
  w.window.SetResults(ResultPair{thermal_, nullptr});
  PlotView& chart = w.Plot("temperatureChart");
  QVERIFY(chart.isVisible());
  QCOMPARE(chart.CurveNames(), QStringList{"thermal"});
  const auto& stations = thermal_->stations;
  const int last = int(stations.size()) - 1;
  QList<int> stationX;
  // The inlet, the first taper's middle (where the window starts), the exit.
  for (int index : {w.window.Station(), 0, last}) {
    w.window.SetStation(index);
    const veltrano::Station& station = stations[std::size_t(index)];
    const QVector<QPointF> points = chart.CurvePoints("thermal");
    QVERIFY(points.size() > 20);
    QCOMPARE(points.front().x(), thermal_->inputs.WireRadius);
    QVERIFY(std::fabs(points.back().x() - station.rd) < 1e-12);
    for (const QPointF& p : points) QCOMPARE(p.y(), FieldT(*thermal_, p.x(), station.z));
    // Its ends are the station table's wire and wall temperatures.
    QVERIFY(std::fabs(points.front().y() - (*station.temperatures)[0]) < 1e-9);
    QVERIFY(std::fabs(points.back().y() - (*station.temperatures)[2]) < 1e-9);
    // Its axis spans the temperatures, not down to 0 degC, with round ticks
    // even where the melt is uniform (the inlet).
    const auto [low, high] = chart.Range(1);
    const auto [coolest, hottest] =
        std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    QVERIFY(low <= coolest->y() && hottest->y() <= high);
    QVERIFY2(high - low < 10 * std::max(1.0, hottest->y() - coolest->y()), qPrintable(QString::number(low)));
    QVERIFY(chart.Ticks(1).size() >= 2);
    // The velocity beside it is at the same station.
    QCOMPARE(w.Plot("velocityChart").CurvePoints("thermal").size(), points.size());
    stationX << w.window.TemperatureMap()->property("stationX").toInt();
  }
  // The map's station line moves with the slider.
  QVERIFY(stationX[1] < stationX[0] && stationX[0] < stationX[2]);
  // The inlet's melt is uniform; downstream it is not.
  const QVector<QPointF> exit = chart.CurvePoints("thermal");
  const auto [coolest, hottest] =
      std::minmax_element(exit.begin(), exit.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
  QVERIFY(hottest->y() - coolest->y() > 1);
  QCOMPARE(chart.AxisTitle(1), QString::fromUtf8("T (\xC2\xB0"
                                                 "C)"));
}

void ThermalProfilesTest::otherMethodsShowNoTemperatureView() {
  Window w;
  struct Row {
    const char* what;
    ResultPair results;
    bool shown;
  };
  const Row rows[] = {
      {"classic", {classic_, nullptr}, false},
      {"precise", {precise_, nullptr}, false},
      {"thermal", {thermal_, nullptr}, true},
      {"no result", {}, false},
      {"precise beside thermal", {precise_, thermal_}, true},
  };
  // The vertical room between two views of the plot area, in pixels.
  auto* area = w.window.findChild<QWidget*>("plotArea");
  auto gapBetween = [area](const QWidget& upper, const QWidget& lower) {
    return lower.mapTo(area, QPoint(0, 0)).y() - (upper.mapTo(area, QPoint(0, 0)).y() + upper.height());
  };
  const QWidget& section = *w.window.findChild<QWidget*>("sectionPicture");
  const QWidget& slider = *w.window.findChild<QWidget*>("stationSlider");
  for (const Row& row : rows) {
    w.window.SetResults(row.results);
    QCoreApplication::processEvents();
    QVERIFY2(w.Plot("temperatureChart").isVisible() == row.shown, row.what);
    QVERIFY2(w.Map().isVisible() == row.shown, row.what);
    // The other plots stay.
    QVERIFY2(w.Plot("viscosityChart").isVisible(), row.what);
    // A hidden map leaves no blank band: the station row follows the
    // section at the grid's spacing, as it follows a shown map.
    const int gap = row.shown ? gapBetween(w.Map(), slider) : gapBetween(section, slider);
    QVERIFY2(gap <= 16, qPrintable(QStringLiteral("%1: %2 px").arg(QLatin1String(row.what)).arg(gap)));
    if (row.shown) QVERIFY2(w.Map().height() >= 170, row.what);
  }
  // With the thermal views too the window fits 1366 x 768 at 150 % (910 x
  // 512 points, less a panel and the title bar): its plot area scrolls.
  const QSize smallest = w.window.minimumSizeHint();
  QVERIFY2(smallest.width() <= 900 && smallest.height() <= 440,
           qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
  // Beside an isothermal run, T(r) is the thermal run's alone, drawn as a line.
  QCOMPARE(w.Plot("temperatureChart").CurveNames(), QStringList{"thermal"});
  QVERIFY(!w.Plot("temperatureChart").Style("thermal").markers);
  QVERIFY(w.Plot("velocityChart").Style("thermal").colour != w.Plot("velocityChart").Style("precise").colour);
}

void ThermalProfilesTest::overlaysTwoThermalRuns() {
  Window w;
  w.window.ShowComparison(*thermal_, *hotDie_, "run 1", "run 2");
  PlotView& chart = w.Plot("temperatureChart");
  QCOMPARE(chart.CurveNames(), (QStringList{"run 1 (thermal)", "run 2 (thermal)"}));
  const double z = w.window.StationZ();
  const QVector<QPointF> one = chart.CurvePoints("run 1 (thermal)"), two = chart.CurvePoints("run 2 (thermal)");
  // The hotter die's wall is at its own temperature.
  QVERIFY(std::fabs(one.back().y() - FieldT(*thermal_, one.back().x(), z)) < 1e-12);
  QVERIFY(std::fabs(two.back().y() - FieldT(*hotDie_, two.back().x(), z)) < 1e-12);
  QVERIFY(two.back().y() > one.back().y() + 10);
  QVERIFY(chart.Style("run 1 (thermal)").colour != chart.Style("run 2 (thermal)").colour);
  // The map is the first run's, named.
  QVERIFY(w.Map().Title().startsWith("Temperature of run 1 (thermal)"));
  QCOMPARE(w.Map().Data().quantities.at(0).values.back(),
           FieldT(*thermal_, thermal_->stations.back().rd, thermal_->stations.back().z));
  // A classic run beside a thermal one: T(r) of the thermal one only.
  w.window.ShowComparison(*classic_, *thermal_, "run 1", "run 2");
  QCOMPARE(chart.CurveNames(), QStringList{"run 2 (thermal)"});
  QVERIFY(w.Map().isVisible());
  QVERIFY(w.Map().Title().startsWith("Temperature of run 2 (thermal)"));
}

void ThermalProfilesTest::readoutAndClickNameTheNodeInTheWindowsNumbers() {
  for (const QChar symbol : {QLatin1Char('.'), QLatin1Char(',')}) {
    Window w(symbol);
    w.window.SetResults(ResultPair{thermal_, nullptr});
    SweepMap& map = w.Map();
    // A node near the exit, by the wire.
    const std::size_t station = thermal_->stations.size() - 3, node = station * veltrano::kStationPoints + 2;
    const QPoint at = map.PlaceOf(node);
    QMouseEvent move(QEvent::MouseMove, at + QPoint(1, -1), map.mapToGlobal(at + QPoint(1, -1)), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(&map, &move);
    const QString readout = w.window.findChild<QLabel*>("readout")->text();
    const QChar other = symbol == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const double r = map.Data().quantities.at(1).values[node], t = map.Data().quantities.at(0).values[node];
    QVERIFY2(readout.startsWith(QStringLiteral("z = ") +
                                veltrano::gui::DisplayNumber(thermal_->stations[station].z, symbol) + " cm"),
             qPrintable(readout));
    QVERIFY2(readout.contains(QString::fromUtf8("T = ") + veltrano::gui::DisplayNumber(t, symbol) +
                              QString::fromUtf8(" \xC2\xB0"
                                                "C")),
             qPrintable(readout));
    QVERIFY2(readout.contains(QStringLiteral("r = ") + veltrano::gui::DisplayNumber(r, symbol) + " cm"),
             qPrintable(readout));
    for (const QString& label : map.LevelLabels() + map.TickLabels(true) + map.TickLabels(false)) {
      QVERIFY2(!label.contains(other), qPrintable(label));
    }
    // A click picks the node's station, and the line moves there.
    QSignalSpy moved(&w.window, &ProfilesWindow::stationChanged);
    QTest::mouseClick(&map, Qt::LeftButton, {}, at);
    QCOMPARE(w.window.Station(), int(station));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(map.property("stationX").toInt(), at.x());
  }
}

void ThermalProfilesTest::copiesAndPicturesCarryTheTemperatures() {
  Window w(QLatin1Char(','));
  w.window.SetResults(ResultPair{thermal_, nullptr});
  SweepMap& map = w.Map();
  // The map's data as CSV: every node, numbers with "." in their exact form.
  map.findChild<QAction*>("copyTemperatureDataAction")->trigger();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  QVERIFY(copied->hasFormat("text/csv"));
  const QStringList rows = copied->text().split('\n', Qt::SkipEmptyParts);
  QCOMPARE(rows.front(), QStringLiteral("z (cm),r (cm),gap,T (degC)"));
  QCOMPARE(rows.size() - 1, int(thermal_->stations.size()) * veltrano::kStationPoints);
  const QStringList last = rows.back().split(',');
  QCOMPARE(last.size(), 4);
  const veltrano::Station& exit = thermal_->stations.back();
  QCOMPARE(last[0].toDouble(), exit.z);
  QCOMPARE(last[1].toDouble(), exit.rd);
  QCOMPARE(last[2].toDouble(), 1.0);
  QCOMPARE(last[3].toDouble(), FieldT(*thermal_, exit.rd, exit.z));
  map.findChild<QAction*>("copyTemperatureImageAction")->trigger();
  QCOMPARE(QApplication::clipboard()->image().size(), map.size());
  // T(r) copies as the other plots do.
  const QStringList chartRows = w.Plot("temperatureChart").DataCsv().split('\n');
  QCOMPARE(chartRows[0], QStringLiteral("curve,r (cm),quantity,value"));
  QVERIFY(
      chartRows[1].startsWith(QString::fromUtf8("thermal,0.05,T (\xC2\xB0"
                                                "C),")));

  // Pictures: the map and T(r) with their titles and the window's numbers.
  QTemporaryDir dir;
  const QString svg = dir.filePath("profiles.svg"), png = dir.filePath("profiles.png");
  w.window.SetStale(true);
  QVERIFY(w.window.SavePlots(svg, veltrano::gui::PictureSize{QSize(1400, 1300), 96}));
  QVERIFY(w.window.SavePlots(png, veltrano::gui::PictureSize{QSize(1400, 1300), 96}));
  QFile file(svg);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  QVERIFY(text.contains(QStringLiteral("Temperature at z = ") +
                        veltrano::gui::DisplayNumber(w.window.StationZ(), QLatin1Char(',')) + " cm"));
  QVERIFY(
      text.contains(QString::fromUtf8("Temperature T (\xC2\xB0"
                                      "C) over z")));
  QVERIFY(text.contains(map.LevelLabels().back()));
  QVERIFY(text.contains("stale"));
  // The title block names the melt and the boundaries in place of the four
  // constants it does not use, and the run's temperatures.
  const QString degrees = QString::fromUtf8(
      " \xC2\xB0"
      "C");
  for (const QString& part :
       {QStringLiteral("melt: LDPE, example grade at 200") + degrees, QStringLiteral("die wall 200") + degrees,
        QStringLiteral("wire 200") + degrees,
        QStringLiteral("mean exit temperature ") +
            veltrano::gui::DisplayNumber(thermal_->thermal->outletMeanTemperature, QLatin1Char(','), 4) + degrees,
        QStringLiteral("largest ") +
            veltrano::gui::DisplayNumber(thermal_->thermal->maxTemperature, QLatin1Char(','), 4) + degrees}) {
    QVERIFY2(text.contains(part), qPrintable(part));
  }
  QVERIFY(!text.contains("eta0 ="));
  QCOMPARE(QImage(png).size(), QSize(1400, 1300));
}

void ThermalProfilesTest::regionsMarkTheMaxTemperatureAndBackflow() {
  // A wide inlet and no inlet pressure: the pressure the taper builds drives
  // the melt by the bore backwards; a low max temperature is passed by the wire.
  veltrano::ParameterSet die = DefaultDie(600);
  die.InletPressure = 0;
  die.DieRadius1 = 0.6;
  die.DieRadius2 = 0.3;
  veltrano::MeltDescription melt = veltrano::ParseMeltDescription(kMelt);
  melt.maxTemperature = 205;
  const Shared result = Solve(Method::Thermal, die, 200, melt);
  const veltrano::ThermalResults& heat = *result->thermal;
  QVERIFY(heat.backflow && heat.maxTemperature > 205);
  Window w(QLatin1Char(','));
  w.window.SetResults(ResultPair{result, nullptr});
  const veltrano::gui::MapData& data = w.Map().Data();
  QCOMPARE(data.overlays.size(), std::size_t(2));
  // Degradation: where T passes the limit, from the same values as the colours.
  const veltrano::gui::MapOverlay& hot = data.overlays[0];
  QCOMPARE(hot.label, QString::fromUtf8("above the melt's max temperature, 205 \xC2\xB0"
                                        "C"));
  QCOMPARE(hot.values, data.quantities[0].values);
  QCOMPARE(hot.low, 205.0);
  // Backflow: the region the march reported, which holds every node where
  // the station table's velocity is clearly negative (beyond a quarter of
  // its most negative value: the region's edges are the energy grid's).
  const veltrano::gui::MapOverlay& back = data.overlays[1];
  QVERIFY(back.label.startsWith("melt flows backwards"));
  QCOMPARE(back.values.size(), data.quantities[0].values.size());
  double slowest = 0;
  for (const veltrano::Station& station : result->stations) {
    slowest = std::min(slowest, *std::min_element(station.u.begin(), station.u.end()));
  }
  QVERIFY(slowest < 0);
  int backwards = 0;
  for (std::size_t k = 0; k < result->stations.size(); ++k) {
    for (int j = 0; j < veltrano::kStationPoints; ++j) {
      if (result->stations[k].u[std::size_t(j)] > 0.25 * slowest) continue;
      ++backwards;
      QCOMPARE(back.values[k * veltrano::kStationPoints + std::size_t(j)], 1.0);
    }
  }
  QVERIFY(backwards > 5);
  // The wire's nodes are never in it.
  for (std::size_t k = 0; k < result->stations.size(); ++k) {
    QCOMPARE(back.values[k * veltrano::kStationPoints], 0.0);
  }
  // Both in the legend.
  const QStringList legend = w.Map().LegendEntries();
  QVERIFY(legend.contains(hot.label) && legend.contains(back.label));
}

QTEST_MAIN(ThermalProfilesTest)
#include "thermal_profiles_test.moc"
