#pragma once
// Profiles across one annular cross-section between the moving wire (node 0)
// and the resting die wall (node 20), on 21 equally spaced radial nodes.

#include <array>

#include "model/calculation_result.h"

namespace veltrano {

class ClassicContext;

inline constexpr int kNodeCount = 21;
using NodeArray = std::array<double, kNodeCount>;
// The station table of a result holds these arrays as they are.
static_assert(kNodeCount == kStationPoints);

struct SectionNodes {
  NodeArray NodeStress{};     // shear stress, Pa
  NodeArray NodeViscosity{};  // Pa.s
  NodeArray NodeShearRate{};  // 1/s, signed
  NodeArray NodeVelocity{};   // axial velocity, cm/s
};

// Stress G*r/2 - C1/r at every node, then each node's viscosity and shear rate.
void SectionStressProfile(double wireRadius, double radiusRatio, double stressConstant, double pressureGradient,
                          ClassicContext& context, SectionNodes& nodes);

// Velocity from the wire speed at node 0 outward, each interval using the
// shear rate of its inner node.
void IntegrateVelocity(const NodeArray& shearRates, NodeArray& velocities, double wireRadius, double radiusRatio,
                       double wireSpeed);

// Flow rate 2*pi * integral of u*r dr over the gap, by Simpson's rule.
double SectionFlowRate(const NodeArray& velocities, double wireRadius, double radiusRatio);

}  // namespace veltrano
