#pragma once
// Everything the stages of one calculation hand on to the next.

#include <cstdint>

#include "model/bracketed_secant_search.h"
#include "model/section.h"
#include "solver/station_array.h"

namespace veltrano {

inline constexpr std::uint64_t kDefaultEvaluationLimit = 5'000'000'000;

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

  SectionNodes Work;  // the section the march solves at each station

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

  // Upstream march.
  double ExitFlowRate = 0;  // cm3/s
  double GradientStep = 0;  // Pa/cm
  double FlowResidual = 0;  // cm3/s
  BracketedSecantSearch March;  // its points: (dP/dz, flow residual)
  double RunningPressure = 0;   // Pa

  // Inlet-pressure iteration.
  double ExitGradientStep = 0;  // Pa/cm
  double PressureResidual = 0;  // Pa
  BracketedSecantSearch Inlet;  // its points: (exit dP/dz, pressure residual)

  // The work a calculation may do, counted in viscosity evaluations from
  // the start of the exit section. The largest legitimate calculation (a die
  // of 2000 steps that never converges) makes about 1.5e9; the limit turns a
  // case that would grind on for hours into an error.
  std::uint64_t EvaluationLimit = kDefaultEvaluationLimit;

  // Results.
  double FinalFlowRate = 0;     // cm3/s
  double CoatingThickness = 0;  // cm
  double WireTension = 0;       // N
};

// Zeroes every array element and the work section; leaves the scalars.
void ClearSolverState(SolverState& state);

}  // namespace veltrano
