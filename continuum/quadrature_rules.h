#pragma once
// Fixed quadrature rules on [-1, 1] with every node listed, built once from
// Boost.Math's tables: the radial integrals use Gauss-Legendre, the axial
// ones the Gauss-Kronrod pair whose difference estimates the error.

#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <cstddef>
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

// The 15-point Kronrod rule and the 7-point Gauss rule on a subset of its
// nodes, in increasing order, and what turns values at the nodes into the
// Legendre series of the polynomial through them.
struct KronrodRule {
  static constexpr std::size_t kSize = 15;
  std::array<double, kSize> node{};
  std::array<double, kSize> weight{};
  std::array<double, kSize> gaussWeight{};  // zero off the Gauss nodes
  // c = toLegendre * values: the coefficients of P_0 .. P_14.
  std::array<std::array<double, kSize>, kSize> toLegendre{};

  KronrodRule() {
    using Table = boost::math::quadrature::gauss_kronrod<double, kSize>;
    using Gauss = boost::math::quadrature::gauss<double, 7>;
    const auto& x = Table::abscissa();  // 0 first; odd positions the Kronrod-only nodes
    const auto& w = Table::weights();
    const auto& g = Gauss::weights();
    std::size_t k = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double gw = i % 2 == 0 ? g[i / 2] : 0.0;
      if (i == 0) {
        node[k] = 0;
        weight[k] = w[0];
        gaussWeight[k++] = gw;
      } else {
        node[k] = -x[i];
        weight[k] = w[i];
        gaussWeight[k++] = gw;
        node[k] = x[i];
        weight[k] = w[i];
        gaussWeight[k++] = gw;
      }
    }
    Sort();
    InvertLegendreMatrix();
  }

 private:
  void Sort() {
    for (std::size_t i = 1; i < kSize; ++i) {
      for (std::size_t j = i; j > 0 && node[j - 1] > node[j]; --j) {
        std::swap(node[j - 1], node[j]);
        std::swap(weight[j - 1], weight[j]);
        std::swap(gaussWeight[j - 1], gaussWeight[j]);
      }
    }
  }

  // Gauss-Jordan elimination with partial pivoting on V[i][j] = P_j(x_i).
  void InvertLegendreMatrix() {
    std::array<std::array<double, 2 * kSize>, kSize> a{};
    for (std::size_t i = 0; i < kSize; ++i) {
      double previous = 1, current = node[i];
      a[i][0] = 1;
      a[i][1] = node[i];
      for (std::size_t j = 2; j < kSize; ++j) {
        const double next = ((2.0 * j - 1) * node[i] * current - (j - 1.0) * previous) / j;
        previous = current;
        current = next;
        a[i][j] = next;
      }
      a[i][kSize + i] = 1;
    }
    for (std::size_t col = 0; col < kSize; ++col) {
      std::size_t pivot = col;
      for (std::size_t row = col + 1; row < kSize; ++row) {
        if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
      }
      std::swap(a[col], a[pivot]);
      const double scale = 1 / a[col][col];
      for (double& v : a[col]) v *= scale;
      for (std::size_t row = 0; row < kSize; ++row) {
        if (row == col) continue;
        const double factor = a[row][col];
        for (std::size_t j = 0; j < 2 * kSize; ++j) a[row][j] -= factor * a[col][j];
      }
    }
    for (std::size_t i = 0; i < kSize; ++i) {
      for (std::size_t j = 0; j < kSize; ++j) toLegendre[i][j] = a[i][kSize + j];
    }
  }
};

// A polynomial of degree 14 on [-1, 1] as a Legendre series.
struct LegendreSeries {
  std::array<double, KronrodRule::kSize> c{};

  static LegendreSeries Through(const KronrodRule& rule, const std::array<double, KronrodRule::kSize>& values) {
    LegendreSeries s;
    for (std::size_t i = 0; i < KronrodRule::kSize; ++i) {
      double sum = 0;
      for (std::size_t j = 0; j < KronrodRule::kSize; ++j) sum += rule.toLegendre[i][j] * values[j];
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
    std::array<double, KronrodRule::kSize + 1> p{};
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
  static const KronrodRule rule;
  return rule;
}

}  // namespace veltrano::continuum
