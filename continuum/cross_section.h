#pragma once
// One cross-section of the gap, R < r < Rd, in fully developed flow: the
// stress tau(r) = G r / 2 - C1 / r, the shear rate from the law, the wire
// moving at U and the wall at rest. Integrals across it are Gauss-Legendre
// sums over pieces on which the integrand is analytic.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "model/melt_law.h"
#include "model/method.h"

namespace veltrano::continuum {

// ln aT across a section, linear in r between the radii where it is given,
// the first the wire's and the last the bore's, and held beyond them: the
// thermal method's melt at the temperatures of its cells.
struct RadialShift {
  std::vector<double> radius;  // increasing
  std::vector<double> logFactor;

  // The interval j (radius[j] <= r <= radius[j + 1]) holding r.
  std::size_t IntervalOf(double r) const {
    const auto it = std::upper_bound(radius.begin() + 1, radius.end() - 1, r);
    return static_cast<std::size_t>(it - radius.begin()) - 1;
  }
  double LogFactorAt(double r) const {
    r = std::clamp(r, radius.front(), radius.back());
    const std::size_t j = IntervalOf(r);
    const double t = (r - radius[j]) / (radius[j + 1] - radius[j]);
    return logFactor[j] + t * (logFactor[j + 1] - logFactor[j]);
  }
};

// The melt across one section: its law at the reference temperature and
// the shift factor aT. The isothermal methods give every radius one factor;
// a method that knows the temperature across the gap gives each radius its
// own (shiftAt), and the law's kinks stay where they are, for they lie at
// fixed stresses.
class SectionMelt {
 public:
  SectionMelt(const MeltLaw& law, double shiftFactor)
      : law_(&law), shiftFactor_(shiftFactor), fluidity_(1 / shiftFactor) {}
  SectionMelt(const MeltLaw& law, double shiftFactor, std::function<double(double r)> shiftAt)
      : SectionMelt(law, shiftFactor) {
    shiftAt_ = std::move(shiftAt);
  }
  // With the radii (increasing) where shiftAt is not analytic, so that the
  // integrals across the gap split there too.
  SectionMelt(const MeltLaw& law, double shiftFactor, std::function<double(double r)> shiftAt,
              std::shared_ptr<const std::vector<double>> breaks)
      : SectionMelt(law, shiftFactor, std::move(shiftAt)) {
    breaks_ = std::move(breaks);
  }

  // ln aT given across the gap, split at its interior radii.
  SectionMelt(const MeltLaw& law, double shiftFactor, std::shared_ptr<const RadialShift> radial)
      : SectionMelt(law, shiftFactor) {
    radial_ = std::move(radial);
  }

  const MeltLaw& Law() const { return *law_; }
  // The shear rate at a stress at radius r: the reference law's over aT.
  ShearResponse At(double stress, double r) const {
    const double fluidity = FluidityAt(r);
    const ShearResponse response = law_->At(stress);
    return {response.rate * fluidity, response.slope * fluidity};
  }
  // The viscosity at a stress at radius r.
  double ViscosityAt(double stress, double r) const {
    const double factor = radial_ ? std::exp(radial_->LogFactorAt(r)) : shiftAt_ ? shiftAt_(r) : shiftFactor_;
    return factor * law_->ViscosityAt(stress);
  }
  // 1 / aT at r.
  double FluidityAt(double r) const {
    if (radial_) return std::exp(-radial_->LogFactorAt(r));
    return shiftAt_ ? 1 / shiftAt_(r) : fluidity_;
  }
  // 1 / aT at the points centre + half * node[k], k < count, of a piece
  // that crosses no break: the integrals' fluidities, a piece at a time.
  void FluiditiesOnPiece(double centre, double half, const double* node, std::size_t count, double* out) const {
    if (radial_) {
      // ln aT linear on the piece: its value at the centre and its slope.
      const RadialShift& shift = *radial_;
      const std::size_t j = shift.IntervalOf(centre);
      const double slope = (shift.logFactor[j + 1] - shift.logFactor[j]) / (shift.radius[j + 1] - shift.radius[j]);
      const double middle = shift.logFactor[j] + (centre - shift.radius[j]) * slope;
      const double atCentre = std::exp(-middle), step = slope * half;
      // Nodes symmetric about the centre share one exponential.
      for (std::size_t k = 0; k < count; ++k) {
        if (node[k] == 0) {
          out[k] = atCentre;
        } else if (k + 1 < count && node[k + 1] == -node[k]) {
          const double factor = std::exp(-step * node[k]);
          out[k] = atCentre * factor;
          out[k + 1] = atCentre / factor;
          ++k;
        } else {
          out[k] = std::exp(-(middle + step * node[k]));
        }
      }
    } else if (shiftAt_) {
      for (std::size_t k = 0; k < count; ++k) out[k] = 1 / shiftAt_(centre + half * node[k]);
    } else {
      for (std::size_t k = 0; k < count; ++k) out[k] = fluidity_;
    }
  }
  // The stress at a shear rate with the section's one (or typical) factor,
  // for scales and first guesses.
  double StressAt(double rate) const { return law_->StressAt(shiftFactor_ * rate); }
  std::span<const double> Breaks() const {
    if (radial_) return std::span<const double>(radial_->radius).subspan(1, radial_->radius.size() - 2);
    return breaks_ ? std::span<const double>(*breaks_) : std::span<const double>();
  }

 private:
  const MeltLaw* law_;
  double shiftFactor_;
  double fluidity_;
  std::function<double(double)> shiftAt_;
  std::shared_ptr<const std::vector<double>> breaks_;
  std::shared_ptr<const RadialShift> radial_;
};

// The melt across the gap at each z of the die.
class MeltAlongDie {
 public:
  virtual ~MeltAlongDie() = default;
  virtual SectionMelt At(double z) const = 0;
};

// One law at one shift factor everywhere: the isothermal melt.
class UniformMelt final : public MeltAlongDie {
 public:
  UniformMelt(std::shared_ptr<const MeltLaw> law, double shiftFactor)
      : law_(std::move(law)), shiftFactor_(shiftFactor) {}
  SectionMelt At(double /*z*/) const override { return {*law_, shiftFactor_}; }

 private:
  std::shared_ptr<const MeltLaw> law_;
  double shiftFactor_;
};

struct Gap {
  double wireRadius = 0;  // R, cm
  double boreRadius = 0;  // Rd, cm
  double wireSpeed = 0;   // U, cm/s
};

// The two constants of a section's stress.
struct StressConstants {
  double gradient = 0;  // G = dP/dz, Pa/cm
  double constant = 0;  // C1, Pa.cm
};

inline double Stress(const StressConstants& s, double r) { return 0.5 * s.gradient * r - s.constant / r; }

// The subintervals of [lo, hi] on which the shear rate is analytic and each
// Gauss sum converges fast: split where tau is 0 or +-KinkStress() (the
// law's kinks), and graded geometrically toward r = 0 (the pole of C1 / r)
// and toward the zero of tau: to it for a law with a branch point at zero
// stress (beside a piece beyond the kink), to the law's AnalyticStress from
// it for a law analytic there. `method`, the method that runs, names
// itself in the error when the pieces are too many.
class Partition {
 public:
  static constexpr int kMaxPoints = 2048;

  // A subinterval is at most `grading` times as long as its distance from
  // the nearest singular point.
  Partition(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading, Method method);
  // Split at `breaks` (increasing) too: where the melt changes across the gap.
  Partition(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading,
            std::span<const double> breaks, Method method);

  int Count() const { return count_ - 1; }
  double Start(int i) const { return point_[i]; }
  double End(int i) const { return point_[i + 1]; }
  // Gauss points piece i needs for no more than the error bound of a piece
  // at the grading limit with `order` points (at least kLeastOrder). Without
  // breaks every piece takes `order`; with them, the pieces between breaks
  // lie far from every singular point for their length and need fewer.
  int Order(int i, int order) const {
    if (!adaptive_) return order;
    return std::clamp(static_cast<int>(std::ceil(static_cast<float>(order) * share_[i])), std::min(order, kLeastOrder),
                      order);
  }
  static constexpr int kLeastOrder = 4;

 private:
  void AddSegment(const MeltLaw& law, const StressConstants& s, double lo, double hi, double grading);
  void AddPiece(const MeltLaw& law, const StressConstants& s, double a, double b, double grading);
  void Add(double x);

  // Only the first count_ are ever read. Left uninitialised: zeroing 16 KiB
  // for the handful of points a section needs took a third of a solve.
  std::array<double, kMaxPoints> point_;
  // Per piece: ln rho0 / ln rho, rho the Bernstein ellipse of the piece
  // reaching its nearest singular point and rho0 that of a piece at the
  // grading limit. The Gauss error falls like rho^(-2m): m = order * share
  // points keep the bound of `order` points at the limit.
  std::array<float, kMaxPoints> share_;
  int count_ = 0;
  Method method_;
  bool adaptive_ = false;
  double limit_ = 0;  // ln rho0, once for the partition's grading
  double farReach_ = 0;
  static constexpr double kFarShare = 0.35;
};

// The section's integrals at given (G, C1) and their derivatives.
struct SectionSums {
  double rateIntegral = 0;  // I0 = int rate dr = u(Rd) - U
  double rateMoment = 0;    // I2 = int rate (r^2 - R^2) dr = -Q / pi
  double dI0dG = 0, dI0dC1 = 0, dI2dG = 0, dI2dC1 = 0;
};

// Every function below that can fail names `method`, the method that runs
// it, in its error.
SectionSums IntegrateSection(const SectionMelt& melt, const Gap& gap, const StressConstants& s,
                             std::uint64_t& evaluations, Method method);

// Integrals over one ring a < r < b of a section.
struct RingSums {
  double rate = 0;        // int rate dr: the change of u
  double rateMoment = 0;  // int r^2 rate dr
  double power = 0;       // int tau rate r dr: the power dissipated, over 2 pi, per unit length
};
RingSums IntegrateRing(const SectionMelt& melt, const StressConstants& s, double a, double b,
                       std::uint64_t& evaluations, Method method);

// int_a^b rate dr, R <= a <= b <= Rd.
double IntegrateRate(const SectionMelt& melt, const StressConstants& s, double a, double b, std::uint64_t& evaluations,
                     Method method);

// The velocities u(r_j) at the 21 equally spaced nodes from R to Rd, from
// u(R) = U outward; the last is the wall's, zero by construction.
std::array<double, 21> VelocityProfile(const SectionMelt& melt, const Gap& gap, const StressConstants& s,
                                       std::uint64_t& evaluations, Method method);

// Newton's last relative step when a section is solved on its own, and
// when it is solved again and again from a close start (the thermal
// method's coupling): its error, of the order of the step's square, is then
// 1e-14, a millionth of the tightest tolerance.
constexpr double kSectionSettle = 1e-12;
constexpr double kRepeatedSectionSettle = 1e-7;
// The same for a flow solved only to a relative tolerance t looser than
// that: a step s with s^2 <= t / 1000, an error a thousandth of t.
inline double RepeatedSectionSettle(double tolerance) {
  return std::max(kRepeatedSectionSettle, std::sqrt(1e-3 * tolerance));
}

// A solved section: its constants and their rates of change with the flow rate.
struct SectionSolution {
  StressConstants constants;
  double dGdQ = 0, dC1dQ = 0;
  int iterations = 0;
  bool bracketed = false;  // the safeguard found it, not Newton's method
};

// The constants at which the section carries `flowRate` with the melt at
// rest at the wall, starting from `guess`. Newton's method on both
// equations at once; should it fail to settle, nested bracketing searches
// that cannot fail when a solution exists. Throws CalculationError when no
// finite solution can be found. Newton's method stops after a step below
// `settle` of the constants' size: its error is then of the order of the
// step's square, 1e-24 at the default.
SectionSolution SolveSection(const SectionMelt& melt, const Gap& gap, double flowRate, const StressConstants& guess,
                             std::uint64_t& evaluations, Method method, bool newton = true,
                             double settle = kSectionSettle);

// A section solved with the integrals over its rings faces[i] < r <
// faces[i + 1] (faces from the wire's radius to the bore's).
struct RingedSection {
  SectionSolution solution;
  std::vector<RingSums> rings;
};

// The section solved as SolveSection does, from a guess close to the
// answer, and its rings' integrals. One sum over the pieces of the gap, cut
// at the faces too, gives the section's residual and the rings' integrals
// with their derivatives at the guess: when Newton's step from there is
// below `settle`, the rings are carried along it to first order (an error
// of the order of the step's square, as the constants'); otherwise the
// section is solved on its own and the rings summed at its solution.
RingedSection SolveSectionWithRings(const SectionMelt& melt, const Gap& gap, double flowRate,
                                    const StressConstants& guess, std::span<const double> faces,
                                    std::uint64_t& evaluations, Method method, double settle);

// The constants of a Newtonian melt of viscosity eta in closed form: a start
// for the searches.
StressConstants NewtonianConstants(const Gap& gap, double flowRate, double viscosity);

}  // namespace veltrano::continuum
