#pragma once
// Failures that end a calculation as exceptions. The foreseen outcomes
// (invalid input, unopenable report, no convergence) are results instead;
// these are the unforeseen ones, caught once at the host's boundary.

#include <stdexcept>
#include <string>

namespace veltrano {

class CalculationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
