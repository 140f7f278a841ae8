#pragma once
// The truncated power law of the melt and its inversion from shear stress to
// shear rate.

#include <cstdint>

#include "app/parameters.h"
#include "model/section.h"

namespace veltrano {

// eta0 * (max(|shearRate|, gammaCr) / gamma0)^(n - 1): the power law above the
// critical shear rate, constant at and below it.
double ViscosityAt(double shearRate, double gamma0, double eta0, double gammaCr, double powerIndex);

// The same law without counting the evaluation, for callers that count it
// themselves.
double ViscosityFormula(double shearRate, double gamma0, double eta0, double gammaCr, double powerIndex);

// Finds the shear rate t > 0 with t * ViscosityAt(t) = |stress| (to 1e-4
// relative) and returns the viscosity there and the signed shear rate
// stress / viscosity. A zero stress is an arithmetic fault. Returns the
// number of updates of the trial shear rate.
int ShearRateForStress(double stress, const ParameterSet& params, double& viscosity, double& shearRate);

namespace detail {
inline std::uint64_t viscosityCalls = 0;
}  // namespace detail

// ShearRateForStress for every node of a section at once, with the same
// results node by node.
void ShearRatesForStresses(const NodeArray& stresses, const ParameterSet& params, NodeArray& viscosities,
                           NodeArray& shearRates);

// How many viscosity evaluations this process has made (for benchmarks and
// the work limit of a calculation). Every evaluation counts, also one whose
// value was remembered from an earlier one.
inline std::uint64_t ViscosityCallCount() { return detail::viscosityCalls; }
inline void CountViscosityCall() { ++detail::viscosityCalls; }

// The work limit: once ViscosityAt has run more than `calls` times from now,
// CheckWorkLimit ends the calculation. The caps of the single searches bound
// each search; this bounds their nesting.
void StartWorkLimit(std::uint64_t calls);
// Throws SearchLimitReached once the limit is passed.
void CheckWorkLimit();

// Updates of ShearRateForStress before it gives up. t moves by tenfold steps
// until the root is bracketed, which spans the whole double range in about
// 650 updates; the cases measured never needed more than 15.
inline constexpr int kShearRateSearchCap = 2000;

}  // namespace veltrano
