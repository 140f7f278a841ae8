#include "classic/exit_section.h"

#include <cmath>

#include "classic/searches.h"
#include "classic/viscosity.h"
#include "model/arithmetic.h"

namespace veltrano {

void StartExitSection(ClassicContext& context, SolverState& state) {
  const ParameterSet& params = context.Params();
  const int exit = state.StepCount;
  const double R = params.WireRadius;
  const double U = params.WireSpeed;
  const double kappa = state.RadiusRatio[exit];

  context.StartWorkLimit();
  const double initialStressConstant = Store(static_cast<Real>(params.Eta0) * U / (kappa - 1.0L));
  CheckArithmeticFaults("the exit-section start-up (is the exit radius R3 equal to the wire radius?)");
  state.StressConstantStep = Store(0.11L * initialStressConstant);

  // Pure drag flow: no pressure gradient.
  SectionNodes drag;
  double dragStressConstant = initialStressConstant;
  SolveStressConstant(R, U, kappa, 0.0, dragStressConstant, drag, state.StressConstantStep, context);
  IntegrateVelocity(drag.NodeShearRate, drag.NodeVelocity, R, kappa, U);
  const double dragFlowRate = SectionFlowRate(drag.NodeVelocity, R, kappa);

  // The flow rate 5 % above drag flow.
  const double targetFlowRate = Store(1.05L * dragFlowRate);
  SectionNodes fitted;
  double exitGradient = 0;
  double exitStressConstant = dragStressConstant;
  double flowRate = 0;
  SolveGradientForFlow(R, U, kappa, targetFlowRate, dragFlowRate, exitGradient, exitStressConstant, flowRate, fitted,
                       state.StressConstantStep, context);

  state.PressureGradient[exit] = exitGradient;
  state.StressConstant[exit] = exitStressConstant;

  // Every later step is scaled to this die's own exit section, so that the
  // searches bracket their roots within a few steps whatever the die's size
  // and speed: the first steps reach about a section's worth of change, the
  // steps after a bracket was found are smaller, since the root is near.
  // The factors are the method's calibration; every report depends on them.
  const Real gradientSize = std::fabs(static_cast<Real>(exitGradient));
  state.StressConstantStep = Store(0.11L * std::fabs(static_cast<Real>(exitStressConstant) - dragStressConstant));
  state.FirstGradientStep = Store(0.195L * gradientSize);
  state.LaterGradientStep = Store(0.071L * gradientSize);
  state.PressureTolerance = Store((gradientSize * 0.2L) * 0.002L);
  state.FirstExitGradientStep = Store(5.3L * gradientSize);
  state.LaterExitGradientStep = Store(0.11L * state.FirstExitGradientStep);
  CheckArithmeticFaults("the exit-section start-up");
}

}  // namespace veltrano
