#pragma once
// The solved die: the flow rate and, on each axial interval, the stress
// constants as Legendre series through its Kronrod nodes (15, or 7 on the
// thermal method's slabs). Any section is solved again from the series'
// guess, so the flow is known at every (r, z); the pressure is the
// series' integral. Immutable once built and shared read-only by any
// number of threads.

#include <cstdint>
#include <memory>
#include <vector>

#include "continuum/cross_section.h"
#include "continuum/quadrature_rules.h"
#include "model/calculation_result.h"
#include "model/melt_law.h"
#include "model/method.h"
#include "model/parameters.h"

namespace veltrano::continuum {

// The bore radius along the die: linear from R1 to R2 over L1, then to R3 over L2.
double BoreRadiusAt(const ParameterSet& params, double z);

struct AxialInterval {
  double start = 0, end = 0;  // cm
  LegendreSeries gradient, constant, dGdQ, dC1dQ;
  double endPressure = 0;  // Pa
};

class DieSolution final : public FlowField {
 public:
  // `method`: the method that solved it, named in the errors of its sections.
  DieSolution(const ParameterSet& params, std::shared_ptr<const MeltAlongDie> melt, double flowRate,
              std::vector<AxialInterval> intervals, Method method);

  double FlowRate() const { return flowRate_; }
  SectionMelt MeltAt(double z) const { return melt_->At(Clamp(z)); }
  // In order from the inlet; the solution is smooth on each.
  const std::vector<AxialInterval>& Intervals() const { return intervals_; }
  Gap GapAt(double z) const;

  // The constants at z from the series, a start for solving the section.
  StressConstants GuessAt(double z) const;
  // Newton's method stops after a relative step below `settle` (SolveSection).
  SectionSolution SectionAt(double z, std::uint64_t& evaluations, double settle = kSectionSettle) const;

  double DieLength() const override { return length_; }
  double BoreRadius(double z) const override;
  double Pressure(double z) const override;
  double PressureGradient(double z) const override;
  LocalFlow At(double r, double z) const override;
  Station StationAt(double z, std::uint64_t& evaluations) const override;

 private:
  const AxialInterval& IntervalAt(double z) const;
  double Clamp(double z) const;

  ParameterSet params_;
  std::shared_ptr<const MeltAlongDie> melt_;
  double flowRate_;
  double length_;
  std::vector<AxialInterval> intervals_;
  Method method_;
};

}  // namespace veltrano::continuum
