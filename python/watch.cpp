// Long calculations that Ctrl+C can stop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "python/bindings.h"

namespace veltrano::python {

namespace {

// The cancel flag of the work that Ctrl+C should stop; read by a signal
// handler, so a lock-free atomic.
std::atomic<std::atomic<bool>*> interruptTarget{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

extern "C" void StopOnInterrupt(int /*signal*/) {
  if (std::atomic<bool>* cancel = interruptTarget.load()) cancel->store(true);
}

// Whether Ctrl+C here would raise KeyboardInterrupt and nothing else: on
// Python's main thread (the only one that runs signal handlers) with the
// default handler in place. Only then may the work be stopped before Python
// has seen the signal.
bool DefaultInterruptHandling() {
  const py::module_ threading = py::module_::import("threading");
  if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return false;
  const py::module_ signal = py::module_::import("signal");
  return signal.attr("getsignal")(SIGINT).is(signal.attr("default_int_handler"));
}

// The work on this thread with the interpreter lock released, a SIGINT
// handler of our own setting its cancel flag meanwhile; Python's handler then
// runs as for a signal that came just after the work. This costs a few
// microseconds, where a watching thread costs a tenth of a millisecond.
void RunInterruptible(const std::function<void(const std::atomic<bool>* cancel)>& work, bool& interrupted) {
  std::atomic<bool> cancel{false};
  struct sigaction ours {};
  struct sigaction previous {};
  ours.sa_handler = StopOnInterrupt;
  sigemptyset(&ours.sa_mask);
  interruptTarget.store(&cancel);
  sigaction(SIGINT, &ours, &previous);
  std::exception_ptr failure;
  {
    py::gil_scoped_release release;
    try {
      work(&cancel);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  sigaction(SIGINT, &previous, nullptr);
  interruptTarget.store(nullptr);
  if (cancel.load()) {
    PyErr_SetInterruptEx(SIGINT);
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      return;
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The work on a worker thread while this thread checks Python's signals every
// 50 ms: any handler of the user's runs as Python would run it, and the work
// is stopped only when it raises.
void RunWatchedByThread(const std::function<void(const std::atomic<bool>* cancel)>& work, bool& interrupted) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr failure;
  const auto body = [&] {
    try {
      work(&cancel);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  std::thread worker;
  try {
    worker = std::thread(body);
  } catch (const std::system_error&) {
    // No thread to spare: the work runs here, out of Ctrl+C's reach.
    py::gil_scoped_release release;
    body();
  }
  for (;;) {
    {
      py::gil_scoped_release release;
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
    }
    // Signal handlers run on the main thread; elsewhere this does nothing.
    if (!interrupted && PyErr_CheckSignals() != 0) {
      interrupted = true;
      cancel.store(true);
    }
  }
  if (worker.joinable()) {
    py::gil_scoped_release release;
    worker.join();
  }
  if (interrupted) return;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void RunWatched(const std::function<void(const std::atomic<bool>* cancel)>& work, bool& interrupted) {
  interrupted = false;
  if (DefaultInterruptHandling()) {
    RunInterruptible(work, interrupted);
  } else {
    RunWatchedByThread(work, interrupted);
  }
}

}  // namespace veltrano::python
