#pragma once
// Target solves: the value of one input, within a given range, for which a
// result (coating thickness, flow rate or wire tension) meets a target.

#include <string_view>

#include "calculation/solve.h"
#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

enum class TargetQuantity { CoatingThickness, FlowRate, WireTension };

std::string_view TargetQuantityName(TargetQuantity quantity);  // "coating_thickness", ...
double QuantityOf(const CalculationResult& result, TargetQuantity quantity);

struct TargetSpec {
  ParameterSet base;
  int row = 0;  // the input to adjust
  double low = 0, high = 0;
  TargetQuantity quantity = TargetQuantity::CoatingThickness;
  double target = 0;
  SolveOptions solve;  // the precise method by default
  TargetSpec() { solve.method = Method::Precise; }
};

struct TargetSolution {
  double value = 0;          // the input found
  CalculationResult result;  // the calculation at that value
  int evaluations = 0;       // calculations made
};

// The inputs a target solve may adjust: Pin, U, R3, R2, L1, L2 and R.
bool IsTargetInput(int row);

// Finds the input's value by a bracketing root finder (TOMS 748) on the
// quantity minus the target, to 1e-10 of the target. The range is first
// sampled at nine points, so that a quantity that is not monotone still
// yields a bracket when one exists. Throws NoSolution when the range holds
// none, naming the range of the quantity it spans.
TargetSolution SolveTarget(const TargetSpec& spec);

}  // namespace veltrano
