#pragma once
// The calculation command on the window's worker thread, so that the window
// keeps answering during long calculations. Every call the command makes on
// its host is carried out on the GUI thread, in the order the command makes
// it: the pass counter, the messages and the completion dialog wait for the
// GUI thread (so a message is closed before the command goes on), the
// progress bar and the file list do not.

#include <QString>
#include <functional>
#include <optional>

#include "command/calculation_command.h"

namespace veltrano::gui {

class BackgroundJob;

// How a run ended: the command's outcome, a cancellation, or an error.
struct CalculationEnd {
  std::optional<CalculationOutcome> outcome;  // the command returned
  bool cancelled = false;
  std::optional<QString> error;  // any other error, for the error report
};

// Starts RunCalculation on `job` unless it is busy. `host` is called on the
// GUI thread; the session belongs to the run until `finished` is called
// there. A run that the job's Stop ends calls nothing more.
bool StartCalculation(BackgroundJob& job, CalculationHost& host, CalculationSession& session,
                      CalculationRequest request, std::function<void(const CalculationEnd&)> finished);

}  // namespace veltrano::gui
