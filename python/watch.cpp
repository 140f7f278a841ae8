// Long calculations that Ctrl+C can stop: the work on a worker thread, the
// caller's thread checking Python's signals.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "python/bindings.h"

namespace veltrano::python {

void RunWatched(const std::function<void(const std::atomic<bool>* cancel)>& work, bool& interrupted) {
  interrupted = false;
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

}  // namespace veltrano::python
