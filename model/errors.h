#pragma once
// Failures that end a calculation as exceptions. The foreseen outcomes
// (invalid input, unopenable report, no convergence) are results instead;
// these are the unforeseen ones, caught once at the host's boundary.

#include <stdexcept>
#include <string>
#include <utility>

namespace veltrano {

class CalculationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Inputs that break a rule of their own (a die no one can build, a melt
// constant that is not positive, a melt description that breaks a rule):
// refused before any method runs.
class InvalidInputError : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// A melt description that breaks a rule; Field() names the field (a path
// such as "parameters.eta_inf"), empty when the text is not JSON at all.
class MeltDescriptionError : public InvalidInputError {
 public:
  MeltDescriptionError(std::string field, const std::string& message)
      : InvalidInputError(message), field_(std::move(field)) {}
  const std::string& Field() const { return field_; }

 private:
  std::string field_;
};

// Valid inputs that the chosen method cannot calculate: the classic method
// knows only the truncated power law at its reference temperature.
class MethodMismatch : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// A division by zero, an invalid operation or an overflow.
class ArithmeticFault : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// A root search that ran past its safety cap without meeting its stop test.
class SearchLimitReached : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// A die whose grid does not fit the fixed station arrays.
class GridCapacityError : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// The inputs admit no solution: no flow rate meets the inlet pressure (a
// result that did not converge), or a target's range holds no value that
// meets it.
class NoSolution : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// The user asked the calculation to stop.
class CalculationCancelled : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// A write or close of the report failed after the file was opened.
class ReportWriteError : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

}  // namespace veltrano
