#pragma once
// Target solves: the value of one input, within a given range, for which a
// result (coating thickness, flow rate or wire tension) meets a target.

#include <string>
#include <string_view>
#include <vector>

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

// "NAME=LOW:HIGH", numbers with "." as the decimal point: the input (one a
// target may adjust) and its range into `request`. Throws
// std::invalid_argument with a message that says what is wrong.
void ParseTargetRange(std::string_view text, TargetRequest& request);

// A part of the range where the calculation fails, and why.
struct UnsolvedPart {
  double from = 0, to = 0;
  std::string reason;
};

struct TargetSolution {
  double value = 0;            // the input found: of several, the one nearest the base case's value
  CalculationResult result;    // the calculation at that value, without a precise station table (AddStationTable)
  std::vector<double> others;  // the other values that meet the target, in order
  std::vector<UnsolvedPart> unsolved;  // parts of the range that could not be calculated
  int evaluations = 0;                 // calculations made
};

// Finds the input's value by a bracketing root finder (TOMS 748) on the
// quantity minus the target, to 1e-10 of the target, in every bracket the
// sampling finds. The range is sampled evenly, then more closely where the
// quantity turns (so that a target near a maximum or minimum is found) and
// where the calculation starts or stops working (so that a range that is
// partly infeasible is searched where it works). Throws NoSolution when no
// value meets the target, with a message that says what was sampled and
// which parts could not be calculated.
TargetSolution SolveTarget(const TargetRequest& request);

// Lines for the user beside a solution: the other values that meet the
// target, and the parts of the range that could not be calculated.
std::vector<std::string> TargetNotes(const TargetRequest& request, const TargetSolution& solution);

}  // namespace veltrano
