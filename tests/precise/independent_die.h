#pragma once
// An independent solution of the die model for a melt given by its forward
// law alone, to check the precise method with: every part done another way.
// - The shear rate at a stress: TOMS 748 on the forward law, to full
//   precision (no table, no polynomial, no Halley step).
// - A section's integrals int rate dr and int rate (r^2 - R^2) dr: Boost's
//   tanh-sinh quadrature, split where the stress changes sign (the rate's
//   singular point then lies at an end, where tanh-sinh is at its best).
// - A section's constants (G, C1): Newton's method on both conditions with
//   a Jacobian by forward differences, until both hold to 1e-11.
// - The pressure and the wire stress along the die: Boost's Gauss-Kronrod
//   rule (31 points) over each taper, to 1e-10, its error estimate checked.
// - The flow rate: TOMS 748 on the inlet pressure.
// Slow (seconds), and only as accurate as its tolerances, about 1e-11.

#include <array>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "model/parameters.h"

namespace veltrano::testing {

class IndependentDie {
 public:
  // stressAt: the melt's stress at a shear rate >= 0, at the melt temperature (Pa).
  IndependentDie(const ParameterSet& params, std::function<double(double)> stressAt)
      : p_(params), stressAt_(std::move(stressAt)) {}

  struct Solution {
    double flowRate = 0;       // cm3/s
    double wireTension = 0;    // N
    double inletPressure = 0;  // Pa
  };

  // The flow rate for which the pressure falls from Pin to zero.
  Solution Solve() {
    const double R = p_.WireRadius, R3 = p_.DieRadius3, U = p_.WireSpeed;
    const double drag = kPi * U * ((R3 - R) * (R3 + R) / (2 * std::log(R3 / R)) - R * R);
    auto residual = [&](double q) { return InletPressure(q) - p_.InletPressure; };
    // Inlet pressure rises with Q: bracket around the drag flow.
    double lo = 0, hi = drag;
    while (residual(hi) < 0) {
      lo = hi;
      hi *= 2;
    }
    std::uintmax_t iterations = 100;
    const auto found = boost::math::tools::toms748_solve(
        residual, lo, hi, [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); }, iterations);
    Solution s;
    s.flowRate = 0.5 * (found.first + found.second);
    s.inletPressure = InletPressure(s.flowRate);
    // Pa.cm2 to N; tau(R) = G R / 2 - C1 / R.
    const double stressIntegral = Integrate([&](double z) {
      const Constants c = Section(z, s.flowRate);
      return 0.5 * c.gradient * R - c.constant / R;
    });
    s.wireTension = -2 * kPi * R * stressIntegral * 1e-4;
    return s;
  }

  struct Constants {
    double gradient = 0, constant = 0;
  };

  // The section at z carrying Q with the melt at rest at the wall.
  Constants Section(double z, double flowRate) {
    const double R = p_.WireRadius, Rd = Bore(z), U = p_.WireSpeed;
    Constants c = start_;
    if (!started_) {
      // Newtonian start at the viscosity of the drag shear rate.
      const double eta = stressAt_(U / (Rd - R)) / (U / (Rd - R));
      c = NewtonianSection(R, Rd, U, flowRate, eta);
    }
    const auto f = [&](const Constants& k) {
      const Sums s = Sums::Of(*this, R, Rd, k);
      return std::array<double, 2>{(s.i0 + U) / U, (-kPi * s.i2 - flowRate) / (kPi * U * (Rd * Rd - R * R))};
    };
    for (int iteration = 0; iteration < 60; ++iteration) {
      // Both conditions scaled to order one, met to 1e-11: well inside the
      // 1e-9 the tests ask of the precise method, well outside the radial
      // quadrature's 1e-13.
      const std::array<double, 2> f0 = f(c);
      if (std::fabs(f0[0]) <= 1e-11 && std::fabs(f0[1]) <= 1e-11) {
        start_ = c;
        started_ = true;
        return c;
      }
      // The Jacobian by forward differences: an inexact Jacobian only slows
      // Newton's method, the residual decides where it stops.
      const double hg = 1e-7 * (std::fabs(c.gradient) + std::fabs(c.constant) / (R * Rd));
      const double hc = 1e-7 * (std::fabs(c.constant) + std::fabs(c.gradient) * R * Rd);
      const std::array<double, 2> gp = f({c.gradient + hg, c.constant});
      const std::array<double, 2> cp = f({c.gradient, c.constant + hc});
      const double j00 = (gp[0] - f0[0]) / hg, j01 = (cp[0] - f0[0]) / hc;
      const double j10 = (gp[1] - f0[1]) / hg, j11 = (cp[1] - f0[1]) / hc;
      const double det = j00 * j11 - j01 * j10;
      c.gradient += (-f0[0] * j11 + f0[1] * j01) / det;
      c.constant += (-f0[1] * j00 + f0[0] * j10) / det;
    }
    throw std::runtime_error("independent section did not converge");
  }

 private:
  static constexpr double kPi = 3.141592653589793238462643383279502884;

  struct Sums {
    double i0 = 0, i2 = 0;
    static Sums Of(IndependentDie& die, double R, double Rd, const Constants& c) {
      // Pieces split where tau = 0, where the rate is not analytic.
      double cuts[3] = {R, Rd, Rd};
      int count = 2;
      if (c.gradient != 0 && c.constant / c.gradient > 0) {
        const double zero = std::sqrt(2 * c.constant / c.gradient);
        if (zero > R && zero < Rd) {
          cuts[1] = zero;
          count = 3;
        }
      }
      Sums s;
      for (int k = 0; k + 1 < count; ++k) {
        s.i0 += die.rule_.integrate([&](double r) { return die.Rate(0.5 * c.gradient * r - c.constant / r); }, cuts[k],
                                    cuts[k + 1], 1e-13);
        s.i2 += die.rule_.integrate(
            [&](double r) { return die.Rate(0.5 * c.gradient * r - c.constant / r) * (r - R) * (r + R); }, cuts[k],
            cuts[k + 1], 1e-13);
      }
      return s;
    }
  };

  // The shear rate at a stress: TOMS 748 on the forward law.
  double Rate(double stress) const {
    if (stress == 0) return 0;
    const double size = std::fabs(stress);
    double lo = 0, hi = size / stressAt_(1) + 1;  // rate * eta(1) grows past size somewhere above
    while (stressAt_(hi) < size) {
      lo = hi;
      hi *= 4;
    }
    std::uintmax_t iterations = 200;
    const auto found = boost::math::tools::toms748_solve(
        [&](double rate) { return stressAt_(rate) - size; }, lo, hi,
        [](double a, double b) { return std::fabs(a - b) <= 2 * std::numeric_limits<double>::epsilon() * b; },
        iterations);
    return std::copysign(0.5 * (found.first + found.second), stress);
  }

  static Constants NewtonianSection(double R, double Rd, double U, double Q, double eta) {
    const double D = (Rd - R) * (Rd + R), L = std::log(Rd / R);
    const double a11 = 0.25 * D, a12 = -L, b1 = -eta * U;
    const double a21 = 0.125 * D * D, a22 = -(0.5 * D - R * R * L), b2 = -eta * Q / kPi;
    const double det = a11 * a22 - a12 * a21;
    return {(b1 * a22 - a12 * b2) / det, (a11 * b2 - a21 * b1) / det};
  }

  double Bore(double z) const {
    const double L1 = p_.DieLength1, L2 = p_.DieLength2;
    if (z <= L1 && L1 > 0) return p_.DieRadius1 + (p_.DieRadius2 - p_.DieRadius1) * z / L1;
    return p_.DieRadius2 + (p_.DieRadius3 - p_.DieRadius2) * (L2 > 0 ? (z - L1) / L2 : 1.0);
  }

  double InletPressure(double flowRate) {
    started_ = false;
    return -Integrate([&](double z) { return Section(z, flowRate).gradient; });
  }

  // Gauss-Kronrod (31 points) over each taper, split at most fifteen times
  // to a relative 1e-10 (the section's rate is not analytic where the zero
  // stress enters the gap): a tighter goal would keep splitting on the
  // sections' own 1e-11 noise. Its error estimate is checked.
  double Integrate(const std::function<double(double)>& f) {
    double total = 0;
    const double ends[3] = {0, p_.DieLength1, p_.DieLength1 + p_.DieLength2};
    for (int t = 0; t < 2; ++t) {
      if (!(ends[t + 1] > ends[t])) continue;
      started_ = false;
      double error = 0, size = 0;
      const double part = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(f, ends[t], ends[t + 1], 15,
                                                                                        1e-10, &error, &size);
      if (error > 1e-10 * size) throw std::runtime_error("independent axial integral not accurate enough");
      total += part;
    }
    return total;
  }

  ParameterSet p_;
  std::function<double(double)> stressAt_;
  boost::math::quadrature::tanh_sinh<double> rule_;
  Constants start_;
  bool started_ = false;
};

}  // namespace veltrano::testing
