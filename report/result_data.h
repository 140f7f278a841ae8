#pragma once
// A result as data: a JSON document and a CSV station table. Numbers are
// written in their shortest form that reads back to the same double, with
// "." as the decimal point whatever the locale.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/calculation_result.h"

namespace veltrano {

// One object: "method", "inputs" (the twelve inputs under their command-line
// names), "converged", "passes", "results" (null unless converged: the flow
// rate, coating thickness, wire tension, inlet pressure and every other
// quantity of model/result_quantity.h), "error" (when not converged),
// "warnings" (a list of {"kind", "message"}, empty when none), "tolerance"
// (precise only) and "stations".
std::string ResultJson(const CalculationResult& result);

// A result's warnings as JSON: a list of {"kind", "message"}, empty when
// none; for the result's document and a sweep point's.
nlohmann::ordered_json WarningsJson(std::span<const ResultWarning> warnings);

// The result that ResultJson wrote, read back: every number as it was
// written (shortest round-trip form), the station table, and no flow field
// (a precise result's field is not data). Throws std::invalid_argument,
// naming the key, when the text is not such a document.
CalculationResult ResultFromJson(std::string_view json);

// The station table: a header row of names with units, then one row per
// station, comma separated, lines ended by LF.
std::string ResultCsv(const CalculationResult& result);

// The shortest text that reads back to `value` ("1e-05", "42.14787858545311"):
// for data; SixDigitText rounds for messages.
std::string RoundTripText(double value);

}  // namespace veltrano
