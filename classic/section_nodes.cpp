#include "classic/section_nodes.h"

#include "classic/viscosity.h"
#include "model/arithmetic.h"

namespace veltrano {

namespace {

// i / 20 for every node, in long double: the same correctly rounded quotients
// as dividing at run time, without a division per node and evaluation.
constexpr std::array<Real, kNodeCount> NodeFractions() {
  std::array<Real, kNodeCount> fractions{};
  for (int i = 0; i < kNodeCount; ++i) fractions[i] = static_cast<Real>(i) / 20.0L;
  return fractions;
}
constexpr std::array<Real, kNodeCount> kNodeFraction = NodeFractions();

}  // namespace

void SectionStressProfile(double wireRadius, double radiusRatio, double stressConstant, double pressureGradient,
                          ClassicContext& context, SectionNodes& nodes) {
  const Real R = wireRadius;
  for (int i = 0; i < kNodeCount; ++i) {
    const double r = Store(((radiusRatio - 1.0L) * R) * kNodeFraction[i] + R);
    nodes.NodeStress[i] =
        Store((pressureGradient * static_cast<Real>(r)) / 2.0L - stressConstant / static_cast<Real>(r));
  }
  ShearRatesForStresses(nodes.NodeStress, context, nodes.NodeViscosity, nodes.NodeShearRate);
}

void IntegrateVelocity(const NodeArray& shearRates, NodeArray& velocities, double wireRadius, double radiusRatio,
                       double wireSpeed) {
  velocities[0] = wireSpeed;
  const double dr = Store(((radiusRatio - 1.0L) * wireRadius) / 20.0L);
  for (int i = 0; i < kNodeCount - 1; ++i) {
    velocities[i + 1] = Store(static_cast<Real>(shearRates[i]) * dr + velocities[i]);
  }
}

double SectionFlowRate(const NodeArray& velocities, double wireRadius, double radiusRatio) {
  const Real R = wireRadius;
  const double dr = Store(((radiusRatio - 1.0L) * R) / 20.0L);
  NodeArray r;
  for (int i = 0; i < kNodeCount; ++i) {
    r[i] = Store((((radiusRatio - 1.0L) * R) / 20.0L) * static_cast<Real>(i) + R);
  }
  double q = 0;
  for (int k = 0; k < 10; ++k) {
    const Real sum = static_cast<Real>(velocities[2 * k]) * r[2 * k] + (4.0L * velocities[2 * k + 1]) * r[2 * k + 1] +
                     static_cast<Real>(velocities[2 * k + 2]) * r[2 * k + 2];
    q = Store((dr / 3.0L) * 2.0L * kPi * sum + q);
  }
  return q;
}

}  // namespace veltrano
