#pragma once
// The numbers behind the sweep window's map: values at the points of a grid
// of two inputs, sampled between the points, contoured at given levels, and
// the regions where a value lies in a range (the thickness band, a limit
// exceeded, the failed points). Plain data without Qt, so that they can be
// checked without a window; the window only draws them.

#include <cstddef>
#include <utility>
#include <vector>

namespace veltrano::gui {

// Values at the points of a grid: value(i, j) at (xs[i], ys[j]). The
// coordinates are the map's (the logarithm of an input on a log axis) and
// increase; a point without a value (a failed one) holds NaN.
struct MapGrid {
  std::vector<double> xs, ys;
  std::vector<double> values;  // xs.size() * ys.size(), at i * ys.size() + j

  double At(std::size_t i, std::size_t j) const { return values[i * ys.size() + j]; }
  bool Valid() const { return xs.size() >= 2 && ys.size() >= 2 && values.size() == xs.size() * ys.size(); }
};

// A grid from a sweep's points in their order (the first input varying
// slowest), its axes in any order of their own: sorted to increase, the
// values with them. `order` receives, for each grid place, the point's
// index in the sweep.
MapGrid MakeGrid(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& values,
                 std::vector<std::size_t>* order = nullptr);

// The same grid with other values (one per place, in the grid's order).
MapGrid WithValues(const MapGrid& grid, std::vector<double> values);

// The value at (x, y): bilinear between the four points around it, a point
// without a value left out and its weight shared by the others; NaN outside
// the grid or where no point around has a value.
double Sample(const MapGrid& grid, double x, double y);

// How much the points without a value weigh at (x, y), bilinearly (0 to 1):
// the failed area is where they weigh at least one half, so a failed point
// is always in it and a point with a value never.
double FailedWeight(const MapGrid& grid, double x, double y);

// Whether the value sampled at (x, y) lies in [low, high].
bool InRange(const MapGrid& grid, double low, double high, double x, double y);

// A contour line: its level and its points in the map's coordinates.
struct ContourLine {
  double level = 0;
  std::vector<std::pair<double, double>> points;
};

// The contour lines at each level, by marching squares: straight through
// each cell between the crossings on its edges, joined across cells into
// lines. A cell with a point without a value has none; a saddle cell is
// resolved by the mean of its corners.
std::vector<ContourLine> Contours(const MapGrid& grid, const std::vector<double>& levels);

}  // namespace veltrano::gui
