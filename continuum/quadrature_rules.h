#pragma once
// Fixed quadrature rules on [-1, 1] with every node listed, built once from
// Boost.Math's tables: the radial integrals use Gauss-Legendre, the axial
// ones the Gauss-Kronrod pair whose difference estimates the error.

#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace veltrano::continuum {

template <std::size_t N>
struct GaussRule {
  std::array<double, N> node{};
  std::array<double, N> weight{};

  GaussRule() {
    using Table = boost::math::quadrature::gauss<double, N>;
    // Boost lists the non-negative half, zero first for an odd order.
    const auto& x = Table::abscissa();
    const auto& w = Table::weights();
    std::size_t k = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] == 0) {
        node[k] = 0;
        weight[k++] = w[i];
      } else {
        node[k] = -x[i];
        weight[k++] = w[i];
        node[k] = x[i];
        weight[k++] = w[i];
      }
    }
  }
};

// A Kronrod rule of 2m + 1 points and the m-point Gauss rule on a subset of
// its nodes, in increasing order, and what turns values at the nodes into
// the Legendre series of the polynomial through them. The die's axial
// integrals take the 15-point rule; the 7-point one serves intervals short
// against the distance of their integrand's nearest singular point (the
// thermal method's slabs), where its error estimate, the difference from
// the 3-point Gauss sum, is already far below the tolerance.
struct KronrodRule {
  static constexpr std::size_t kMaxSize = 15;
  std::size_t size = 0;
  std::array<double, kMaxSize> node{};
  std::array<double, kMaxSize> weight{};
  std::array<double, kMaxSize> gaussWeight{};  // zero off the Gauss nodes
  // c = toLegendre * values: the coefficients of P_0 .. P_(size - 1).
  std::array<std::array<double, kMaxSize>, kMaxSize> toLegendre{};

  template <std::size_t N>
  static KronrodRule Make() {
    static_assert(N % 2 == 1 && N >= 3 && N <= kMaxSize);
    // Boost tabulates the 15-point rule and computes the others, in long
    // double here so that the doubles are rounded once.
    using Real = std::conditional_t<N == 15, double, long double>;
    using Table = boost::math::quadrature::gauss_kronrod<Real, N>;
    using Gauss = boost::math::quadrature::gauss<Real, (N - 1) / 2>;
    KronrodRule rule;
    rule.size = N;
    const auto& x = Table::abscissa();  // 0 first; odd positions the Kronrod-only nodes
    const auto& w = Table::weights();
    const auto& g = Gauss::weights();
    std::size_t k = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double gw = i % 2 == 0 ? static_cast<double>(g[i / 2]) : 0.0;
      if (i == 0) {
        rule.node[k] = 0;
        rule.weight[k] = static_cast<double>(w[0]);
        rule.gaussWeight[k++] = gw;
      } else {
        rule.node[k] = -static_cast<double>(x[i]);
        rule.weight[k] = static_cast<double>(w[i]);
        rule.gaussWeight[k++] = gw;
        rule.node[k] = static_cast<double>(x[i]);
        rule.weight[k] = static_cast<double>(w[i]);
        rule.gaussWeight[k++] = gw;
      }
    }
    rule.Sort();
    rule.InvertLegendreMatrix();
    return rule;
  }

 private:
  void Sort() {
    for (std::size_t i = 1; i < size; ++i) {
      for (std::size_t j = i; j > 0 && node[j - 1] > node[j]; --j) {
        std::swap(node[j - 1], node[j]);
        std::swap(weight[j - 1], weight[j]);
        std::swap(gaussWeight[j - 1], gaussWeight[j]);
      }
    }
  }

  // Gauss-Jordan elimination with partial pivoting on V[i][j] = P_j(x_i).
  void InvertLegendreMatrix() {
    std::array<std::array<double, 2 * kMaxSize>, kMaxSize> a{};
    for (std::size_t i = 0; i < size; ++i) {
      double previous = 1, current = node[i];
      a[i][0] = 1;
      a[i][1] = node[i];
      for (std::size_t j = 2; j < size; ++j) {
        const double next = ((2.0 * j - 1) * node[i] * current - (j - 1.0) * previous) / j;
        previous = current;
        current = next;
        a[i][j] = next;
      }
      a[i][size + i] = 1;
    }
    for (std::size_t col = 0; col < size; ++col) {
      std::size_t pivot = col;
      for (std::size_t row = col + 1; row < size; ++row) {
        if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
      }
      std::swap(a[col], a[pivot]);
      const double scale = 1 / a[col][col];
      for (std::size_t j = 0; j < 2 * size; ++j) a[col][j] *= scale;
      for (std::size_t row = 0; row < size; ++row) {
        if (row == col) continue;
        const double factor = a[row][col];
        for (std::size_t j = 0; j < 2 * size; ++j) a[row][j] -= factor * a[col][j];
      }
    }
    for (std::size_t i = 0; i < size; ++i) {
      for (std::size_t j = 0; j < size; ++j) toLegendre[i][j] = a[i][size + j];
    }
  }
};

// A polynomial of degree 14 or less on [-1, 1] as a Legendre series.
struct LegendreSeries {
  std::array<double, KronrodRule::kMaxSize> c{};

  static LegendreSeries Through(const KronrodRule& rule, const std::array<double, KronrodRule::kMaxSize>& values) {
    LegendreSeries s;
    for (std::size_t i = 0; i < rule.size; ++i) {
      double sum = 0;
      for (std::size_t j = 0; j < rule.size; ++j) sum += rule.toLegendre[i][j] * values[j];
      s.c[i] = sum;
    }
    return s;
  }

  double At(double x) const {
    double previous = 1, current = x;
    double sum = c[0] + c[1] * x;
    for (std::size_t k = 2; k < c.size(); ++k) {
      const double next = ((2.0 * k - 1) * x * current - (k - 1.0) * previous) / k;
      previous = current;
      current = next;
      sum += c[k] * next;
    }
    return sum;
  }

  // int_x^1 of the series: int_x^1 P_k = (P_(k-1)(x) - P_(k+1)(x)) / (2k + 1), k >= 1.
  double IntegralToEnd(double x) const {
    const std::size_t n = c.size();
    std::array<double, KronrodRule::kMaxSize + 1> p{};
    p[0] = 1;
    p[1] = x;
    for (std::size_t k = 2; k <= n; ++k) p[k] = ((2.0 * k - 1) * x * p[k - 1] - (k - 1.0) * p[k - 2]) / k;
    double sum = c[0] * (1 - x);
    for (std::size_t k = 1; k < n; ++k) sum += c[k] * (p[k - 1] - p[k + 1]) / (2.0 * k + 1);
    return sum;
  }
};

// Built on first use, never changed: shared by every calculation.
template <std::size_t N>
const GaussRule<N>& Gauss() {
  static const GaussRule<N> rule;
  return rule;
}

inline const KronrodRule& Kronrod() {
  static const KronrodRule rule = KronrodRule::Make<15>();
  return rule;
}

inline const KronrodRule& ShortKronrod() {
  static const KronrodRule rule = KronrodRule::Make<7>();
  return rule;
}

}  // namespace veltrano::continuum
