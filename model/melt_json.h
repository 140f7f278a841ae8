#pragma once
// The melt description as JSON, read and written by every front end.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "model/melt.h"

namespace veltrano {

// Reads a description and checks its rules. Throws MeltDescriptionError
// naming the field: text that is not JSON, an unknown field, a value of the
// wrong type, a rule the description breaks.
MeltDescription ParseMeltDescription(std::string_view text);
MeltDescription MeltFromJson(const nlohmann::ordered_json& json);

// The description as JSON, its fields in a fixed order, every number in
// the shortest form that reads back to the same double.
nlohmann::ordered_json MeltToJson(const MeltDescription& melt);
std::string MeltDescriptionText(const MeltDescription& melt);

}  // namespace veltrano
