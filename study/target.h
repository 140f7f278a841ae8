#pragma once
// Target solves: the value of one input, within a given range, for which a
// result (coating thickness, flow rate or wire tension) meets a target.

#include "calculation/solve.h"
#include "model/calculation_result.h"
#include "model/result_quantity.h"
#include "study/study_inputs.h"

namespace veltrano {

struct TargetRequest {
  CalculationCase base;  // the other inputs, the method (precise by default) and tolerance
  int input = 0;         // the input to adjust: its index in StudyInputs()
  double low = 0, high = 0;
  ResultQuantity quantity = ResultQuantity::CoatingThickness;
  double target = 0;
  TargetRequest() { base.solve.method = Method::Precise; }
};

struct TargetSolution {
  double value = 0;          // the input found
  CalculationResult result;  // the calculation at that value, without a precise station table (AddStationTable)
  int evaluations = 0;       // calculations made
};

// Finds the input's value by a bracketing root finder (TOMS 748) on the
// quantity minus the target, to 1e-10 of the target. The range is first
// sampled at nine points, so that a quantity that is not monotone still
// yields a bracket when one exists. Throws NoSolution when the range holds
// none, naming the range of the quantity it spans.
TargetSolution SolveTarget(const TargetRequest& request);

}  // namespace veltrano
