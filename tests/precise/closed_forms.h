#pragma once
// Closed-form solutions of the die model that the precise method's tests
// compare against.

#include <cmath>

namespace veltrano::testing {

inline constexpr double kClosedFormPi = 3.141592653589793238462643383279502884;

// Newtonian annular flow between the wire (r = R, u = U) and the wall
// (r = Rd, u = 0) under the gradient G: u = G r^2 / (4 eta) + A ln r + B.
struct CouettePoiseuille {
  double G, A, B, eta;
  CouettePoiseuille(double R, double Rd, double U, double eta_, double G_) : G(G_), eta(eta_) {
    A = (U + G * (Rd * Rd - R * R) / (4 * eta)) / std::log(R / Rd);
    B = -G * Rd * Rd / (4 * eta) - A * std::log(Rd);
  }
  double Velocity(double r) const { return G * r * r / (4 * eta) + A * std::log(r) + B; }
  // 2 pi int u r dr from the antiderivative.
  double FlowRate(double R, double Rd) const {
    auto primitive = [&](double r) {
      return G * std::pow(r, 4) / (16 * eta) + A * (r * r * std::log(r) / 2 - r * r / 4) + B * r * r / 2;
    };
    return 2 * kClosedFormPi * (primitive(Rd) - primitive(R));
  }
  // The shear stress eta du/dr at radius r.
  double Stress(double r) const { return eta * (G * r / (2 * eta) + A / r); }
  double WireStress(double R) const { return Stress(R); }
};

}  // namespace veltrano::testing
