#pragma once
// Texts from outside (names, paths, input texts) made safe to print: control
// characters shown as escapes instead of acting on the terminal.

#include <string>
#include <string_view>

namespace veltrano {

// "\n", "\t", "\r" and "\\" as such, other bytes below 0x20 and 0x7F as
// "\xHH"; everything else unchanged (UTF-8 passes through).
std::string EscapeControlCharacters(std::string_view text);

}  // namespace veltrano
