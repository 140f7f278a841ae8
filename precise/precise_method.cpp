#include "precise/precise_method.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "continuum/cross_section.h"
#include "continuum/die_extremes.h"
#include "continuum/die_flow.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/method.h"

namespace veltrano {

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

CalculationResult Result(const ParameterSet& params, double tolerance, const continuum::DieFlow& flow,
                         const continuum::DieSums& sums) {
  CalculationResult result;
  result.inputs = params;
  result.method = Method::Precise;
  result.tolerance = tolerance;
  result.converged = true;
  result.passes = flow.Passes();
  const double R = params.WireRadius, U = params.WireSpeed;
  result.flowRate = flow.FlowRate();
  // sqrt(R^2 + Q / (pi U)) - R without cancellation for a thin coating.
  const double area = result.flowRate / (kPi * U);
  result.coatingThickness = area / (std::sqrt(R * R + area) + R);
  // Pa.cm2 to N.
  result.wireTension = -2 * kPi * R * sums.wireStressIntegral * 1e-4;
  result.inletPressure = sums.inletPressure;

  std::uint64_t evaluations = flow.Evaluations();
  continuum::StoreDieExtremes(flow.Field(), result, evaluations);
  result.viscosityEvaluations = evaluations;

  const double values[] = {
      result.flowRate,     result.coatingThickness, result.wireTension,         result.inletPressure,
      result.peakPressure, result.maxShearRate,     result.exitWallShearStress, result.maxWallShearStress};
  for (double v : values) {
    if (!std::isfinite(v)) throw CalculationError("The precise method's results left the range of double precision.");
  }
  return result;
}

}  // namespace

CalculationResult SolvePrecise(CalculationContext& context, CalculationView& view) {
  const double tolerance = context.Tolerance();
  continuum::ValidateDieInputs(context.Params(), Method::Precise, tolerance);
  continuum::DieFlow flow(context, view, Method::Precise, tolerance,
                          std::make_shared<continuum::UniformMelt>(context.Law(), context.ShiftFactor()));
  try {
    const continuum::DieSums sums = flow.Solve();
    return Result(context.Params(), tolerance, flow, sums);
  } catch (const NoSolution& none) {
    return UnconvergedResult(context.Params(), Method::Precise, tolerance, none.what(), flow.Passes());
  }
}

}  // namespace veltrano
