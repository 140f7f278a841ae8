#pragma once
// One piece of work at a time on a worker thread, its outcome handed back to
// the GUI thread, so that a long sweep or target solve never blocks the
// window. Used for the work that is not the report's calculation (that one
// has CalculationThread, with its host calls).

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace veltrano::gui {

class BackgroundJob : public QObject {
 public:
  // What the work sees: the cancel flag and a way to show progress.
  class Context {
   public:
    const std::atomic<bool>& cancel() const;
    // Runs `call` on the GUI thread soon, unless the job has been stopped.
    void Post(std::function<void()> call) const;

   private:
    friend class BackgroundJob;
    struct State;
    Context(BackgroundJob& job, std::shared_ptr<State> state) : job_(job), state_(std::move(state)) {}
    BackgroundJob& job_;
    std::shared_ptr<State> state_;
  };
  // Runs on the worker; returns what to do on the GUI thread once the
  // worker has ended. It must not throw.
  using Work = std::function<std::function<void()>(const Context&)>;

  explicit BackgroundJob(QObject* parent = nullptr) : QObject(parent) {}
  ~BackgroundJob() override { Stop(); }

  // Starts the work unless a job is running.
  bool Start(Work work);
  bool IsRunning() const { return worker_.joinable(); }
  // Asks the work to stop; its outcome still follows.
  void Cancel();
  // Cancels and waits for the worker; its outcome and posts are dropped.
  void Stop();

 private:
  std::shared_ptr<Context::State> state_;
  std::thread worker_;
};

}  // namespace veltrano::gui
