#include "gui/background_job.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>

namespace veltrano::gui {

struct BackgroundJob::Context::State {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable answered;
  bool stopped = false;  // by Stop: nobody carries out the job's calls any more
};

const std::atomic<bool>& BackgroundJob::Context::cancel() const { return state_->cancel; }

void BackgroundJob::Context::Post(std::function<void()> call) const {
  QMetaObject::invokeMethod(
      &job_,
      [job = &job_, state = state_, call = std::move(call)] {
        if (state == job->state_) call();
      },
      Qt::QueuedConnection);
}

void BackgroundJob::Context::Send(std::function<void()> call) const {
  auto done = std::make_shared<bool>(false);  // guarded by state_->mutex
  Post([state = state_, done, call = std::move(call)] {
    call();
    {
      std::lock_guard lock(state->mutex);
      *done = true;
    }
    state->answered.notify_all();
  });
  std::unique_lock lock(state_->mutex);
  state_->answered.wait(lock, [&] { return *done || state_->stopped; });
}

bool BackgroundJob::Start(Work work) {
  if (IsRunning()) return false;
  state_ = std::make_shared<Context::State>();
  worker_ = std::thread([this, state = state_, work = std::move(work)] {
    std::function<void()> done = work(Context(*this, state));
    QMetaObject::invokeMethod(
        this,
        [this, state, done = std::move(done)] {
          // A job that Stop ended has been joined already and reports nothing.
          if (state != state_) return;
          worker_.join();
          state_.reset();
          if (done) done();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void BackgroundJob::Cancel() {
  if (state_) state_->cancel.store(true);
}

void BackgroundJob::Stop() {
  if (!IsRunning()) return;
  state_->cancel.store(true);
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  state_->answered.notify_all();
  worker_.join();
  state_.reset();
}

}  // namespace veltrano::gui
