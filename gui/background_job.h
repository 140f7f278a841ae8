#pragma once
// The window's one worker thread: one piece of work at a time, its outcome
// handed back to the GUI thread, so that a calculation, a sweep or a target
// solve never blocks the window. The protocol is the same for all of them:
// Start, Cancel (the work sees the flag and ends early, its outcome still
// follows), Stop (cancel and join; nothing of the work reaches the window
// any more).

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace veltrano::gui {

class BackgroundJob : public QObject {
 public:
  // What the work sees: the cancel flag and the way to the GUI thread.
  class Context {
   public:
    const std::atomic<bool>& cancel() const;
    // Runs `call` on the GUI thread soon, unless the job has been stopped.
    void Post(std::function<void()> call) const;
    // Runs `call` on the GUI thread and returns once it has run; returns at
    // once, without running it, when the job is stopped meanwhile.
    void Send(std::function<void()> call) const;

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
  // Cancels, releases a Send that waits, and joins the worker; the job's
  // outcome and its posts are dropped.
  void Stop();

 private:
  std::shared_ptr<Context::State> state_;
  std::thread worker_;
};

}  // namespace veltrano::gui
