#include "model/carreau_yasuda_law.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "model/errors.h"

namespace veltrano {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Below the table x = (lambda rate)^a is at most this over max(1, |m|): the
// second-order Newtonian form then errs by about a part in 1e18.
constexpr double kNewtonianReach = 1e-6;
// Past the table the first-order asymptotic forms hold once their
// correction is at most this; between, the iteration.
constexpr double kAsymptoteReach = 3e-9;
// The table ends where the law is as close to its power-law asymptote, at
// a shear rate of kHighestTabulatedRate (past any die), at |ln(lambda
// rate)| = kTableEnd, or after kMaxCells cells.
constexpr double kHighestTabulatedRate = 1e8;  // 1/s
constexpr double kTableEnd = 60;
constexpr std::size_t kMaxCells = 1024;
// At most this many buckets (256 KiB): a law whose narrowest cell would
// need more (n below about 0.02) finds its cells by bisection.
constexpr std::uint64_t kMaxBuckets = 1 << 14;
// Cells 0.15 wide in ln(rate) for a <= 1 (narrower for a sharper
// transition): the rate is analytic in the stress within a distance of
// several cell widths, so the polynomial through 13 points errs by less
// than a unit in the last place (measured: round trips within 4 units over
// n from 0.05 to 1.5 and a from 0.2 to 5).
constexpr double kCellSpacing = 0.15;
constexpr int kStepCap = 100;
// A start further than this in ln(rate) from its point of the law takes a
// new point; a new point moves at most kLargestExponent in a ln(rate),
// within the range of exp.
constexpr double kAnchorDistance = 1;
constexpr double kLargestExponent = 400;
constexpr int kAnchorCap = 16;

}  // namespace

CarreauYasudaLaw::CarreauYasudaLaw(double eta0, double etaInf, double lambda, double n, double a)
    : eta0_(eta0),
      etaInf_(etaInf),
      lambda_(lambda),
      n_(n),
      a_(a),
      difference_(eta0 - etaInf),
      epsilon_(etaInf / (eta0 - etaInf)),
      m_((n - 1) / a),
      slopeLow_(std::min(1.0, n)),
      slopeHigh_(std::max(1.0, n)),
      newtonian_(n == 1) {
  analyticAtZero_ = std::fmod(a, 2.0) == 0;
  branchPoint_ = a != std::floor(a);
  if (newtonian_) {
    analyticStress_ = kInfinity;
  } else if (!branchPoint_) {
    analyticStress_ = 0.5 * difference_ / lambda * std::pow(n, -1 / a) * std::pow(std::fabs(1 - 1 / n), m_);
  }
  // Halley's error after a step from an error e is about C e^3, C from the
  // bounds of the residual's derivatives; the step itself is about e.
  const double spread = std::fabs(n - 1);
  const double c = a * a * spread / (6 * slopeLow_) + std::pow(a * spread / (8 * slopeLow_), 2);
  stop_ = std::cbrt(DBL_EPSILON / (16 * std::max(c, 1e-3)));
  if (!newtonian_) BuildTable();
}

CarreauYasudaLaw::Cell CarreauYasudaLaw::CellFrom(double rate, const Samples& samples) const {
  Cell cell;
  cell.rate = rate;
  cell.stress = StressAt(rate);
  cell.inverseStress = 1 / cell.stress;
  std::array<double, kDegree + 1> x{}, c{};
  x[0] = 0;
  c[0] = 1;
  // x = (lambda rate)^a at the cell's start, and at each sample by the
  // sample's own factor.
  const double start = std::pow(lambda_ * rate, a_);
  for (int i = 1; i <= kDegree; ++i) {
    const double sample = rate * samples.ratio[i];
    const double growth = start * samples.powered[i];
    const double y = m_ == -1 ? 1 / (1 + growth) : std::pow(1 + growth, m_);
    x[i] = sample * (etaInf_ + difference_ * y) * cell.inverseStress - 1;
    c[i] = samples.ratio[i];
  }
  // Divided differences: Newton's form of the polynomial through the points.
  for (int j = 1; j <= kDegree; ++j) {
    for (int i = kDegree; i >= j; --i) c[i] = (c[i] - c[i - 1]) / (x[i] - x[i - j]);
  }
  cell.width = x[kDegree];
  // The middle exactly centre - 1, so that u = stress' / stress - centre.
  cell.centre = 1 + 0.5 * cell.width;
  const double middle = cell.centre - 1;
  // Newton's form expanded in powers of u = rho - middle: nested
  // multiplication by (u + middle - x_j), one coefficient at a time.
  // The rate is analytic several cell widths around, so the powers'
  // coefficients fall geometrically and their sum cancels nothing.
  std::array<double, kDegree + 1> q{};
  q[0] = c[kDegree];
  for (int j = kDegree - 1; j >= 0; --j) {
    const double shift = middle - x[j];
    for (int k = kDegree - j; k >= 1; --k) q[k] = q[k - 1] + shift * q[k];
    q[0] = c[j] + shift * q[0];
  }
  // The rate's coefficients and the slope's, d rate / d stress = rate'(u) /
  // stress, with the cell's scales folded in.
  const double slopeScale = rate * cell.inverseStress;
  for (int k = 0; k <= kDegree; ++k) cell.rateTerms[k] = rate * q[k];
  for (int k = 0; k < kDegree; ++k) cell.slopeTerms[k] = slopeScale * (k + 1) * q[k + 1];
  return cell;
}

void CarreauYasudaLaw::BuildTable() {
  spacing_ = kCellSpacing / std::pow(std::max(a_, 1.0), 0.75);
  const double reach = kNewtonianReach / std::max(1.0, std::fabs(m_));
  double low = std::max(std::log(reach) / a_, -kTableEnd);
  // The power-law asymptote, and with eta_inf the shear-thinning part's
  // fall below (or rise above) it; but no shear rate past any die.
  double high = -std::log(reach * slopeLow_) / a_;
  if (epsilon_ > 0) {
    high = std::max(high, (std::log(epsilon_) + (n_ < 1 ? 1 : -1) * std::log(reach)) / (n_ - 1));
  }
  high = std::min({high, std::log(lambda_ * kHighestTabulatedRate), kTableEnd});
  high = std::max(high, low + spacing_);
  const std::size_t count = std::min(kMaxCells, static_cast<std::size_t>(std::ceil((high - low) / spacing_)));
  // Chebyshev-Lobatto points in ln(rate) across a cell, the same in each.
  Samples samples;
  for (int i = 0; i <= kDegree; ++i) {
    const double offset = 0.5 * spacing_ * (1 - std::cos(i * std::numbers::pi / kDegree));
    samples.ratio[i] = std::exp(offset);
    samples.powered[i] = std::exp(a_ * offset);
  }
  cells_.resize(count);
  double rate = std::exp(low) / lambda_;
  for (std::size_t k = 0; k < count; ++k) {
    cells_[k] = CellFrom(rate, samples);
    rate *= samples.ratio[kDegree];
  }
  tableStart_ = cells_.front().stress;
  tableEnd_ = cells_.back().stress * (1 + cells_.back().width);
  // Where the first-order asymptotic form errs by less than a part in
  // 1e17: the part that dominates at high rates, with corrections of
  // relative size m (lambda rate)^-a / n and, past n = 1, eta_inf's share;
  // below n = 1 with eta_inf, eta_inf itself with the shear-thinning part's
  // share. Within the range where (lambda rate)^a is a double.
  double asymptote = -std::log(kAsymptoteReach * slopeLow_ / std::max(1.0, std::fabs(m_))) / a_;
  if (epsilon_ > 0) {
    asymptote = std::max(asymptote, n_ < 1 ? std::log(kAsymptoteReach * epsilon_) / (n_ - 1)
                                           : std::log(kAsymptoteReach * n_ / epsilon_) / (1 - n_));
  }
  asymptote = std::min(std::max(asymptote, high), kLargestExponent / a_);
  asymptoteStart_ = std::max(StressAt(std::exp(asymptote) / lambda_), tableEnd_);
  // Buckets by the stress's leading bits (exponent and the first `bits` of
  // the fraction): each spans less than the narrowest cell, so that it
  // meets at most two cells and one comparison picks the cell, with no
  // logarithm. A positive double's bits rise with its value.
  double narrowest = kInfinity;
  for (const Cell& cell : cells_) narrowest = std::min(narrowest, std::log1p(cell.width));
  int bits = 0;
  while (bits < 52 && std::ldexp(1.0, -bits) > narrowest) ++bits;
  bucketShift_ = 52 - bits;
  bucketBase_ = std::bit_cast<std::uint64_t>(cells_.front().stress) >> bucketShift_;
  const std::uint64_t last = std::bit_cast<std::uint64_t>(tableEnd_) >> bucketShift_;
  if (last - bucketBase_ >= kMaxBuckets) {
    bisect_ = true;
    return;
  }
  buckets_.resize(static_cast<std::size_t>(last - bucketBase_) + 1);
  std::size_t k = 0;
  for (std::size_t b = 0; b < buckets_.size(); ++b) {
    const double start = std::bit_cast<double>((bucketBase_ + b) << bucketShift_);
    while (k + 1 < count && cells_[k + 1].stress <= start) ++k;
    buckets_[b] = {k + 1 < count ? cells_[k + 1].stress : kInfinity, static_cast<std::uint32_t>(k)};
  }
}

ShearResponse CarreauYasudaLaw::Bisected(double stress) const {
  const double size = std::fabs(stress);
  // The last cell that starts at or below the stress.
  const auto after = std::upper_bound(cells_.begin() + 1, cells_.end(), size,
                                      [](double value, const Cell& cell) { return value < cell.stress; });
  return FromCell(*(after - 1), stress);
}

ShearResponse CarreauYasudaLaw::Beyond(double stress) const {
  if (newtonian_ || stress == 0) return {stress / eta0_, 1 / eta0_};
  const double size = std::fabs(stress);
  if (size < cells_.front().stress) return Newtonian(stress);
  if (size < tableEnd_) return Tabulated(stress);
  return size < asymptoteStart_ ? Iterated(stress) : Asymptotic(stress);
}

ShearResponse CarreauYasudaLaw::Newtonian(double stress) const {
  // tau / eta0 = rate (1 + c ((1 + x)^m - 1)), c = (eta0 - eta_inf) / eta0,
  // x = (lambda rate)^a, solved for rate = s (1 + delta), s = tau / eta0,
  // to second order in x0 = (lambda s)^a:
  // delta = -c m x0 + (1 + a) (c m x0)^2 - c m (m - 1) / 2 x0^2.
  const double s = stress / eta0_;
  const double x0 = std::pow(lambda_ * std::fabs(s), a_);
  const double first = difference_ / eta0_ * m_ * x0;
  const double second = (1 + a_) * first * first - 0.5 * first * (m_ - 1) * x0;
  const double delta = second - first;
  // d(s delta)/ds = delta + a x0 d(delta)/dx0.
  const double growth = delta + a_ * (2 * second - first);
  return {s * (1 + delta), (1 + growth) / eta0_};
}

ShearResponse CarreauYasudaLaw::Asymptotic(double stress) const {
  const double size = std::fabs(stress);
  if (n_ < 1 && epsilon_ > 0) {
    // tau = rate eta_inf (1 + y / epsilon), y = (1 + x)^m small: rate = s (1
    // + delta), s = tau / eta_inf, delta = -y0 / epsilon at x0 = (lambda s)^a.
    const double s = size / etaInf_;
    const double x0 = std::pow(lambda_ * s, a_);
    const double share = std::pow(1 + x0, m_) / epsilon_;
    const double sigma = 1 / (1 + 1 / x0);
    return {std::copysign(s * (1 - share), stress), (1 - share - m_ * a_ * sigma * share) / etaInf_};
  }
  // tau lambda / (eta0 - eta_inf) = g^n ((1 + z)^m + epsilon g^(1 - n)),
  // g = lambda rate, z = g^-a: g = g0 (1 + delta), g0 the pure power law's,
  // delta = -(m z0 + epsilon g0^(1 - n)) / n.
  const double g0 = std::pow(size * lambda_ / difference_, 1 / n_);
  const double z0 = std::pow(g0, -a_);
  const double rest = epsilon_ > 0 ? epsilon_ * std::pow(g0, 1 - n_) : 0.0;
  const double delta = -(m_ * z0 + rest) / n_;
  const double rate = g0 * (1 + delta) / lambda_;
  const double logSlope = 1 / n_ + (a_ * m_ * z0 - (1 - n_) * rest) / (n_ * n_);
  return {std::copysign(rate, stress), logSlope * rate / size};
}

ShearResponse CarreauYasudaLaw::Iterated(double stress) const {
  const double size = std::fabs(stress);
  Point anchor = PointAt(cells_.back().rate * std::exp(spacing_));
  double logRatio = std::log(size / anchor.stress);
  double guess = logRatio * anchor.logSlope;
  // A point of the law near the guess to start from, so that d stays small
  // and precise (in moves that keep exp(a d) in range).
  for (int anchors = 0; std::fabs(guess) > kAnchorDistance && anchors < kAnchorCap; ++anchors) {
    const double rate = anchor.rate * std::exp(std::clamp(guess, -kLargestExponent / a_, kLargestExponent / a_));
    if (!(rate <= DBL_MAX)) return {std::copysign(kInfinity, stress), kInfinity};
    anchor = PointAt(rate);
    // The ratio, not the difference of two large logarithms: d stays precise.
    const double ratio = size / anchor.stress;
    logRatio = ratio >= DBL_MIN && ratio <= DBL_MAX ? std::log(ratio) : std::log(size) - anchor.logStress;
    guess = logRatio * anchor.logSlope;
  }
  double logSlope = 0;
  const double d = SolveFrom(anchor, logRatio, guess, logSlope);
  const double rate = anchor.rate * std::exp(d);
  return {std::copysign(rate, stress), logSlope * rate / size};
}

CarreauYasudaLaw::Point CarreauYasudaLaw::PointAt(double rate) const {
  Point point;
  point.rate = rate;
  const double x = std::pow(lambda_ * rate, a_);
  const double y = std::pow(1 + x, m_);
  const double thinning = difference_ * y;
  point.stress = rate * (etaInf_ + thinning);
  point.logStress = std::log(point.stress);
  point.sigma = x / (1 + x);
  point.weight = thinning / (etaInf_ + thinning);
  point.logSlope = 1 / (1 + (n_ - 1) * point.sigma * point.weight);
  return point;
}

CarreauYasudaLaw::Residual CarreauYasudaLaw::ResidualAt(const Point& point, double d, double logRatio) const {
  // 1 + x = (1 + x_point)(1 + v) with v = sigma_point (exp(a d) - 1).
  const double v = point.sigma * (std::exp(a_ * d) - 1);
  const double logGrowth = std::log(1 + v);
  const double sigma = (v + point.sigma) / (1 + v);
  Residual r;
  double weight = 1;
  if (epsilon_ == 0) {
    r.value = d + m_ * logGrowth - logRatio;
  } else {
    // (epsilon + y) / (epsilon + y_point) = 1 + w_point ((1 + v)^m - 1).
    const double growth = std::exp(m_ * logGrowth);
    const double ratio = 1 + point.weight * (growth - 1);
    r.value = d + std::log(ratio) - logRatio;
    weight = point.weight * growth / ratio;
  }
  const double thinning = (n_ - 1) * sigma * weight;
  r.slope = 1 + thinning;
  r.curvature = thinning * (a_ * (1 - sigma) + (1 - weight) * (n_ - 1) * sigma);
  return r;
}

double CarreauYasudaLaw::SolveFrom(const Point& point, double logRatio, double guess, double& logSlope) const {
  double d = guess;
  double low = -kInfinity, high = kInfinity;
  for (int step = 1; step <= kStepCap; ++step) {
    const Residual r = ResidualAt(point, d, logRatio);
    // The slope lies between slopeLow_ and slopeHigh_: the root lies
    // between the two steps they give.
    const double near = d - r.value / slopeHigh_, far = d - r.value / slopeLow_;
    if (r.value > 0) {
      high = std::min(high, near);
      low = std::max(low, far);
    } else {
      low = std::max(low, near);
      high = std::min(high, far);
    }
    const double denominator = r.slope - 0.5 * r.value * r.curvature / r.slope;
    double change = -r.value / (denominator > 0.5 * slopeLow_ ? denominator : r.slope);
    if (std::fabs(change) <= stop_ || !(low < high)) {
      logSlope = 1 / (r.slope + r.curvature * change);
      return d + change;
    }
    if (!(d + change > low && d + change < high)) change = 0.5 * (low + high) - d;
    d += change;
  }
  throw SearchLimitReached("The Carreau-Yasuda law's search for the shear rate at a stress did not settle within " +
                           std::to_string(kStepCap) + " steps.");
}

double CarreauYasudaLaw::StressAt(double rate) const { return rate * ViscosityAtRate(rate); }

double CarreauYasudaLaw::ViscosityAtRate(double rate) const {
  if (newtonian_) return eta0_;
  const double scaled = lambda_ * rate;
  const double x = std::pow(scaled, a_);
  // Past the range of a double (1 + x)^m is x^m = (lambda rate)^(n - 1).
  if (std::isinf(x)) return etaInf_ + difference_ * std::pow(scaled, n_ - 1);
  return etaInf_ + difference_ * (m_ == -1 ? 1 / (1 + x) : std::pow(1 + x, m_));
}

double CarreauYasudaLaw::ViscosityAt(double stress) const {
  if (stress == 0) return eta0_;
  return stress / At(stress).rate;
}

}  // namespace veltrano
