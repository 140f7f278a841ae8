#pragma once
// The text of the report in its fixed layout, line by line, without line
// ends: the input section, and the results section of a converged result.

#include <array>
#include <string>
#include <vector>

#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

// The report's line end, CR LF.
inline constexpr const char* kReportLineEnd = "\r\n";

// The blank line, the title and the twelve input lines.
std::vector<std::string> InputSectionLines(const ParameterSet& params, char decimalSeparator);

// Two blank lines, the title, the column headers, one row per station, a
// blank line and the three result lines.
std::vector<std::string> ResultSectionLines(const CalculationResult& result, char decimalSeparator);

// The flow rate, coating thickness and wire tension lines as the terminal
// shows them: the tension signed, positive when the melt holds the wire back
// (the report's own lines keep its magnitude).
std::array<std::string, 3> ResultLines(const CalculationResult& result, char decimalSeparator);

}  // namespace veltrano
