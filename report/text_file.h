#pragma once
// Whole text files written so that the name holds either its previous
// content or the complete new one, never a half-written file.

#include <string>
#include <string_view>

namespace veltrano {

// Writes `text` to `path` through a temporary file in the same folder that
// is renamed into place. Throws ReportWriteError with the system's reason
// when the file cannot be written.
void WriteTextFileAtomically(const std::string& path, std::string_view text);

}  // namespace veltrano
