#pragma once
// Runs the calculation command on a worker thread, so that the window keeps
// answering during long calculations. Every call the command makes on its
// host is carried out on the GUI thread, in the order the command makes it:
// the pass counter, the messages and the completion dialog wait for the GUI
// thread (so a message is closed before the command goes on), the progress
// bar and the file list do not.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

#include "command/calculation_command.h"

namespace veltrano::gui {

// How a run ended: the command's outcome, a cancellation, or an error.
struct CalculationEnd {
  std::optional<CalculationOutcome> outcome;  // the command returned
  bool cancelled = false;
  std::optional<QString> error;  // any other error, for the error report
};

class CalculationThread : public QObject {
  Q_OBJECT

 public:
  // `host` is called on the thread this object lives in (the GUI thread).
  explicit CalculationThread(CalculationHost& host, QObject* parent = nullptr);
  ~CalculationThread() override;

  // Starts RunCalculation unless a run is going on; the session belongs to
  // the run until Finished.
  bool Start(CalculationSession& session, CalculationRequest request);
  bool IsRunning() const { return worker_.joinable(); }

  // Asks the run to stop at its next check; Finished follows as usual.
  void Cancel();
  // Cancels the run and waits for its thread, carrying out none of its
  // host calls any more. No Finished follows.
  void Stop();

  // What a run shares with the calls it hands to this thread.
  struct Run;

 signals:
  // On this object's thread, once the worker has ended.
  void Finished(const veltrano::gui::CalculationEnd& end);

 private:
  void Work(std::shared_ptr<Run> run, CalculationSession& session, CalculationRequest request);

  CalculationHost& host_;
  std::shared_ptr<Run> run_;  // the run going on, shared with its worker
  std::thread worker_;
};

}  // namespace veltrano::gui
