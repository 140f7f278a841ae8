#include "fit/starting_points.h"

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace veltrano::fit {

namespace {

using Values = std::array<double, kSlotCount>;

double& At(Values& values, Slot slot) { return values[static_cast<int>(slot)]; }

// The data moved to the reference temperature: u = ln(aT rate), y = ln(eta /
// aT), sorted by u.
struct MasterCurve {
  std::vector<double> u, y, w;
};

MasterCurve Reduced(const FitModel& model, const RheometerData& data, const Values& values) {
  const FitModel shift(model.Model(), model.Shift(), model.ReferenceTemperature(), values, {});
  std::vector<std::array<double, 3>> points;
  for (const RheometerPoint& point : data.points) {
    const double logShift = shift.LogShift(Vector(), point.temperature);
    points.push_back({std::log(point.shearRate) + logShift, std::log(point.viscosity) - logShift, point.weight});
  }
  std::sort(points.begin(), points.end());
  MasterCurve curve;
  for (const auto& [u, y, w] : points) {
    curve.u.push_back(u);
    curve.y.push_back(y);
    curve.w.push_back(w);
  }
  return curve;
}

// Weighted least squares of y on the columns of `basis`; the residual sum
// of squares, and the coefficients in `coefficients`.
double LeastSquares(const Matrix& basis, const MasterCurve& curve, Vector& coefficients) {
  const Eigen::Index rows = basis.rows();
  Vector root(rows), y(rows);
  for (Eigen::Index i = 0; i < rows; ++i) {
    root[i] = std::sqrt(curve.w[i]);
    y[i] = curve.y[i] * root[i];
  }
  const Matrix weighted = root.asDiagonal() * basis;
  coefficients = weighted.colPivHouseholderQr().solve(y);
  return (weighted * coefficients - y).squaredNorm();
}

int DistinctCount(const std::vector<double>& sorted) {
  int count = sorted.empty() ? 0 : 1;
  for (std::size_t i = 1; i < sorted.size(); ++i) count += sorted[i] > sorted[i - 1] ? 1 : 0;
  return count;
}

// How far the master curve is from a smooth one: the residual of a cubic
// in u (of lower degree when there are fewer distinct rates).
double CollapseScore(const MasterCurve& curve) {
  const int degree = std::min(3, DistinctCount(curve.u) - 1);
  const Eigen::Index rows = static_cast<Eigen::Index>(curve.u.size());
  const double middle = (curve.u.front() + curve.u.back()) / 2;
  const double half = std::max((curve.u.back() - curve.u.front()) / 2, 1e-12);
  Matrix basis(rows, degree + 1);
  for (Eigen::Index i = 0; i < rows; ++i) {
    const double x = (curve.u[i] - middle) / half;
    double power = 1;
    for (int k = 0; k <= degree; ++k, power *= x) basis(i, k) = power;
  }
  Vector coefficients;
  return LeastSquares(basis, curve, coefficients);
}

// A straight line y = c + s max(u, corner) through the points.
struct Line {
  double intercept = 0, slope = 0, residual = 0;
};

Line FitLine(const MasterCurve& curve, std::size_t first, std::size_t last,
             double corner = -std::numeric_limits<double>::infinity()) {
  MasterCurve part;
  for (std::size_t i = first; i < last; ++i) {
    part.u.push_back(std::max(curve.u[i], corner));
    part.y.push_back(curve.y[i]);
    part.w.push_back(curve.w[i]);
  }
  Matrix basis(static_cast<Eigen::Index>(part.u.size()), 2);
  for (std::size_t i = 0; i < part.u.size(); ++i) basis.row(static_cast<Eigen::Index>(i)) << 1, part.u[i];
  Vector coefficients;
  Line line;
  line.residual = LeastSquares(basis, part, coefficients);
  line.intercept = coefficients[0];
  line.slope = coefficients[1];
  return line;
}

std::vector<double> Grid(double low, double high, int count) {
  std::vector<double> grid;
  grid.reserve(count);
  for (int k = 0; k < count; ++k)
    grid.push_back(std::exp(std::log(low) + (std::log(high) - std::log(low)) * k / (count - 1)));
  return grid;
}

// The shift's values to start from: the strengths that best collapse the
// data onto one curve (one per WLF constant C2 tried).
std::vector<Values> ShiftStarts(const FitModel& model, const RheometerData& data) {
  const Values fixed = model.Fixed();
  // From a barely shifting melt to one far stiffer than any resin.
  constexpr int kSteps = 41;
  const auto best = [&](const std::vector<Values>& candidates) {
    double lowest = std::numeric_limits<double>::infinity();
    Values chosen = candidates.front();
    for (const Values& candidate : candidates) {
      const double score = CollapseScore(Reduced(model, data, candidate));
      if (score < lowest) {
        lowest = score;
        chosen = candidate;
      }
    }
    return chosen;
  };
  std::vector<Values> starts;
  switch (model.Shift()) {
    case ShiftKind::None:
      starts.push_back(fixed);
      break;
    case ShiftKind::Arrhenius:
    case ShiftKind::Exponential: {
      const bool arrhenius = model.Shift() == ShiftKind::Arrhenius;
      std::vector<Values> candidates;
      for (double strength : arrhenius ? Grid(5e3, 4e5, kSteps) : Grid(1e-4, 0.3, kSteps)) {
        Values values = fixed;
        At(values, arrhenius ? Slot::ActivationEnergy : Slot::B) = strength;
        candidates.push_back(values);
      }
      starts.push_back(best(candidates));
      break;
    }
    case ShiftKind::Wlf: {
      // Near the reference, ln aT = -C1 ln(10) (T - T_ref) / C2: C1 from the
      // same strengths as the exponential shift's, for a few C2.
      double offset = 0;
      for (const FreeNumber& number : model.Free()) {
        if (number.slot == Slot::C2) offset = number.offset;
      }
      for (double c2 : {50.0, 150.0, 400.0}) {
        std::vector<Values> candidates;
        for (double b : Grid(1e-4, 0.3, kSteps)) {
          Values values = fixed;
          At(values, Slot::C2) = offset + c2;
          At(values, Slot::C1) = b * (offset + c2) / std::log(10.0);
          candidates.push_back(values);
        }
        starts.push_back(best(candidates));
      }
      break;
    }
  }
  return starts;
}

// The model's values to start from on the master curve of one shift start.
std::vector<Values> ModelStarts(const FitModel& model, const MasterCurve& curve, const Values& shift) {
  const std::size_t count = curve.u.size();
  std::vector<Values> starts;
  switch (model.Model()) {
    case ViscosityModel::PowerLaw: {
      const Line line = FitLine(curve, 0, count);
      Values values = shift;
      At(values, Slot::K) = std::exp(line.intercept);
      At(values, Slot::N) = std::max(1 + line.slope, 0.05);
      starts.push_back(values);
      return starts;
    }
    case ViscosityModel::TruncatedPowerLaw: {
      const double logGamma0 = std::log(shift[static_cast<int>(Slot::Gamma0)]);
      std::vector<double> corners;
      if (!model.IsFree(Slot::Gammacr)) {
        corners.push_back(-std::numeric_limits<double>::infinity());
      } else {
        // Breaks between neighbouring rates, at most a dozen and a half.
        std::vector<double> between;
        for (std::size_t i = 1; i < count; ++i) {
          if (curve.u[i] > curve.u[i - 1]) between.push_back((curve.u[i] + curve.u[i - 1]) / 2);
        }
        constexpr std::size_t kMostCorners = 16;
        const std::size_t stride = std::max<std::size_t>(1, (between.size() + kMostCorners - 1) / kMostCorners);
        for (std::size_t i = 0; i < between.size(); i += stride) corners.push_back(between[i]);
        if (corners.empty()) corners.push_back(curve.u.front());
      }
      std::vector<std::pair<double, Values>> ranked;
      for (double corner : corners) {
        const Line line = FitLine(curve, 0, count, corner);
        Values values = shift;
        At(values, Slot::N) = std::max(1 + line.slope, 0.05);
        // y = ln eta0 + (n - 1) (max(u, ln gammacr) - ln gamma0).
        At(values, Slot::Eta0) = std::exp(line.intercept + (At(values, Slot::N) - 1) * logGamma0);
        if (model.IsFree(Slot::Gammacr)) At(values, Slot::Gammacr) = std::exp(corner);
        ranked.emplace_back(line.residual, values);
      }
      std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i < std::min<std::size_t>(3, ranked.size()); ++i) starts.push_back(ranked[i].second);
      return starts;
    }
    case ViscosityModel::CarreauYasuda:
    case ViscosityModel::Cross:
      break;
  }
  // The plateau: the highest viscosity among the lowest tenth of the rates.
  const std::size_t lowest = std::max<std::size_t>(1, count / 10);
  const double logEta0 = *std::max_element(curve.y.begin(), curve.y.begin() + static_cast<std::ptrdiff_t>(lowest));
  // The thinning: the steepest of the lines through a quarter of the points
  // each (an eta_inf flattens the curve again at the highest rates). At most
  // kMostWindows of them, their first points evenly spaced: every window
  // would make the search quadratic in the points (a minute for 100,000).
  constexpr std::size_t kMostWindows = 256;
  const std::size_t window = std::min(count, std::max<std::size_t>(3, count / 4));
  const std::size_t stride = (count - window + kMostWindows) / kMostWindows;
  Line steepest{logEta0, 0, 0};
  for (std::size_t first = 0; first + window <= count; first += stride) {
    if (!(curve.u[first + window - 1] > curve.u[first])) continue;
    const Line line = FitLine(curve, first, first + window);
    if (line.slope < steepest.slope) steepest = line;
  }
  const double n = std::clamp(1 + steepest.slope, 0.05, 0.95);
  // 1 / lambda: where the viscosity has fallen to half the plateau's; else
  // where the steepest line meets the plateau; else past the data.
  double corner = curve.u.back() + 1;
  if (steepest.slope < -0.01) corner = (logEta0 - steepest.intercept) / steepest.slope;
  for (std::size_t i = 1; i < count; ++i) {
    const double half = logEta0 - std::log(2.0);
    if (curve.y[i] <= half && curve.y[i - 1] > half) {
      corner = curve.u[i - 1] + (curve.u[i] - curve.u[i - 1]) * (curve.y[i - 1] - half) / (curve.y[i - 1] - curve.y[i]);
      break;
    }
  }
  const double lambda = std::exp(-corner);
  const double etaInf = 0.3 * std::exp(*std::min_element(curve.y.begin(), curve.y.end()));
  const bool cross = model.Model() == ViscosityModel::Cross;
  // (a, factor on lambda): the transition as sharp as the data allow, or
  // earlier or later than the tangents meet.
  const std::vector<std::pair<double, double>> shapes =
      cross ? std::vector<std::pair<double, double>>{{0, 1}, {0, 0.3}, {0, 3}}
            : std::vector<std::pair<double, double>>{{1, 1}, {0.5, 1}, {2, 1}, {1, 0.3}, {1, 3}};
  for (const auto& [a, factor] : shapes) {
    Values values = shift;
    At(values, Slot::Eta0) = std::exp(logEta0);
    At(values, Slot::N) = n;
    At(values, Slot::Lambda) = lambda * factor;
    if (!cross) At(values, Slot::A) = a;
    if (model.IsFree(Slot::EtaInf)) At(values, Slot::EtaInf) = etaInf;
    starts.push_back(values);
  }
  return starts;
}

}  // namespace

std::vector<Values> StartingPoints(const FitModel& model, const RheometerData& data) {
  std::vector<Values> starts;
  for (const Values& shift : ShiftStarts(model, data)) {
    for (const Values& values : ModelStarts(model, Reduced(model, data, shift), shift)) starts.push_back(values);
  }
  return starts;
}

}  // namespace veltrano::fit
