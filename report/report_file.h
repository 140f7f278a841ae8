#pragma once
// The report file: the input section, written as soon as the inputs are
// accepted, and the results section appended after a converged calculation.

#include <string>

#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

inline constexpr const char* kFileCannotOpenMessage = "File can not open!";
inline constexpr const char* kResultFileCannotOpenMessage = "Result file can not open!";

// Creates (or empties) the report and writes its input section. Returns
// false when the file cannot be opened (nothing is written then). A write or
// close failure after a successful open throws ReportWriteError naming the
// file and the system's error text.
bool WriteInputEcho(const std::string& fileName, const ParameterSet& params, char decimalSeparator);

// Appends the station table and the three results of a converged result.
// Returns false when the file cannot be opened; write failures throw
// ReportWriteError.
bool WriteResults(const std::string& fileName, const CalculationResult& result, char decimalSeparator);

}  // namespace veltrano
