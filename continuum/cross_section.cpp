#include "continuum/cross_section.h"

#include <algorithm>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "continuum/quadrature_rules.h"
#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano::continuum {

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A subinterval may be `grading` times as long as its distance from the
// nearest singular point: Gauss-Legendre of order m then converges at least
// like rho^(-2m), rho = 5.8 for the sections' 1 (measured: 1e-13 relative
// for n = 0.5, 1e-11 for n = 0.3 at m = 10, against m = 30), 15 for the
// velocities' 0.3, which take short node intervals whole.
constexpr double kSectionGrading = 1.0;
constexpr double kProfileGrading = 0.3;
// Grading toward a singular end point stops at this fraction of the piece;
// the power-law shear rate vanishes there, so the rest contributes nothing
// visible.
constexpr double kSmallestStep = 1e-9;

// Order of the Gauss sums across the gap and across one node interval of a
// velocity profile (a tenth of the gap or less, so fewer nodes suffice).
constexpr std::size_t kSectionOrder = 10;
constexpr std::size_t kProfileOrder = 7;

// A Gauss-Legendre rule of any order the section sums use.
struct RuleView {
  const double* node;
  const double* weight;
  std::size_t size;
};

template <std::size_t N>
RuleView ViewOf() {
  const GaussRule<N>& rule = Gauss<N>();
  return {rule.node.data(), rule.weight.data(), N};
}

RuleView GaussOfOrder(int order) {
  static_assert(Partition::kLeastOrder == 4 && kSectionOrder == 10);
  static const std::array<RuleView, 7> rules = {ViewOf<4>(), ViewOf<5>(), ViewOf<6>(), ViewOf<7>(),
                                                ViewOf<8>(), ViewOf<9>(), ViewOf<10>()};
  return rules[static_cast<std::size_t>(std::clamp(order, 4, 10) - 4)];
}

// Roots of a2 r^2 + a1 r + a0 = 0 strictly inside (lo, hi).
int RootsBetween(double a2, double a1, double a0, double lo, double hi, double* roots) {
  int count = 0;
  auto keep = [&](double r) {
    if (r > lo && r < hi && std::isfinite(r)) roots[count++] = r;
  };
  if (a2 == 0) {
    if (a1 != 0) keep(-a0 / a1);
    return count;
  }
  const double disc = a1 * a1 - 4 * a2 * a0;
  if (disc < 0) return count;
  // The form without cancellation.
  const double q = -0.5 * (a1 + std::copysign(std::sqrt(disc), a1));
  if (q != 0) {
    keep(q / a2);
    keep(a0 / q);
  } else {
    keep(0.0);
  }
  return count;
}

}  // namespace

Partition::Partition(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading, Method method)
    : method_(method) {
  Add(lo);
  AddSegment(law, s, lo, hi, grading);
}

Partition::Partition(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading,
                     std::span<const double> breaks, Method method)
    : method_(method) {
  adaptive_ = !breaks.empty();
  if (adaptive_) {
    limit_ = std::log(1 + 2 / grading + std::sqrt((1 + 2 / grading) * (1 + 2 / grading) - 1));
    // A piece reaching this far has a share below kFarShare: it takes the
    // least order of any order up to 11, so its logarithm is not needed.
    farReach_ = std::cosh(limit_ / kFarShare);
  }
  Add(lo);
  double a = lo;
  for (double b : breaks) {
    if (b <= a) continue;
    if (b >= hi) break;
    AddSegment(law, s, a, b, grading);
    a = b;
  }
  AddSegment(law, s, a, hi, grading);
}

void Partition::AddSegment(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading) {
  if (!(hi > lo)) return;
  // tau = c where (G/2) r^2 - c r - C1 = 0.
  double kinks[6];
  int count = RootsBetween(0.5 * s.gradient, 0, -s.constant, lo, hi, kinks);
  const double critical = law.KinkStress();
  if (std::isfinite(critical) && critical > 0) {
    count += RootsBetween(0.5 * s.gradient, -critical, -s.constant, lo, hi, kinks + count);
    count += RootsBetween(0.5 * s.gradient, critical, -s.constant, lo, hi, kinks + count);
  }
  // At most six: insertion sort.
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && kinks[j - 1] > kinks[j]; --j) std::swap(kinks[j - 1], kinks[j]);
  }
  double a = lo;
  for (int i = 0; i <= count; ++i) {
    const double b = i < count ? kinks[i] : hi;
    if (b > a) AddPiece(law, s, a, b, grading);
    a = std::max(a, b);
  }
}

void Partition::Add(double x) {
  if (count_ == kMaxPoints) {
    throw CalculationError(MethodSubject(method_) + " could not divide a cross-section into few enough pieces (" +
                           std::to_string(kMaxPoints) + "); the inputs are far outside its range.");
  }
  point_[count_++] = x;
}

void Partition::AddPiece(const MeltLaw& law, const StressConstants& s, double a, double b, double grading) {
  double left = 0;  // the pole of C1 / r
  double right = kInfinity;
  const double middle = 0.5 * (a + b);
  const bool powerBranch = std::fabs(Stress(s, middle)) > law.KinkStress();
  if (s.gradient != 0 && s.constant / s.gradient > 0) {
    // The rate's singular point nearest the zero of tau: at it for a branch
    // point there; for a law analytic beside it, off the real axis at the
    // law's AnalyticStress, which tau reaches about that stress / |G| from
    // its zero (tau' = G there). Unless the pieces grade toward it, a gap
    // whose stresses far exceed that one loses digits next to the zero.
    const double reach = powerBranch && law.HasBranchPoint() ? 0.0 : law.AnalyticStress() / std::fabs(s.gradient);
    if (reach < kInfinity) {
      const double zero = std::sqrt(2 * s.constant / s.gradient);
      if (zero < middle) {
        left = std::max(left, std::min(zero, a) - reach);
      } else {
        right = std::max(zero, b) + reach;
      }
    }
  }
  // Never below a few units in the last place, so that x always moves.
  const double smallest = std::max(kSmallestStep * (b - a), 8 * std::numeric_limits<double>::epsilon() * b);
  double x = a;
  while (x < b) {
    double y = x + grading * (x - left);
    if (right < kInfinity) y = std::min(y, (x + grading * right) / (1 + grading));
    y = std::min(std::max(y, x + smallest), b);
    if (adaptive_ && count_ < kMaxPoints) {
      const double reach = 1 + 2 * std::min(x - left, right - y) / (y - x);
      if (reach >= farReach_) {
        share_[count_ - 1] = 0.0F;
      } else {
        const double rho = std::log(reach + std::sqrt(reach * reach - 1));
        share_[count_ - 1] = rho > limit_ ? static_cast<float>(limit_ / rho) : 1.0F;
      }
    }
    Add(y);
    x = y;
  }
}

namespace {

// One Gauss point's share of a section's two integrals and of their
// derivatives in G and C1 (d tau / dG = r / 2, d tau / dC1 = -1 / r).
void AddPoint(SectionSums& sums, double w, double r, double inverse, double moment, double rate, double slope) {
  sums.rateIntegral += w * rate;
  sums.rateMoment += w * rate * moment;
  sums.dI0dG += 0.5 * slope * r;
  sums.dI0dC1 -= slope * inverse;
  sums.dI2dG += 0.5 * slope * r * moment;
  sums.dI2dC1 -= slope * moment * inverse;
}

// Visits every Gauss point of a partition's pieces, each piece at its own
// order, as visit(center of the piece, r, weight, fluidity at r).
template <typename Visit>
void ForEachPoint(const SectionMelt& melt, const Partition& partition, std::uint64_t& evaluations, Visit&& visit) {
  for (int i = 0; i < partition.Count(); ++i) {
    const double center = 0.5 * (partition.Start(i) + partition.End(i));
    const double half = 0.5 * (partition.End(i) - partition.Start(i));
    const RuleView rule = GaussOfOrder(partition.Order(i, kSectionOrder));
    double fluidity[kSectionOrder];
    melt.FluiditiesOnPiece(center, half, rule.node, rule.size, fluidity);
    for (std::size_t k = 0; k < rule.size; ++k) {
      visit(center, center + half * rule.node[k], half * rule.weight[k], fluidity[k]);
    }
    evaluations += rule.size;
  }
}

}  // namespace

SectionSums IntegrateSection(const SectionMelt& melt, const Gap& gap, const StressConstants& s,
                             std::uint64_t& evaluations, Method method) {
  const Partition partition(melt.Law(), s, gap.wireRadius, gap.boreRadius, kSectionGrading, melt.Breaks(), method);
  const double R = gap.wireRadius;
  SectionSums sums;
  ForEachPoint(melt, partition, evaluations, [&](double, double r, double w, double fluidity) {
    const double inverse = 1 / r;
    const ShearResponse law = melt.Law().At(0.5 * s.gradient * r - s.constant * inverse);
    const double rate = law.rate * fluidity;
    const double moment = (r - R) * (r + R);
    const double slope = w * (law.slope * fluidity);
    AddPoint(sums, w, r, inverse, moment, rate, slope);
  });
  return sums;
}

RingSums IntegrateRing(const SectionMelt& melt, const StressConstants& s, double a, double b,
                       std::uint64_t& evaluations, Method method) {
  const Partition partition(melt.Law(), s, a, b, kSectionGrading, melt.Breaks(), method);
  RingSums sums;
  ForEachPoint(melt, partition, evaluations, [&](double, double r, double w, double fluidity) {
    const double tau = Stress(s, r);
    const double rate = melt.Law().At(tau).rate * fluidity;
    sums.rate += w * rate;
    sums.rateMoment += w * r * r * rate;
    sums.power += w * tau * rate * r;
  });
  return sums;
}

double IntegrateRate(const SectionMelt& melt, const StressConstants& s, double a, double b, std::uint64_t& evaluations,
                     Method method) {
  const Partition partition(melt.Law(), s, a, b, kProfileGrading, melt.Breaks(), method);
  const auto& rule = Gauss<kProfileOrder>();
  double sum = 0;
  for (int i = 0; i < partition.Count(); ++i) {
    const double center = 0.5 * (partition.Start(i) + partition.End(i));
    const double half = 0.5 * (partition.End(i) - partition.Start(i));
    double piece = 0;
    double fluidity[kProfileOrder];
    melt.FluiditiesOnPiece(center, half, rule.node.data(), kProfileOrder, fluidity);
    for (std::size_t k = 0; k < kProfileOrder; ++k) {
      const double r = center + half * rule.node[k];
      piece += rule.weight[k] * (melt.Law().At(Stress(s, r)).rate * fluidity[k]);
    }
    sum += half * piece;
    evaluations += kProfileOrder;
  }
  return sum;
}

std::array<double, 21> VelocityProfile(const SectionMelt& melt, const Gap& gap, const StressConstants& s,
                                       std::uint64_t& evaluations, Method method) {
  std::array<double, 21> u{};
  const double R = gap.wireRadius;
  const double spacing = (gap.boreRadius - R) / 20;
  u[0] = gap.wireSpeed;
  double inner = R;
  for (int j = 1; j < 20; ++j) {
    const double outer = R + j * spacing;
    u[j] = u[j - 1] + IntegrateRate(melt, s, inner, outer, evaluations, method);
    inner = outer;
  }
  u[20] = 0;  // the wall condition the section was solved for
  return u;
}

StressConstants NewtonianConstants(const Gap& gap, double flowRate, double viscosity) {
  // int rate dr = -U and -pi int rate (r^2 - R^2) dr = Q with rate = tau / eta:
  //   G D / 4 - C1 L = -eta U,  G D^2 / 8 - C1 (D / 2 - R^2 L) = -eta Q / pi,
  // D = Rd^2 - R^2, L = ln(Rd / R).
  const double R = gap.wireRadius, Rd = gap.boreRadius;
  const double D = (Rd - R) * (Rd + R);
  const double L = std::log(Rd / R);
  const double a11 = 0.25 * D, a12 = -L, b1 = -viscosity * gap.wireSpeed;
  const double a21 = 0.125 * D * D, a22 = -(0.5 * D - R * R * L), b2 = -viscosity * flowRate / kPi;
  const double det = a11 * a22 - a12 * a21;
  return {(b1 * a22 - a12 * b2) / det, (a11 * b2 - a21 * b1) / det};
}

namespace {

struct Scales {
  double gradient, constant, flow, viscosity;
};

Scales SectionScales(const SectionMelt& melt, const Gap& gap) {
  const double width = gap.boreRadius - gap.wireRadius;
  const double stress = melt.StressAt(gap.wireSpeed / width);
  return {stress / width, stress * gap.boreRadius,
          kPi * gap.wireSpeed * (gap.boreRadius - gap.wireRadius) * (gap.boreRadius + gap.wireRadius),
          stress * width / gap.wireSpeed};
}

// d(G, C1)/dQ from the Jacobian of (I0 + U, -pi I2 - Q).
void FlowDerivatives(const SectionSums& sums, SectionSolution& solution) {
  const double j00 = sums.dI0dG, j01 = sums.dI0dC1;
  const double j10 = -kPi * sums.dI2dG, j11 = -kPi * sums.dI2dC1;
  const double det = j00 * j11 - j01 * j10;
  solution.dGdQ = -j01 / det;
  solution.dC1dQ = j00 / det;
}

[[noreturn]] void ThrowNoSection(const Gap& gap, double flowRate, const char* why, Method method) {
  throw CalculationError(MethodSubject(method) + " found no flow in the cross-section of bore radius " +
                         SixDigitText(gap.boreRadius) + " cm at the flow rate " + SixDigitText(flowRate) +
                         " cm3/s: " + why + ".");
}

constexpr int kNewtonCap = 60;
constexpr int kExpansionCap = 1100;  // doublings from a scale: past the double range
constexpr std::uintmax_t kBracketCap = 200;

// A root of the decreasing function f, starting from x with scale `scale`.
template <class F>
double DecreasingRoot(F f, double x, double scale, const char* what, const Gap& gap, double flowRate, Method method) {
  double fx = f(x);
  if (fx == 0) return x;
  double step = std::max(std::fabs(x), scale);
  double other = x, fo = fx;
  int expansions = 0;
  while ((fo > 0) == (fx > 0) && fo != 0) {
    if (++expansions > kExpansionCap || !std::isfinite(step)) {
      throw SearchLimitReached(MethodSubject(method) + "'s search for " + what +
                               " found no sign change in the cross-section of bore radius " +
                               SixDigitText(gap.boreRadius) + " cm at the flow rate " + SixDigitText(flowRate) +
                               " cm3/s.");
    }
    x = other;
    fx = fo;
    other = fx > 0 ? x + step : x - step;
    fo = f(other);
    step *= 2;
  }
  if (fo == 0) return other;
  double lo = std::min(x, other), hi = std::max(x, other);
  double flo = lo == x ? fx : fo, fhi = lo == x ? fo : fx;
  std::uintmax_t iterations = kBracketCap;
  // Relative to the bracket, or to the scale for a root at zero.
  auto closed = [scale](double a, double b) {
    return std::fabs(a - b) <= 4e-15 * std::max(std::fabs(a), std::fabs(b)) + 1e-16 * scale;
  };
  const auto root = boost::math::tools::toms748_solve(f, lo, hi, flo, fhi, closed, iterations);
  if (iterations >= kBracketCap) {
    throw SearchLimitReached(MethodSubject(method) + "'s bracketing search for " + what + " did not close within " +
                             std::to_string(kBracketCap) + " steps.");
  }
  return 0.5 * (root.first + root.second);
}

SectionSolution Bracketed(const SectionMelt& melt, const Gap& gap, double flowRate, const StressConstants& guess,
                          std::uint64_t& evaluations, const Scales& scales, Method method) {
  double constant = guess.constant;
  // The wall condition fixes C1 for every G; int rate dr falls as C1 grows.
  auto constantFor = [&](double gradient) {
    auto wall = [&](double c) {
      return IntegrateSection(melt, gap, {gradient, c}, evaluations, method).rateIntegral + gap.wireSpeed;
    };
    constant = DecreasingRoot(wall, constant, scales.constant, "the stress constant", gap, flowRate, method);
    return constant;
  };
  // The flow rate falls as G grows.
  auto flow = [&](double gradient) {
    const double c = constantFor(gradient);
    return -kPi * IntegrateSection(melt, gap, {gradient, c}, evaluations, method).rateMoment - flowRate;
  };
  SectionSolution solution;
  solution.constants.gradient =
      DecreasingRoot(flow, guess.gradient, scales.gradient, "the pressure gradient", gap, flowRate, method);
  solution.constants.constant = constantFor(solution.constants.gradient);
  solution.bracketed = true;
  FlowDerivatives(IntegrateSection(melt, gap, solution.constants, evaluations, method), solution);
  return solution;
}

}  // namespace

SectionSolution SolveSection(const SectionMelt& melt, const Gap& gap, double flowRate, const StressConstants& guess,
                             std::uint64_t& evaluations, Method method, bool newton, double settle) {
  const Scales scales = SectionScales(melt, gap);
  StressConstants x = guess;
  if (!std::isfinite(x.gradient) || !std::isfinite(x.constant)) x = {0, 0};
  if (newton) {
    SectionSolution solution;
    StressConstants base = x, step{0, 0};
    double lambda = 1, previous = kInfinity;
    for (int iteration = 1; iteration <= kNewtonCap; ++iteration) {
      const SectionSums sums = IntegrateSection(melt, gap, x, evaluations, method);
      const double f1 = sums.rateIntegral + gap.wireSpeed;
      const double f2 = -kPi * sums.rateMoment - flowRate;
      const double residual = (f1 / gap.wireSpeed) * (f1 / gap.wireSpeed) + (f2 / scales.flow) * (f2 / scales.flow);
      if (!std::isfinite(residual)) break;
      // Backtrack along the last step while the residual does not fall; at
      // the rounding floor any value is as good as another.
      if (residual > (1 - 1e-4 * lambda) * previous && residual > 1e-28) {
        lambda *= 0.5;
        if (lambda < 1e-6) break;
        x = {base.gradient + lambda * step.gradient, base.constant + lambda * step.constant};
        continue;
      }
      const double j00 = sums.dI0dG, j01 = sums.dI0dC1;
      const double j10 = -kPi * sums.dI2dG, j11 = -kPi * sums.dI2dC1;
      const double det = j00 * j11 - j01 * j10;
      if (!(std::isfinite(det) && det != 0)) break;
      step = {(-f1 * j11 + f2 * j01) / det, (-f2 * j00 + f1 * j10) / det};
      solution.dGdQ = -j01 / det;
      solution.dC1dQ = j00 / det;
      base = x;
      previous = residual;
      lambda = 1;
      x = {base.gradient + step.gradient, base.constant + step.constant};
      // Newton's last step leaves an error of the order of its square.
      if (std::fabs(step.gradient) <= settle * (std::fabs(x.gradient) + scales.gradient) &&
          std::fabs(step.constant) <= settle * (std::fabs(x.constant) + scales.constant)) {
        solution.constants = x;
        solution.iterations = iteration;
        return solution;
      }
    }
    x = base;
  }
  if (!std::isfinite(x.gradient) || !std::isfinite(x.constant)) {
    x = NewtonianConstants(gap, flowRate, scales.viscosity);
  }
  SectionSolution solution = Bracketed(melt, gap, flowRate, x, evaluations, scales, method);
  if (!std::isfinite(solution.constants.gradient) || !std::isfinite(solution.constants.constant) ||
      !std::isfinite(solution.dGdQ) || !std::isfinite(solution.dC1dQ)) {
    ThrowNoSection(gap, flowRate, "the stresses leave the range of double precision", method);
  }
  return solution;
}

namespace {

// A ring's integrals and their derivatives in G and C1.
struct RingTerms {
  RingSums sums, dG, dC1;
};

// The section's sums and its rings' terms at s, over one partition cut at
// the melt's breaks and at the faces.
SectionSums IntegrateWithRings(const SectionMelt& melt, const Gap& gap, const StressConstants& s,
                               std::span<const double> faces, std::vector<RingTerms>& rings, std::uint64_t& evaluations,
                               Method method) {
  const std::span<const double> melted = melt.Breaks();
  std::vector<double> breaks;
  breaks.reserve(melted.size() + faces.size());
  std::merge(melted.begin(), melted.end(), faces.begin() + 1, faces.end() - 1, std::back_inserter(breaks));
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  const Partition partition(melt.Law(), s, gap.wireRadius, gap.boreRadius, kSectionGrading, breaks, method);
  const double R = gap.wireRadius;
  rings.assign(faces.size() - 1, RingTerms{});
  SectionSums sums;
  std::size_t ring = 0;
  ForEachPoint(melt, partition, evaluations, [&](double center, double r, double w, double fluidity) {
    // The ring that holds the piece (the faces are among its breaks).
    while (ring + 2 < faces.size() && center > faces[ring + 1]) ++ring;
    RingTerms& terms = rings[ring];
    const double inverse = 1 / r;
    const double tau = 0.5 * s.gradient * r - s.constant * inverse;
    const ShearResponse law = melt.Law().At(tau);
    const double rate = law.rate * fluidity;
    const double moment = (r - R) * (r + R);
    const double slope = w * (law.slope * fluidity);
    AddPoint(sums, w, r, inverse, moment, rate, slope);
    // d tau / dG = r / 2, d tau / dC1 = -1 / r.
    const double r2 = r * r;
    const double work = w * rate + tau * slope;  // w d(tau rate) / d tau
    terms.sums.rate += w * rate;
    terms.sums.rateMoment += w * r2 * rate;
    terms.sums.power += w * tau * rate * r;
    terms.dG.rate += 0.5 * slope * r;
    terms.dG.rateMoment += 0.5 * slope * r2 * r;
    terms.dG.power += 0.5 * work * r2;
    terms.dC1.rate -= slope * inverse;
    terms.dC1.rateMoment -= slope * r;
    terms.dC1.power -= work;
  });
  return sums;
}

}  // namespace

RingedSection SolveSectionWithRings(const SectionMelt& melt, const Gap& gap, double flowRate,
                                    const StressConstants& guess, std::span<const double> faces,
                                    std::uint64_t& evaluations, Method method, double settle) {
  const Scales scales = SectionScales(melt, gap);
  std::vector<RingTerms> terms;
  RingedSection out;
  const SectionSums sums = IntegrateWithRings(melt, gap, guess, faces, terms, evaluations, method);
  const double f1 = sums.rateIntegral + gap.wireSpeed;
  const double f2 = -kPi * sums.rateMoment - flowRate;
  const double j00 = sums.dI0dG, j01 = sums.dI0dC1;
  const double j10 = -kPi * sums.dI2dG, j11 = -kPi * sums.dI2dC1;
  const double det = j00 * j11 - j01 * j10;
  const StressConstants step{(-f1 * j11 + f2 * j01) / det, (-f2 * j00 + f1 * j10) / det};
  const StressConstants x{guess.gradient + step.gradient, guess.constant + step.constant};
  if (std::isfinite(det) && det != 0 && std::isfinite(step.gradient) && std::isfinite(step.constant) &&
      std::fabs(step.gradient) <= settle * (std::fabs(x.gradient) + scales.gradient) &&
      std::fabs(step.constant) <= settle * (std::fabs(x.constant) + scales.constant)) {
    out.solution.constants = x;
    out.solution.dGdQ = -j01 / det;
    out.solution.dC1dQ = j00 / det;
    out.solution.iterations = 1;
    out.rings.reserve(terms.size());
    for (const RingTerms& t : terms) {
      out.rings.push_back({t.sums.rate + t.dG.rate * step.gradient + t.dC1.rate * step.constant,
                           t.sums.rateMoment + t.dG.rateMoment * step.gradient + t.dC1.rateMoment * step.constant,
                           t.sums.power + t.dG.power * step.gradient + t.dC1.power * step.constant});
    }
    return out;
  }
  out.solution = SolveSection(melt, gap, flowRate, guess, evaluations, method, true, settle);
  IntegrateWithRings(melt, gap, out.solution.constants, faces, terms, evaluations, method);
  out.rings.reserve(terms.size());
  for (const RingTerms& t : terms) out.rings.push_back(t.sums);
  return out;
}

}  // namespace veltrano::continuum
