#include "classic/searches.h"

#include <cmath>
#include <string>

#include "classic/bracketed_secant_search.h"
#include "classic/viscosity.h"
#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano {

int SolveStressConstant(double wireRadius, double wireSpeed, double radiusRatio, double pressureGradient,
                        double& stressConstant, SectionNodes& nodes, double stressConstantStep,
                        ClassicContext& context) {
  BracketedSecantSearch search;
  for (int evaluations = 1;; ++evaluations) {
    SectionStressProfile(wireRadius, radiusRatio, stressConstant, pressureGradient, context, nodes);
    IntegrateVelocity(nodes.NodeShearRate, nodes.NodeVelocity, wireRadius, radiusRatio, wireSpeed);
    CheckArithmeticFaults("the stress-constant search");
    context.CheckWorkLimit();
    const double wallVelocity = nodes.NodeVelocity[kNodeCount - 1];
    if (wireSpeed == 0) {
      throw ArithmeticFault("Floating point division by zero in the stress-constant search: the wire speed is zero.");
    }
    if (std::fabs(static_cast<Real>(wallVelocity) / wireSpeed) <= 1e-4L) {
      SearchUsage::Note(context.Usage().stressConstantEvaluations, evaluations);
      return evaluations;
    }
    if (evaluations >= kStressConstantSearchCap) {
      throw SearchLimitReached("The stress-constant search did not bring the wall velocity to zero within " +
                               std::to_string(kStressConstantSearchCap) + " trials (radius ratio " +
                               SixDigitText(radiusRatio) + ", pressure gradient " + SixDigitText(pressureGradient) +
                               " Pa/cm, step " + SixDigitText(stressConstantStep) + " Pa.cm).");
    }
    search.Update(stressConstant, wallVelocity, stressConstantStep, -stressConstantStep);
  }
}

int SolveGradientForFlow(double wireRadius, double wireSpeed, double radiusRatio, double targetFlowRate,
                         double startFlowRate, double& pressureGradient, double& stressConstant, double& flowRate,
                         SectionNodes& nodes, double stressConstantStep, ClassicContext& context) {
  flowRate = startFlowRate;
  double residual = Store(static_cast<Real>(targetFlowRate) - flowRate);
  BracketedSecantSearch search;
  for (int trials = 0;; ++trials) {
    if (flowRate == 0) {
      throw ArithmeticFault("Floating point division by zero in the flow-rate search: the flow rate is zero.");
    }
    if (!(std::fabs(static_cast<Real>(residual) / flowRate) >= 0.001L)) {
      SearchUsage::Note(context.Usage().gradientTrials, trials);
      return trials;
    }
    if (trials >= kGradientSearchCap) {
      throw SearchLimitReached("The flow-rate search at the die exit did not meet its target flow rate within " +
                               std::to_string(kGradientSearchCap) + " trials.");
    }
    SolveStressConstant(wireRadius, wireSpeed, radiusRatio, pressureGradient, stressConstant, nodes, stressConstantStep,
                        context);
    flowRate = SectionFlowRate(nodes.NodeVelocity, wireRadius, radiusRatio);
    residual = Store(static_cast<Real>(targetFlowRate) - flowRate);
    // Too little flow asks for a steeper pressure drop.
    search.Update(pressureGradient, residual, -1e6, 1e6);
    CheckArithmeticFaults("the flow-rate search at the die exit");
  }
}

}  // namespace veltrano
