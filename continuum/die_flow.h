#pragma once
// The die's lubrication flow to a relative tolerance with no fixed grid,
// for any melt along the die: each cross-section is solved exactly for its
// two stress constants at the current flow rate; the axial integrals are
// Gauss-Kronrod sums refined until their error estimate meets the
// tolerance, cut where the flow pattern changes; the flow rate is the root
// of inlet pressure minus Pin. The precise method runs it once on a melt
// at one temperature; the thermal method again and again on the melt at
// the temperatures its energy equation finds.

#include <cstdint>
#include <memory>
#include <vector>

#include "continuum/cross_section.h"
#include "continuum/die_solution.h"
#include "model/calculation_context.h"
#include "model/calculation_view.h"
#include "model/method.h"
#include "model/parameters.h"

namespace veltrano::continuum {

// The die's integrals at one flow rate.
struct DieSums {
  double inletPressure = 0;       // -int G dz
  double inletPressureSlope = 0;  // d/dQ of it
  double wireStressIntegral = 0;  // int tau(R) dz
  double wireStressSize = 0;      // int |tau(R)| dz, its scale
};

// One node of the axial rule: int f dz = sum weight * f(z).
struct FlowNode {
  double z = 0;       // cm
  double weight = 0;  // cm
  StressConstants constants;
};

// The axial rule on each interval: the 15-point Kronrod rule, or the
// 7-point one for intervals short against the scale on which the flow
// changes along the die, such as the thermal method's slabs.
enum class AxialRule { Long, Short };

class DieFlow {
 public:
  // `cuts` (cm) start the axial rule's intervals at those places too,
  // besides the ends of the tapers: where the melt changes along the die
  // in a way that is not smooth. `method`, the method that runs the flow,
  // names itself in the errors.
  DieFlow(CalculationContext& context, CalculationView& view, Method method, double tolerance,
          std::shared_ptr<const MeltAlongDie> melt, const std::vector<double>& cuts = {});
  ~DieFlow();
  DieFlow(const DieFlow&) = delete;
  DieFlow& operator=(const DieFlow&) = delete;

  // The melt of the next Solve; its intervals and sections start from the last.
  void SetMelt(std::shared_ptr<const MeltAlongDie> melt);
  // The tolerance of the next Solve (the constructor's until changed).
  void SetTolerance(double tolerance);
  // From the next Solve on, a flow rate whose Newton step is below the
  // square root of a tenth of the tolerance is taken with that step, without
  // a pass to confirm it, and a section's Newton step below
  // RepeatedSectionSettle(tolerance) likewise:
  // Newton's error after a step is of the order of the step's square. For a
  // caller that solves again and again with a slightly changed melt; off by
  // default, so that a single solve keeps its confirming steps.
  void SetQuadraticSettling(bool on);
  // Starts intervals at `cuts` (cm) too from the next Solve on, each new
  // interval's sections guessed from the solved flow, and takes `rule` on
  // every interval from then on, new or old (their halves keep it).
  void Cut(const std::vector<double>& cuts, AxialRule rule = AxialRule::Long);
  // The flow rate at which the pressure falls from Pin to 0, with the
  // integrals refined to the tolerance. Throws NoSolution when no flow rate
  // gives a coating; CalculationError (or its kinds) when a search fails.
  DieSums Solve();

  double FlowRate() const;
  int Passes() const;                 // over the die so far, as the view has shown them
  std::uint64_t Evaluations() const;  // of the law so far
  std::vector<FlowNode> Nodes() const;
  // The solved flow, to be sampled anywhere.
  std::shared_ptr<const DieSolution> Field() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The limits of a continuum method beyond the inputs' own rules
// (CaseProblem): a die of some length that fits the station table, and the
// method's tolerance. Throws CalculationError naming the limit broken.
void ValidateDieInputs(const ParameterSet& p, Method method, double tolerance);

}  // namespace veltrano::continuum
