#include "continuum/die_extremes.h"

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace veltrano::continuum {

namespace {

// Samples per axial interval. The solution is smooth on each interval (the
// die is cut at the joint of its tapers and where the flow pattern
// changes), so its largest value lies between the best sample's neighbours
// unless two maxima lie within a 16th of an interval of each other.
constexpr int kSamples = 16;
// Brent's method to half the bits of a double: the place to about 1e-8 of
// the bracket, the value at a smooth maximum far closer.
constexpr int kPlaceBits = std::numeric_limits<double>::digits / 2;
constexpr std::uintmax_t kBrentIterationCap = 100;

struct Peak {
  double value = -std::numeric_limits<double>::infinity();
  double z = 0;
};

// The largest f(z) over the die and the first place of it: every interval
// sampled evenly, then Brent's method between the neighbours of the best
// sample. f must be cheap: it is evaluated some 17 times per interval and some 30 times more.
template <typename F>
Peak LargestAlong(const std::vector<AxialInterval>& intervals, const F& f) {
  Peak best;
  double low = 0, high = 0;
  for (const AxialInterval& interval : intervals) {
    const double step = (interval.end - interval.start) / kSamples;
    for (int j = 0; j <= kSamples; ++j) {
      const double z = j == kSamples ? interval.end : interval.start + j * step;
      const double value = f(z);
      if (value > best.value) {
        best = {value, z};
        low = std::max(interval.start, z - step);
        high = std::min(interval.end, z + step);
      }
    }
  }
  if (high > low) {
    std::uintmax_t iterations = kBrentIterationCap;
    const auto [z, negated] =
        boost::math::tools::brent_find_minima([&f](double at) { return -f(at); }, low, high, kPlaceBits, iterations);
    if (-negated > best.value) best = {-negated, z};
  }
  return best;
}

}  // namespace

DieExtremes FindDieExtremes(const DieSolution& die, std::uint64_t& evaluations) {
  const std::vector<AxialInterval>& intervals = die.Intervals();
  const double length = die.DieLength();
  const double wireRadius = die.GapAt(0).wireRadius;
  DieExtremes extremes;

  // The pressure is the series' own integral, the method's pressure.
  extremes.peakPressure = LargestAlong(intervals, [&die](double z) { return die.Pressure(z); }).value;

  // Across a section tau(r) = a r + b / r (a = G / 2, b = -C1), and |tau|
  // is largest at the wire or at the wall, never inside the gap:
  // - a and b of one sign: tau keeps that sign and |tau| = |a| r + |b| / r
  //   is convex in r, so its largest value is at an end;
  // - a and b of opposite signs (or either zero): tau' = a - b / r^2 keeps
  //   one sign, tau is monotone, and |tau| is largest at an end.
  // The stress rises with the shear rate in every law, so the largest
  // shear rate is the law's rate at the largest |tau|, at the wire or the
  // wall of some section. Each is located on the series, then solved.
  auto wallStress = [&die](double z) { return std::fabs(Stress(die.GuessAt(z), die.BoreRadius(z))); };
  auto wireStress = [&die, wireRadius](double z) { return std::fabs(Stress(die.GuessAt(z), wireRadius)); };
  auto solvedStress = [&die, &evaluations](double z, double r) {
    return std::fabs(Stress(die.SectionAt(z, evaluations).constants, r));
  };

  extremes.exitWallShearStress = solvedStress(length, die.BoreRadius(length));
  const Peak wall = LargestAlong(intervals, wallStress);
  extremes.maxWallShearStress = extremes.exitWallShearStress;
  extremes.maxWallShearStressZ = length;
  if (wall.z < length) {
    const double stress = solvedStress(wall.z, die.BoreRadius(wall.z));
    if (stress >= extremes.maxWallShearStress) {
      extremes.maxWallShearStress = stress;
      extremes.maxWallShearStressZ = wall.z;
    }
  }
  const Peak wire = LargestAlong(intervals, wireStress);
  const double wireLargest = solvedStress(wire.z, wireRadius);
  const bool atWire = wireLargest > extremes.maxWallShearStress;
  const double largest = atWire ? wireLargest : extremes.maxWallShearStress;
  const double at = atWire ? wire.z : extremes.maxWallShearStressZ;
  const double r = atWire ? wireRadius : die.BoreRadius(at);
  extremes.maxShearRate = std::fabs(die.MeltAt(at).At(largest, r).rate);
  return extremes;
}

void StoreDieExtremes(std::shared_ptr<const DieSolution> die, CalculationResult& result, std::uint64_t& evaluations) {
  const DieExtremes extremes = FindDieExtremes(*die, evaluations);
  result.peakPressure = extremes.peakPressure;
  result.maxShearRate = extremes.maxShearRate;
  result.exitWallShearStress = extremes.exitWallShearStress;
  result.maxWallShearStress = extremes.maxWallShearStress;
  result.maxWallShearStressZ = extremes.maxWallShearStressZ;
  result.field = std::move(die);
}

}  // namespace veltrano::continuum
