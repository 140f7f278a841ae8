#include "continuum/die_solution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrano::continuum {

double BoreRadiusAt(const ParameterSet& params, double z) {
  const double L1 = params.DieLength1, L2 = params.DieLength2;
  if (z <= L1 && L1 > 0) return params.DieRadius1 + (params.DieRadius2 - params.DieRadius1) * (z / L1);
  if (L2 <= 0) return params.DieRadius2;
  const double t = std::min(std::max((z - L1) / L2, 0.0), 1.0);
  return params.DieRadius2 + (params.DieRadius3 - params.DieRadius2) * t;
}

DieSolution::DieSolution(const ParameterSet& params, std::shared_ptr<const MeltAlongDie> melt, double flowRate,
                         std::vector<AxialInterval> intervals, Method method)
    : params_(params),
      melt_(std::move(melt)),
      flowRate_(flowRate),
      length_(params.DieLength1 + params.DieLength2),
      intervals_(std::move(intervals)),
      method_(method) {}

double DieSolution::Clamp(double z) const { return std::min(std::max(z, 0.0), length_); }

Gap DieSolution::GapAt(double z) const { return {params_.WireRadius, BoreRadius(z), params_.WireSpeed}; }

double DieSolution::BoreRadius(double z) const { return BoreRadiusAt(params_, Clamp(z)); }

const AxialInterval& DieSolution::IntervalAt(double z) const {
  const auto it = std::lower_bound(intervals_.begin(), intervals_.end(), z,
                                   [](const AxialInterval& interval, double value) { return interval.end < value; });
  return it == intervals_.end() ? intervals_.back() : *it;
}

namespace {

double Local(const AxialInterval& interval, double z) {
  const double x = (2 * z - interval.start - interval.end) / (interval.end - interval.start);
  return std::min(std::max(x, -1.0), 1.0);
}

}  // namespace

StressConstants DieSolution::GuessAt(double z) const {
  z = Clamp(z);
  const AxialInterval& interval = IntervalAt(z);
  const double x = Local(interval, z);
  return {interval.gradient.At(x), interval.constant.At(x)};
}

SectionSolution DieSolution::SectionAt(double z, std::uint64_t& evaluations, double settle) const {
  z = Clamp(z);
  return SolveSection(melt_->At(z), GapAt(z), flowRate_, GuessAt(z), evaluations, method_, true, settle);
}

double DieSolution::Pressure(double z) const {
  z = Clamp(z);
  const AxialInterval& interval = IntervalAt(z);
  const double half = 0.5 * (interval.end - interval.start);
  // P(z) = P(end) - int_z^end G dz.
  return interval.endPressure - half * interval.gradient.IntegralToEnd(Local(interval, z));
}

double DieSolution::PressureGradient(double z) const {
  std::uint64_t evaluations = 0;
  return SectionAt(z, evaluations).constants.gradient;
}

LocalFlow DieSolution::At(double r, double z) const {
  std::uint64_t evaluations = 0;
  const Gap gap = GapAt(z);
  r = std::min(std::max(r, gap.wireRadius), gap.boreRadius);
  const StressConstants constants = SectionAt(z, evaluations).constants;
  const SectionMelt melt = MeltAt(z);
  LocalFlow flow;
  flow.tau = Stress(constants, r);
  flow.shearRate = melt.At(flow.tau, r).rate;
  flow.viscosity = melt.ViscosityAt(flow.tau, r);
  // From the nearer boundary, where the velocity is known exactly.
  if (r - gap.wireRadius <= gap.boreRadius - r) {
    flow.u = gap.wireSpeed + IntegrateRate(melt, constants, gap.wireRadius, r, evaluations, method_);
  } else {
    flow.u = -IntegrateRate(melt, constants, r, gap.boreRadius, evaluations, method_);
  }
  return flow;
}

Station DieSolution::StationAt(double z, std::uint64_t& evaluations) const {
  Station station;
  station.z = z;
  z = std::min(z, length_);
  const Gap gap = GapAt(z);
  const StressConstants constants = SectionAt(z, evaluations).constants;
  station.rd = gap.boreRadius;
  station.p = Pressure(z);
  station.dpdz = constants.gradient;
  station.u = VelocityProfile(MeltAt(z), gap, constants, evaluations, method_);
  station.tauWire = Stress(constants, gap.wireRadius);
  station.tauWall = Stress(constants, gap.boreRadius);
  return station;
}

}  // namespace veltrano::continuum
