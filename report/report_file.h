#pragma once
// The report file: the input section, written as soon as the inputs are
// accepted, and the results section appended after a converged calculation.

#include <array>
#include <string>

#include "app/parameters.h"
#include "solver/calculation_view.h"
#include "solver/solver_state.h"

namespace veltrano {

inline constexpr const char* kFileCannotOpenMessage = "File can not open!";
inline constexpr const char* kResultFileCannotOpenMessage = "Result file can not open!";

// Creates (or empties) the report and writes its input section. Returns
// EchoOk: false after showing kFileCannotOpenMessage when the file cannot be
// opened (nothing is written then). A write or close failure after a
// successful open throws ReportWriteError naming the file and the system's
// error text.
bool WriteInputEcho(const std::string& fileName, const ParameterSet& params, char decimalSeparator,
                    CalculationView& view);

// Appends the station table and the three results. When the file cannot be
// opened it shows kResultFileCannotOpenMessage and returns false; write
// failures throw ReportWriteError.
bool WriteResults(const std::string& fileName, const SolverState& state, char decimalSeparator,
                  CalculationView& view);

// The flow rate, coating thickness and wire tension lines of the results
// section, without line ends.
std::array<std::string, 3> ResultLines(const SolverState& state, char decimalSeparator);

}  // namespace veltrano
