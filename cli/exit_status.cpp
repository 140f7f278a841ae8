#include "cli/exit_status.h"

namespace veltrano {

std::span<const ExitStatusInfo> ExitStatuses() { return kExitStatuses; }

std::string ExitStatusHelp() {
  std::string text = "Exit status:";
  std::size_t column = text.size();
  for (std::size_t k = 0; k < std::size(kExitStatuses); ++k) {
    const std::string item = " " + std::to_string(kExitStatuses[k].status) + " " +
                             std::string(kExitStatuses[k].meaning) + (k + 1 < std::size(kExitStatuses) ? "," : ".");
    if (column + item.size() > 79) {
      text += "\n";
      column = 0;
    }
    text += column == 0 ? item.substr(1) : item;
    column += column == 0 ? item.size() - 1 : item.size();
  }
  return text + "\n";
}

}  // namespace veltrano
