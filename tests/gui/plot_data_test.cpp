// The plots' numbers without a window: round ticks and their labels, and
// the sweep map's sampling, contours and masks, checked against facts that
// do not come from the code (a plane's contours are straight lines where
// the plane has the level; a failed point stays masked).

#include <QTest>
#include <cmath>
#include <limits>

#include "gui/map_field.h"
#include "gui/plot_ticks.h"

using veltrano::gui::ContourLine;
using veltrano::gui::MapGrid;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The step of evenly spaced ticks, and whether it is 1, 2 or 5 times a power of ten.
bool RoundStep(const QVector<double>& ticks, double& step) {
  step = ticks[1] - ticks[0];
  for (int k = 1; k < ticks.size(); ++k) {
    if (std::fabs(ticks[k] - ticks[k - 1] - step) > 1e-9 * std::fabs(step)) return false;
  }
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-12));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (std::fabs(mantissa - m) < 1e-9) return true;
  }
  return false;
}

// A plane over a grid with uneven spacing.
MapGrid Plane(double a, double b) {
  MapGrid grid;
  grid.xs = {0, 0.5, 2, 3, 4.5};
  grid.ys = {-1, 0, 1.5, 4};
  for (double x : grid.xs) {
    for (double y : grid.ys) grid.values.push_back(a * x + b * y);
  }
  return grid;
}

}  // namespace

class PlotDataTest : public QObject {
  Q_OBJECT

 private slots:
  void niceTicksAreRoundAndAtLeastTwo_data();
  void niceTicksAreRoundAndAtLeastTwo();
  void logTicks_data();
  void logTicks();
  void labelsShareOneNotationPerAxis_data();
  void labelsShareOneNotationPerAxis();
  void samplesOfAPlaneAreThePlane();
  void contoursOfAPlaneAreStraightLinesAtTheirLevel();
  void aFailedPointStaysMasked();
  void descendingAxesGiveTheSameMap();
  void saddlesAndClosedLoops();
};

void PlotDataTest::niceTicksAreRoundAndAtLeastTwo_data() {
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<int>("count");
  QTest::newRow("a zoom that gave -156.7 / 895.5") << -156.7 << 1043.2 << 5;
  QTest::newRow("unit range") << 0.0 << 1.0 << 5;
  QTest::newRow("a deep zoom") << 0.35818 << 0.35823 << 5;
  QTest::newRow("pressure in Pa") << 9.1e5 << 1.07e6 << 5;
  QTest::newRow("negative gradient") << -268.7 << -3.2 << 5;
  QTest::newRow("narrower than one step of the count") << 0.999 << 1.0011 << 8;
  QTest::newRow("one tick asked for") << 2.0 << 3.0 << 1;
  QTest::newRow("tiny numbers") << 3.1e-9 << 3.4e-9 << 4;
}

void PlotDataTest::niceTicksAreRoundAndAtLeastTwo() {
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(int, count);
  const QVector<double> ticks = veltrano::gui::NiceTicks(low, high, count);
  QVERIFY2(ticks.size() >= 2, qPrintable(QString::number(ticks.size())));
  QVERIFY(ticks.size() <= 3 * count + 2);
  const double slack = 1e-9 * (high - low);
  QVERIFY(ticks.front() >= low - slack && ticks.back() <= high + slack);
  double step;
  QVERIFY2(RoundStep(ticks, step), qPrintable(QString::number(step, 'g', 17)));
  // Each tick a whole multiple of the step, as written in decimal.
  for (double tick : ticks) QVERIFY(std::fabs(tick / step - std::round(tick / step)) < 1e-6);
  // Nothing fits between the range's ends and the outer ticks.
  QVERIFY(ticks.front() - step < low - slack && ticks.back() + step > high + slack);
  QVERIFY(veltrano::gui::NiceTicks(1, 1, 5).isEmpty());
  QVERIFY(veltrano::gui::NiceTicks(0, kNaN, 5).isEmpty());
}

void PlotDataTest::logTicks_data() {
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<QVector<double>>("expected");
  QTest::newRow("decades") << 1e-3 << 2e3 << QVector<double>{1e-3, 1e-2, 0.1, 1, 10, 100, 1000};
  QTest::newRow("many decades, every third") << 1e-6 << 1e6 << QVector<double>{1e-6, 1e-3, 1, 1e3, 1e6};
  QTest::newRow("about a decade: 1, 2, 5") << 0.5 << 20.0 << QVector<double>{0.5, 1, 2, 5, 10, 20};
  QTest::newRow("within one factor of ten") << 3.0 << 4.0 << QVector<double>{3.0, 3.2, 3.4, 3.6, 3.8, 4.0};
}

void PlotDataTest::logTicks() {
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(QVector<double>, expected);
  const QVector<double> ticks = veltrano::gui::LogTicks(low, high, 5);
  QCOMPARE(ticks.size(), expected.size());
  for (int k = 0; k < ticks.size(); ++k)
    QVERIFY2(std::fabs(ticks[k] / expected[k] - 1) < 1e-12, qPrintable(QString::number(k)));
}

void PlotDataTest::labelsShareOneNotationPerAxis_data() {
  QTest::addColumn<QVector<double>>("ticks");
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<bool>("log");
  QTest::addColumn<QStringList>("labels");
  QTest::newRow("900000 beside 1000000, not 1e+06")
      << QVector<double>{800000, 900000, 1000000} << "." << false << QStringList{"800000", "900000", "1000000"};
  QTest::newRow("halves with a comma") << QVector<double>{0, 0.5, 1} << "," << false
                                       << QStringList{"0,0", "0,5", "1,0"};
  QTest::newRow("negative fifths") << QVector<double>{-0.4, -0.2, 0, 0.2} << "." << false
                                   << QStringList{"-0.4", "-0.2", "0.0", "0.2"};
  QTest::newRow("too large for fixed notation")
      << QVector<double>{0, 2e7, 4e7} << "," << false << QStringList{"0e+00", "2e+07", "4e+07"};
  QTest::newRow("too fine for fixed notation")
      << QVector<double>{3.1e-9, 3.2e-9} << "," << false << QStringList{"3,1e-09", "3,2e-09"};
  QTest::newRow("log decades, each its own decimals")
      << QVector<double>{0.01, 0.1, 1, 10} << "," << true << QStringList{"0,01", "0,1", "1", "10"};
}

void PlotDataTest::labelsShareOneNotationPerAxis() {
  QFETCH(QVector<double>, ticks);
  QFETCH(QString, symbol);
  QFETCH(bool, log);
  QFETCH(QStringList, labels);
  QCOMPARE(veltrano::gui::TickLabels(ticks, symbol.front(), log), labels);
  QCOMPARE(veltrano::gui::DisplayNumber(1234.5678, QLatin1Char(','), 5), QStringLiteral("1234,6"));
  QCOMPARE(veltrano::gui::DisplayNumber(150000, QLatin1Char(',')), QStringLiteral("150000"));
}

void PlotDataTest::samplesOfAPlaneAreThePlane() {
  const MapGrid grid = Plane(2, -3);
  for (double x : {0.0, 0.1, 0.5, 1.7, 2.99, 4.5}) {
    for (double y : {-1.0, -0.3, 1.5, 2.2, 4.0}) {
      QVERIFY(std::fabs(veltrano::gui::Sample(grid, x, y) - (2 * x - 3 * y)) < 1e-12);
    }
  }
  QVERIFY(std::isnan(veltrano::gui::Sample(grid, -0.1, 0)));
  QVERIFY(std::isnan(veltrano::gui::Sample(grid, 0, 4.1)));
  // The band between two levels: on a plane, a strip between two lines.
  QVERIFY(veltrano::gui::InRange(grid, -1, 1, 1.5, 1));
  QVERIFY(!veltrano::gui::InRange(grid, -1, 1, 3, 0.5));
}

void PlotDataTest::contoursOfAPlaneAreStraightLinesAtTheirLevel() {
  const double a = 2, b = -3;
  const MapGrid grid = Plane(a, b);
  const std::vector<double> levels = {-10, -2.5, 0, 4, 7.25};
  const std::vector<ContourLine> lines = veltrano::gui::Contours(grid, levels);
  // One line per level, since each level crosses the grid once.
  QCOMPARE(lines.size(), levels.size());
  for (const ContourLine& line : lines) {
    QVERIFY(line.points.size() >= 2);
    const auto& [x0, y0] = line.points.front();
    const auto& [x1, y1] = line.points.back();
    for (const auto& [x, y] : line.points) {
      // On the plane's level line ...
      QVERIFY2(std::fabs(a * x + b * y - line.level) < 1e-9, qPrintable(QString::number(line.level)));
      // ... and on the straight line between its ends.
      QVERIFY(std::fabs((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)) < 1e-9);
    }
    // It runs from the grid's edge to its edge.
    for (const auto& [x, y] : {line.points.front(), line.points.back()}) {
      const bool onEdge = std::fabs(x - grid.xs.front()) < 1e-12 || std::fabs(x - grid.xs.back()) < 1e-12 ||
                          std::fabs(y - grid.ys.front()) < 1e-12 || std::fabs(y - grid.ys.back()) < 1e-12;
      QVERIFY(onEdge);
    }
  }
}

void PlotDataTest::aFailedPointStaysMasked() {
  MapGrid grid = Plane(1, 1);
  const std::size_t fi = 2, fj = 1;  // at (2, 0)
  grid.values[fi * grid.ys.size() + fj] = kNaN;
  const double fx = grid.xs[fi], fy = grid.ys[fj];
  QVERIFY(std::isnan(veltrano::gui::Sample(grid, fx, fy)));
  QCOMPARE(veltrano::gui::FailedWeight(grid, fx, fy), 1.0);
  // Its neighbours keep their values, and the mask reaches half way to them.
  QCOMPARE(veltrano::gui::Sample(grid, grid.xs[fi + 1], fy), grid.xs[fi + 1] + fy);
  QCOMPARE(veltrano::gui::FailedWeight(grid, grid.xs[fi + 1], fy), 0.0);
  QVERIFY(veltrano::gui::FailedWeight(grid, (fx + grid.xs[fi + 1]) / 2, fy) >= 0.5);
  QVERIFY(veltrano::gui::FailedWeight(grid, fx + 0.75 * (grid.xs[fi + 1] - fx), fy) < 0.5);
  // A value near it comes from the points that have one: still the plane.
  const double x = fx + 0.9 * (grid.xs[fi + 1] - fx), y = fy + 0.2 * (grid.ys[fj + 1] - fy);
  QVERIFY(std::fabs(veltrano::gui::Sample(grid, x, y) - (x + y)) < 0.5);
  // No contour runs through the cells around it.
  std::vector<double> levels;
  for (double level = -0.5; level < 8.5; level += 0.25) levels.push_back(level);
  for (const ContourLine& line : veltrano::gui::Contours(grid, levels)) {
    for (const auto& [px, py] : line.points) {
      const bool inside = px > grid.xs[fi - 1] && px < grid.xs[fi + 1] && py > grid.ys[fj - 1] && py < grid.ys[fj + 1];
      QVERIFY2(!inside, qPrintable(QStringLiteral("%1, %2").arg(px).arg(py)));
    }
  }
}

void PlotDataTest::descendingAxesGiveTheSameMap() {
  // A sweep from high to low values, in the sweep's order (first axis slowest).
  const std::vector<double> xs = {3, 2, 1}, ys = {10, 0};
  std::vector<double> values;
  for (double x : xs) {
    for (double y : ys) values.push_back(x * x + y);
  }
  std::vector<std::size_t> order;
  const MapGrid grid = veltrano::gui::MakeGrid(xs, ys, values, &order);
  QCOMPARE(grid.xs, (std::vector<double>{1, 2, 3}));
  QCOMPARE(grid.ys, (std::vector<double>{0, 10}));
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      QCOMPARE(grid.At(i, j), grid.xs[i] * grid.xs[i] + grid.ys[j]);
      QCOMPARE(values[order[i * 2 + j]], grid.At(i, j));
    }
  }
}

void PlotDataTest::saddlesAndClosedLoops() {
  // A saddle cell: high on one diagonal, low on the other, its mean high.
  MapGrid saddle;
  saddle.xs = {0, 1};
  saddle.ys = {0, 1};
  saddle.values = {1, 0.2, 0.2, 1};  // (0,0) (0,1) (1,0) (1,1)
  const std::vector<ContourLine> cut = veltrano::gui::Contours(saddle, {0.5});
  // The low corners are cut off, each by a line of its own.
  QCOMPARE(cut.size(), std::size_t(2));
  for (const ContourLine& line : cut) {
    const auto [x, y] = line.points.front();
    const auto [u, v] = line.points.back();
    QVERIFY(std::fabs((x + u) / 2 - (y + v) / 2) > 0.3);  // away from the high diagonal
  }
  // A hill: the contour closes on itself.
  MapGrid hill;
  hill.xs = {0, 1, 2};
  hill.ys = {0, 1, 2};
  hill.values = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<ContourLine> loop = veltrano::gui::Contours(hill, {0.5});
  QCOMPARE(loop.size(), std::size_t(1));
  QCOMPARE(loop.front().points.size(), std::size_t(5));
  QCOMPARE(loop.front().points.front(), loop.front().points.back());
}

QTEST_GUILESS_MAIN(PlotDataTest)
#include "plot_data_test.moc"
