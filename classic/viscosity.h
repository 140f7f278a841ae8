#pragma once
// The truncated power law of the melt and its inversion from shear stress to
// shear rate.

#include "classic/classic_context.h"
#include "classic/section_nodes.h"
#include "model/arithmetic.h"

namespace veltrano {

// base^exponent by four rules in order: exponent 0 gives 1; base 0 with a
// positive exponent gives 0; a whole exponent of magnitude up to 2^31 - 1 is
// done by repeated squaring (reciprocal for a negative one); anything else is
// exp(exponent * ln(base)).
Real Power(Real base, Real exponent);

// eta0 * (max(|shearRate|, gammaCr) / gamma0)^(n - 1): the power law above the
// critical shear rate, constant at and below it. A calculation evaluates it
// through its context's ViscosityLaw, which counts the evaluations.
double ViscosityAt(double shearRate, double gamma0, double eta0, double gammaCr, double powerIndex);

// Finds the shear rate t > 0 with t * ViscosityAt(t) = |stress| (to 1e-4
// relative) and returns the viscosity there and the signed shear rate
// stress / viscosity. A zero stress is an arithmetic fault. Returns the
// number of updates of the trial shear rate.
int ShearRateForStress(double stress, ClassicContext& context, double& viscosity, double& shearRate);

// ShearRateForStress for every node of a section at once, with the same
// results node by node.
void ShearRatesForStresses(const NodeArray& stresses, ClassicContext& context, NodeArray& viscosities,
                           NodeArray& shearRates);

// Updates of ShearRateForStress before it gives up. t moves by tenfold steps
// until the root is bracketed, which spans the whole double range in about
// 650 updates; the cases measured never needed more than 15.
inline constexpr int kShearRateSearchCap = 2000;

}  // namespace veltrano
