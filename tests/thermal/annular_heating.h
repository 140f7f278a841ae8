#pragma once
// Fully developed flow of a Newtonian melt through an annulus, the wire
// (radius R) at speed U and the bore (radius Rd) at rest, under an axial
// pressure gradient G = dp/dz, with viscous heating and both walls held at
// one temperature: the closed form that docs/thermal.md derives.
//
//   tau(r) = G r / 2 - C1 / r,   eta du/dr = tau,  u(R) = U, u(Rd) = 0,
//   u(r)   = U + G (r^2 - R^2) / (4 eta) - (C1 / eta) s,  s = ln(r / R),
//   T(r)   = T_w - F(r) + F(R) + (F(Rd) - F(R)) s / S,    S = ln(Rd / R),
//   F(r)   = [G^2 r^4 / 64 - G C1 r^2 / 4 + C1^2 s^2 / 2] / (eta k).
//
// G = 0 is drag (Couette) flow, whose largest rise, at r = sqrt(R Rd), is
// eta U^2 / (8 k) whatever the gap; U = 0 is pressure (Poiseuille) flow; an
// adverse gradient (G > 0) above 2 eta U / h^2 or so turns the melt back by
// the bore.

#include <cmath>

namespace veltrano::thermal {

struct AnnularHeating {
  // Inputs in the die's units; the forms below work in SI.
  double R;     // wire radius, cm
  double Rd;    // bore radius, cm
  double U;     // wire speed, cm/s
  double G;     // dp/dz, Pa/cm
  double eta;   // viscosity, Pa.s
  double k;     // thermal conductivity, W/(cm.K)
  double wall;  // the wire's and the wall's temperature, degC

  static constexpr double kPi = 3.141592653589793238462643383279502884;

  double r0() const { return R * 1e-2; }
  double r1() const { return Rd * 1e-2; }
  double u0() const { return U * 1e-2; }
  double g() const { return G * 1e2; }
  double kSI() const { return k * 1e2; }
  double S() const { return std::log(Rd / R); }
  double C1() const { return (eta * u0() + g() * (r1() * r1() - r0() * r0()) / 4) / S(); }

  // r in cm; cm/s.
  double Velocity(double r) const {
    const double x = r * 1e-2;
    return 1e2 * (u0() + g() * (x * x - r0() * r0()) / (4 * eta) - C1() / eta * std::log(x / r0()));
  }
  double F(double x) const {
    const double s = std::log(x / r0()), c = C1(), gg = g();
    return (gg * gg * std::pow(x, 4) / 64 - gg * c * x * x / 4 + c * c * s * s / 2) / (eta * kSI());
  }
  // r in cm; degC.
  double Temperature(double r) const {
    const double x = r * 1e-2;
    const double s = std::log(x / r0());
    return wall - F(x) + F(r0()) + (F(r1()) - F(r0())) * s / S();
  }
  // 2 pi int_a^b r u dr, a and b in cm; cm3/s.
  double CellFlux(double a, double b) const {
    const double c = C1(), gg = g();
    auto primitive = [&](double x) {
      const double s = std::log(x / r0());
      return u0() * x * x / 2 + gg * (std::pow(x, 4) / 4 - r0() * r0() * x * x / 2) / (4 * eta) -
             c / eta * (x * x / 2 * s - x * x / 4);
    };
    return 2 * kPi * (primitive(b * 1e-2) - primitive(a * 1e-2)) * 1e6;
  }
  // 2 pi int_a^b r tau^2 / eta dr per cm of length, a and b in cm; W/cm.
  double CellDissipation(double a, double b) const {
    const double c = C1(), gg = g();
    auto primitive = [&](double x) {
      return gg * gg * std::pow(x, 4) / 16 - gg * c * x * x / 2 + c * c * std::log(x / r0());
    };
    return 2 * kPi / eta * (primitive(b * 1e-2) - primitive(a * 1e-2)) * 1e-2;
  }
};

}  // namespace veltrano::thermal
