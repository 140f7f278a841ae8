#pragma once
// The two searches that fit one cross-section to its boundary conditions.

#include "classic/classic_context.h"
#include "classic/section_nodes.h"

namespace veltrano {

// Finds the stress constant C1 for which the melt rests at the die wall
// (|u20 / U| <= 1e-4), starting from the caller's C1 and stepping by
// stressConstantStep until the wall velocity changes sign. On return `nodes`
// holds the profiles of the returned C1. Returns the number of evaluations.
int SolveStressConstant(double wireRadius, double wireSpeed, double radiusRatio, double pressureGradient,
                        double& stressConstant, SectionNodes& nodes, double stressConstantStep,
                        ClassicContext& context);

// Finds the pressure gradient for which the section carries targetFlowRate
// (to 0.1 % of the latest flow rate). G and C1 start from the caller's values;
// on return G is the estimate that follows the last evaluated gradient, while
// flowRate, C1 and `nodes` belong to that last evaluation. Returns the number
// of gradients evaluated.
int SolveGradientForFlow(double wireRadius, double wireSpeed, double radiusRatio, double targetFlowRate,
                         double startFlowRate, double& pressureGradient, double& stressConstant, double& flowRate,
                         SectionNodes& nodes, double stressConstantStep, ClassicContext& context);

// Evaluations of SolveStressConstant before it gives up. Each evaluation
// moves C1 by one step until the sign changes. Measured: the default die
// needs at most 59, a short die at Pin = 1e6 Pa up to about 500.
inline constexpr int kStressConstantSearchCap = 100000;
// Trial gradients of SolveGradientForFlow; the start-up needs about 4.
inline constexpr int kGradientSearchCap = 2000;

}  // namespace veltrano
