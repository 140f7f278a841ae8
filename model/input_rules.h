#pragma once
// The one owner of the input rules and their wording: every method and
// every front end asks here before a calculation runs, and shows the
// message it gets.

#include <optional>
#include <string>
#include <string_view>

#include "model/case_inputs.h"
#include "model/method.h"
#include "model/parameters.h"

namespace veltrano {

// An input that breaks a rule.
struct InputProblem {
  int row;              // the die input's row, or -1 for the melt description and the melt temperature
  std::string message;  // names the input and the rule it breaks
};

// The first input, in reading order, of a geometry no die can have: a wire
// radius or speed that is not positive, a die radius not larger than the
// wire radius, a negative length. Dies that are odd but possible (a bore
// that widens, no second taper) pass.
std::optional<InputProblem> GeometryProblem(const ParameterSet& params);

// The first of the four melt constants that breaks a rule of the truncated
// power law (eta0, gamma0, n > 0, gammacr >= 0, a law within the range of
// a double).
std::optional<InputProblem> MeltConstantsProblem(const ParameterSet& params);

// Every rule, in this order: the die inputs are finite numbers, the
// geometry, the melt (its constants, or its description when it has one),
// the melt temperature (above absolute zero, where the melt's shift has a
// factor).
std::optional<InputProblem> CaseProblem(const CaseInputs& inputs);

// Why valid inputs cannot be calculated with the heat in the melt: a melt
// without its thermal properties (naming the missing fields), no melt
// temperature to start from, a wall or wire temperature below absolute zero
// or where the melt's shift has no factor. Nothing when they can.
std::optional<InputProblem> ThermalInputProblem(const CaseInputs& inputs);

// Why a wall held at a temperature cannot be calculated with `melt`: a
// temperature that is not finite or not above absolute zero, or one where
// the melt's shift has no factor. `what` names the wall ("die
// temperature"). Nothing for an adiabatic wall or one that can be.
std::optional<std::string> WallTemperatureProblem(const MeltDescription& melt, const BoundaryTemperature& wall,
                                                  std::string_view what);

// Why `method` cannot calculate valid inputs: the classic method knows
// only the truncated power law at its reference temperature; the die and
// wire temperatures are the thermal method's alone. Nothing when
// it can.
std::optional<std::string> MethodProblem(Method method, const CaseInputs& inputs);

}  // namespace veltrano
