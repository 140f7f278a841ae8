#pragma once
// The thermal entry of plug flow through an annulus (the Graetz problem with
// a uniform velocity U): no dissipation, the melt entering at T0 and both
// walls held at Tw from the inlet on. With alpha = k / (rho c_p),
//
//   T(r, z) = Tw + (T0 - Tw) sum_n c_n phi_n(r) exp(-lambda_n^2 alpha z / U),
//   phi_n(r) = J0(lambda_n r) Y0(lambda_n R) - J0(lambda_n R) Y0(lambda_n r),
//
// where lambda_n are the roots of phi(Rd) = 0 and c_n = int r phi_n dr /
// int r phi_n^2 dr over the gap (the eigenfunctions are orthogonal with
// weight r). The flow-weighted mean follows from int r phi_n dr =
// [r (J1(lambda r) Y0(lambda R) - J0(lambda R) Y1(lambda r)) / lambda].

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrano::thermal {

class AnnularGraetz {
 public:
  // Radii in cm, U in cm/s, alpha in cm2/s; the first `terms` eigenvalues.
  AnnularGraetz(double R, double Rd, double U, double alpha, int terms) : R_(R), Rd_(Rd), U_(U), alpha_(alpha) {
    // The roots lie about pi / h apart: bracket each by a scan a quarter of
    // that wide and close it to round-off.
    const double step = std::acos(-1.0) / (Rd - R) / 4;
    double a = step / 8;
    for (int scanned = 0; static_cast<int>(lambda_.size()) < terms && scanned < 40 * terms; ++scanned) {
      const double b = a + step;
      if (Phi(a, Rd) * Phi(b, Rd) < 0) {
        std::uintmax_t iterations = 200;
        const auto root = boost::math::tools::toms748_solve([&](double l) { return Phi(l, Rd_); }, a, b,
                                                            boost::math::tools::eps_tolerance<double>(), iterations);
        const double l = 0.5 * (root.first + root.second);
        lambda_.push_back(l);
        coefficient_.push_back(Moment(l) / Norm(l));
      }
      a = b;
    }
  }

  int Terms() const { return static_cast<int>(lambda_.size()); }

  // (T - Tw) / (T0 - Tw) at r (cm), z (cm).
  double Theta(double r, double z) const {
    double sum = 0;
    for (std::size_t n = 0; n < lambda_.size(); ++n) sum += coefficient_[n] * Phi(lambda_[n], r) * Decay(n, z);
    return sum;
  }
  // The same averaged over the flow (plug flow: over the area).
  double MeanTheta(double z) const {
    double sum = 0;
    for (std::size_t n = 0; n < lambda_.size(); ++n) sum += coefficient_[n] * Moment(lambda_[n]) * Decay(n, z);
    return 2 * sum / (Rd_ * Rd_ - R_ * R_);
  }

 private:
  double Phi(double l, double r) const {
    using boost::math::cyl_bessel_j;
    using boost::math::cyl_neumann;
    return cyl_bessel_j(0, l * r) * cyl_neumann(0, l * R_) - cyl_bessel_j(0, l * R_) * cyl_neumann(0, l * r);
  }
  // int_R^Rd r phi dr.
  double Moment(double l) const {
    using boost::math::cyl_bessel_j;
    using boost::math::cyl_neumann;
    auto primitive = [&](double r) {
      return r * (cyl_bessel_j(1, l * r) * cyl_neumann(0, l * R_) - cyl_bessel_j(0, l * R_) * cyl_neumann(1, l * r)) /
             l;
    };
    return primitive(Rd_) - primitive(R_);
  }
  // int_R^Rd r phi^2 dr, by a 20-point rule on pieces shorter than a half wave.
  double Norm(double l) const {
    const int pieces = 4 + static_cast<int>(l * (Rd_ - R_));
    double sum = 0;
    for (int j = 0; j < pieces; ++j) {
      const double a = R_ + (Rd_ - R_) * j / pieces, b = R_ + (Rd_ - R_) * (j + 1) / pieces;
      sum += boost::math::quadrature::gauss<double, 20>::integrate(
          [&](double r) {
            const double p = Phi(l, r);
            return r * p * p;
          },
          a, b);
    }
    return sum;
  }
  double Decay(std::size_t n, double z) const { return std::exp(-lambda_[n] * lambda_[n] * alpha_ * z / U_); }

  double R_, Rd_, U_, alpha_;
  std::vector<double> lambda_, coefficient_;
};

}  // namespace veltrano::thermal
