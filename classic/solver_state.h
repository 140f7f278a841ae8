#pragma once
// What the stages of the classic method hand on to the next while one
// calculation runs. Scratch of a single stage stays in that stage.

#include "classic/section_nodes.h"
#include "classic/station_array.h"

namespace veltrano {

struct SolverState {
  // Axial arrays; station k at z = 0.005 k cm, 0 the inlet, StepCount the exit.
  StationValues Pressure;          // Pa, relative to the exit
  StationValues PressureGradient;  // Pa/cm
  StationValues RadiusRatio;       // die radius / wire radius
  StationValues AxialPosition;     // cm
  StationValues DieRadius;         // cm
  StationValues StressConstant;    // Pa.cm
  StationValues FlowRate;          // cm3/s
  StationField VelocityField;      // cm/s at each node
  StationField StressField;        // Pa at each node
  StationValues PeakShearRate;     // 1/s, the largest |shear rate| over the section's nodes

  int StepCount = 0;
  int LoopCount = 0;
  bool RunConverged = false;

  // Derived from the exit section.
  double StressConstantStep = 0;     // Pa.cm
  double FirstGradientStep = 0;      // Pa/cm
  double LaterGradientStep = 0;      // Pa/cm
  double PressureTolerance = 0;      // Pa
  double FirstExitGradientStep = 0;  // Pa/cm
  double LaterExitGradientStep = 0;  // Pa/cm

  // Results.
  double FinalFlowRate = 0;     // cm3/s
  double CoatingThickness = 0;  // cm
  double WireTension = 0;       // N
};

// Zeroes every array element; leaves the scalars.
void ClearSolverState(SolverState& state);

}  // namespace veltrano
