#pragma once
// The Carreau-Yasuda law eta = eta_inf + (eta0 - eta_inf) (1 + (lambda
// rate)^a)^((n - 1) / a), and with it the Cross law, which is the same with
// a = 1 - n. The stress rises strictly with the shear rate for n > 0, so the
// law has an inverse, but not in closed form.
//
// The inverse is tabulated when the law is built: the stresses are cut into
// cells, each a fraction of its stress wide, and on each cell the shear rate
// is the polynomial through thirteen exactly computed points of the law
// (Chebyshev points in ln(rate)), expanded in powers about the cell's
// middle. An inversion is then a cell lookup by the stress's leading bits
// and two polynomial evaluations (rate and slope) by Estrin's scheme, with
// no transcendental function: a few units in the last place, in about ten
// nanoseconds. Below the table the law is Newtonian to second order in
// closed form; above it (shear rates past 1e8 1/s) a safeguarded Halley
// iteration on ln(rate) from a point of the law finds the rate, and far
// above, where the law is its asymptote to first order, a closed form.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/shear_response.h"

namespace veltrano {

class CarreauYasudaLaw {
 public:
  CarreauYasudaLaw() = default;
  // The parameters must keep their rules: eta0 > eta_inf >= 0, lambda, n,
  // a > 0, with the law's constants within the range of a double.
  CarreauYasudaLaw(double eta0, double etaInf, double lambda, double n, double a);

  // The shear rate at a stress, and its derivative.
  ShearResponse At(double stress) const {
    const double size = std::fabs(stress);
    return size >= tableStart_ && size < tableEnd_ ? Tabulated(stress) : Beyond(stress);
  }
  // The law forward: the stress and the viscosity at a shear rate >= 0.
  double StressAt(double rate) const;
  double ViscosityAtRate(double rate) const;
  // The viscosity stress / rate at a stress, eta0 at zero.
  double ViscosityAt(double stress) const;

  // The rate is an odd function of the stress with a term |stress|^(1 + a)
  // beside the Newtonian one: not analytic at zero unless a is an even
  // whole number, and with a branch point there unless a is whole.
  bool AnalyticAtZero() const { return analyticAtZero_; }
  bool HasBranchPoint() const { return branchPoint_; }
  // With a whole a the rate is analytic on either side of zero stress, but
  // only within a finite stress: the inverse has branch points where
  // d(stress)/d(rate) = 0, at (lambda rate)^a = -1/n for eta_inf = 0, in
  // the complex plane a stress (eta0 - eta_inf) / lambda n^(-1/a) |1 -
  // 1/n|^m from zero. Half that, for eta_inf moves them a little; zero with
  // a branch point at zero stress itself, infinite for a Newtonian law.
  double AnalyticStress() const { return analyticStress_; }

  // The tabulated stresses, for tests: below the first the closed form
  // holds, above the last the iteration.
  double TableStart() const { return cells_.empty() ? 0 : tableStart_; }
  double TableEnd() const { return tableEnd_; }

 private:
  static constexpr int kDegree = 12;
  static constexpr double kNoTable = std::numeric_limits<double>::infinity();

  // One cell: stress from `stress` to stress * (1 + width), rate from
  // `rate`. With u = stress' / stress - centre about the cell's middle,
  // centre = 1 + width / 2, the rate and its slope are polynomials in u.
  struct Cell {
    double stress, inverseStress, centre, rate, width;
    std::array<double, kDegree + 1> rateTerms;
    std::array<double, kDegree> slopeTerms;
  };
  // A point of the law, with what the iteration needs there.
  struct Point {
    double stress, rate, logStress;
    double sigma;     // x / (1 + x), x = (lambda rate)^a
    double weight;    // y / (epsilon + y), y = (1 + x)^m: the share of the shear-thinning part
    double logSlope;  // d ln(rate) / d ln(stress)
  };
  // The residual of ln(stress) at rate = point.rate * exp(d), and its derivatives.
  struct Residual {
    double value, slope, curvature;
  };

  // The sample points of every cell: their rates and (lambda rate)^a over
  // the cell's start.
  struct Samples {
    std::array<double, kDegree + 1> ratio, powered;
  };

  // A bucket of stresses: from its start to `next` within cell `cell`,
  // past it within the next cell.
  struct Bucket {
    double next;
    std::uint32_t cell;
  };

  // The inversion within the table, tableStart_ <= |stress| < tableEnd_.
  ShearResponse Tabulated(double stress) const {
    if (bisect_) return Bisected(stress);
    const double size = std::fabs(stress);
    const Bucket& bucket = buckets_[(std::bit_cast<std::uint64_t>(size) >> bucketShift_) - bucketBase_];
    return FromCell(cells_[bucket.cell + (size >= bucket.next ? 1 : 0)], stress);
  }
  static ShearResponse FromCell(const Cell& cell, double stress) {
    const double u = std::fabs(stress) * cell.inverseStress - cell.centre;
    const double u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    return {std::copysign(Estrin12(cell.rateTerms, u, u2, u4, u8), stress), Estrin11(cell.slopeTerms, u, u2, u4, u8)};
  }
  // The same with the cell found by bisection, for a table too fine for buckets.
  ShearResponse Bisected(double stress) const;
  // The polynomials sum_k t[k] u^k of degree 12 and 11 by Estrin's scheme:
  // pairs, then pairs of pairs, so that the multiplications run side by
  // side rather than in one chain of dependent steps as in Horner's rule.
  static double Estrin12(const std::array<double, 13>& t, double u, double u2, double u4, double u8) {
    const double p01 = t[0] + t[1] * u, p23 = t[2] + t[3] * u, p45 = t[4] + t[5] * u;
    const double p67 = t[6] + t[7] * u, p89 = t[8] + t[9] * u, pab = t[10] + t[11] * u;
    const double q0 = p01 + p23 * u2, q1 = p45 + p67 * u2, q2 = p89 + pab * u2;
    return (q0 + q1 * u4) + (q2 + t[12] * u4) * u8;
  }
  static double Estrin11(const std::array<double, 12>& t, double u, double u2, double u4, double u8) {
    const double p01 = t[0] + t[1] * u, p23 = t[2] + t[3] * u, p45 = t[4] + t[5] * u;
    const double p67 = t[6] + t[7] * u, p89 = t[8] + t[9] * u, pab = t[10] + t[11] * u;
    const double q0 = p01 + p23 * u2, q1 = p45 + p67 * u2, q2 = p89 + pab * u2;
    return (q0 + q1 * u4) + q2 * u8;
  }
  // Every stress outside the table: zero, the Newtonian law, below, past.
  ShearResponse Beyond(double stress) const;

  void BuildTable();
  Cell CellFrom(double rate, const Samples& samples) const;
  ShearResponse Newtonian(double stress) const;
  ShearResponse Iterated(double stress) const;
  ShearResponse Asymptotic(double stress) const;
  Point PointAt(double rate) const;
  Residual ResidualAt(const Point& point, double d, double logRatio) const;
  double SolveFrom(const Point& point, double logRatio, double guess, double& logSlope) const;

  double eta0_ = 1, etaInf_ = 0, lambda_ = 1, n_ = 1, a_ = 1;
  double difference_ = 1;                // eta0 - eta_inf
  double epsilon_ = 0;                   // eta_inf / (eta0 - eta_inf)
  double m_ = 0;                         // (n - 1) / a
  double slopeLow_ = 1, slopeHigh_ = 1;  // bounds of d ln(stress) / d ln(rate)
  double stop_ = 0;                      // a Halley step this small leaves no error a double can show
  double spacing_ = 0;                   // of the cells in ln(rate)
  bool newtonian_ = true;
  bool analyticAtZero_ = true;
  bool branchPoint_ = false;
  double analyticStress_ = 0;

  std::vector<Cell> cells_;
  // Empty for a Newtonian law, which At leaves to Beyond.
  double tableStart_ = kNoTable, tableEnd_ = 0;
  double asymptoteStart_ = 0;
  int bucketShift_ = 52;
  std::uint64_t bucketBase_ = 0;
  std::vector<Bucket> buckets_;
  bool bisect_ = false;
};

}  // namespace veltrano
