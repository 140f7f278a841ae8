#include "gui/map_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace veltrano::gui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::size_t> Ascending(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  return order;
}

// The cell around coordinate v and the weight of its upper point; false
// outside the axis.
bool Locate(const std::vector<double>& axis, double v, std::size_t& cell, double& t) {
  if (!(v >= axis.front() && v <= axis.back())) return false;
  const auto above = std::upper_bound(axis.begin(), axis.end(), v);
  cell = std::size_t(std::clamp<std::ptrdiff_t>(above - axis.begin() - 1, 0, std::ptrdiff_t(axis.size()) - 2));
  const double width = axis[cell + 1] - axis[cell];
  t = width > 0 ? std::clamp((v - axis[cell]) / width, 0.0, 1.0) : 0.0;
  return true;
}

// The four points around (x, y) with their bilinear weights.
struct Corners {
  std::array<double, 4> value, weight;
};
bool CornersAt(const MapGrid& grid, double x, double y, Corners& corners) {
  std::size_t i, j;
  double tx, ty;
  if (!grid.Valid() || !Locate(grid.xs, x, i, tx) || !Locate(grid.ys, y, j, ty)) return false;
  corners.value = {grid.At(i, j), grid.At(i + 1, j), grid.At(i, j + 1), grid.At(i + 1, j + 1)};
  corners.weight = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  return true;
}

}  // namespace

MapGrid MakeGrid(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& values,
                 std::vector<std::size_t>* order) {
  MapGrid grid;
  if (values.size() != xs.size() * ys.size()) return grid;
  const std::vector<std::size_t> px = Ascending(xs), py = Ascending(ys);
  const std::size_t ny = ys.size();
  for (std::size_t a : px) grid.xs.push_back(xs[a]);
  for (std::size_t b : py) grid.ys.push_back(ys[b]);
  if (order != nullptr) order->clear();
  for (std::size_t a : px) {
    for (std::size_t b : py) {
      grid.values.push_back(values[a * ny + b]);
      if (order != nullptr) order->push_back(a * ny + b);
    }
  }
  return grid;
}

MapGrid WithValues(const MapGrid& grid, std::vector<double> values) {
  MapGrid other{grid.xs, grid.ys, std::move(values)};
  return other;
}

double Sample(const MapGrid& grid, double x, double y) {
  Corners c;
  if (!CornersAt(grid, x, y, c)) return kNaN;
  double sum = 0, weight = 0;
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(c.value[k]) || c.weight[k] == 0) continue;
    sum += c.weight[k] * c.value[k];
    weight += c.weight[k];
  }
  return weight > 0 ? sum / weight : kNaN;
}

double FailedWeight(const MapGrid& grid, double x, double y) {
  Corners c;
  if (!CornersAt(grid, x, y, c)) return 0;
  double failed = 0;
  for (int k = 0; k < 4; ++k) failed += std::isfinite(c.value[k]) ? 0 : c.weight[k];
  return failed;
}

bool InRange(const MapGrid& grid, double low, double high, double x, double y) {
  const double v = Sample(grid, x, y);
  return std::isfinite(v) && v >= low && v <= high;
}

std::vector<ContourLine> Contours(const MapGrid& grid, const std::vector<double>& levels) {
  std::vector<ContourLine> lines;
  if (!grid.Valid()) return lines;
  const std::size_t nx = grid.xs.size(), ny = grid.ys.size();
  // A crossing lies on a grid edge, named by its lower-left point and its
  // direction; the two cells that share the edge meet there.
  auto edgeKey = [nx](std::size_t i, std::size_t j, bool vertical) { return (j * nx + i) * 2 + (vertical ? 1 : 0); };
  struct Segment {
    std::size_t from, to;  // edge keys
    std::pair<double, double> a, b;
  };
  for (double level : levels) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i + 1 < nx; ++i) {
      for (std::size_t j = 0; j + 1 < ny; ++j) {
        // Corners counter-clockwise from the lower left; edges: bottom,
        // right, top, left.
        const std::array<double, 4> v = {grid.At(i, j), grid.At(i + 1, j), grid.At(i + 1, j + 1), grid.At(i, j + 1)};
        if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); })) continue;
        const std::array<std::pair<double, double>, 4> at = {std::pair{grid.xs[i], grid.ys[j]},
                                                             {grid.xs[i + 1], grid.ys[j]},
                                                             {grid.xs[i + 1], grid.ys[j + 1]},
                                                             {grid.xs[i], grid.ys[j + 1]}};
        const std::array<std::size_t, 4> keys = {edgeKey(i, j, false), edgeKey(i + 1, j, true),
                                                 edgeKey(i, j + 1, false), edgeKey(i, j, true)};
        std::array<bool, 4> above;
        for (int k = 0; k < 4; ++k) above[std::size_t(k)] = v[std::size_t(k)] >= level;
        auto crossing = [&](int edge) {
          const std::size_t p = std::size_t(edge), q = std::size_t((edge + 1) % 4);
          const double t = std::clamp((level - v[p]) / (v[q] - v[p]), 0.0, 1.0);
          return std::pair{at[p].first + t * (at[q].first - at[p].first),
                           at[p].second + t * (at[q].second - at[p].second)};
        };
        auto cut = [&](int e1, int e2) {
          segments.push_back({keys[std::size_t(e1)], keys[std::size_t(e2)], crossing(e1), crossing(e2)});
        };
        std::array<int, 4> crossed{};
        int count = 0;
        for (int e = 0; e < 4; ++e) {
          if (above[std::size_t(e)] != above[std::size_t((e + 1) % 4)]) crossed[std::size_t(count++)] = e;
        }
        if (count == 2) {
          cut(crossed[0], crossed[1]);
        } else if (count == 4) {
          // A saddle: the corners unlike the cell's mean are cut off, each by
          // its own two edges (corner k lies between edges k - 1 and k).
          const bool centre = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
          for (int k = 0; k < 4; ++k) {
            if (above[std::size_t(k)] != centre) cut((k + 3) % 4, k);
          }
        }
      }
    }
    // Join the segments at their shared edges into lines: first from the
    // open ends (where a line leaves the grid or meets a masked cell), then
    // the closed loops.
    std::unordered_multimap<std::size_t, std::size_t> byEdge;
    for (std::size_t s = 0; s < segments.size(); ++s) {
      byEdge.emplace(segments[s].from, s);
      byEdge.emplace(segments[s].to, s);
    }
    std::vector<bool> used(segments.size(), false);
    auto other = [&](std::size_t edge, std::size_t self) -> std::ptrdiff_t {
      const auto [first, last] = byEdge.equal_range(edge);
      for (auto it = first; it != last; ++it) {
        if (it->second != self && !used[it->second]) return std::ptrdiff_t(it->second);
      }
      return -1;
    };
    auto follow = [&](std::size_t start, bool fromStart) {
      ContourLine line{level, {}};
      std::size_t s = start, edge = fromStart ? segments[s].from : segments[s].to;
      line.points.push_back(fromStart ? segments[s].a : segments[s].b);
      for (std::size_t guard = 0; guard <= segments.size(); ++guard) {
        used[s] = true;
        const bool forward = segments[s].from == edge;
        line.points.push_back(forward ? segments[s].b : segments[s].a);
        edge = forward ? segments[s].to : segments[s].from;
        const std::ptrdiff_t next = other(edge, s);
        if (next < 0) break;
        s = std::size_t(next);
      }
      lines.push_back(std::move(line));
    };
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (used[s]) continue;
      if (byEdge.count(segments[s].from) == 1) {
        follow(s, true);
      } else if (byEdge.count(segments[s].to) == 1) {
        follow(s, false);
      }
    }
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (!used[s]) follow(s, true);
    }
  }
  return lines;
}

}  // namespace veltrano::gui
