#include "gui/calculation_thread.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "model/errors.h"

namespace veltrano::gui {

struct CalculationThread::Run {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable answered;
  bool abandoned = false;  // by Stop: nobody carries out the run's calls any more

  bool Abandoned() {
    std::lock_guard lock(mutex);
    return abandoned;
  }
};

namespace {

// The worker's host: hands each call over to the GUI thread. Calls carry
// copies of their arguments, so that an abandoned call never reaches into
// the worker's stack.
class GuiThreadHost final : public CalculationHost {
 public:
  using Call = std::function<void(CalculationHost&)>;

  GuiThreadHost(QObject& gui, CalculationHost& host, std::shared_ptr<CalculationThread::Run> run)
      : gui_(gui), host_(host), run_(std::move(run)) {}

  // The counter waits, so that the caption always names the pass being
  // computed, and a cancel given while it shows is seen before the next.
  void ShowPass(int pass) override {
    Wait([pass](CalculationHost& host) { host.ShowPass(pass); });
  }
  void SetProgressPosition(int position) override {
    Post([position](CalculationHost& host) { host.SetProgressPosition(position); });
  }
  void StepProgress() override {
    Post([](CalculationHost& host) { host.StepProgress(); });
  }
  void ShowMessage(const std::string& message) override {
    Wait([message](CalculationHost& host) { host.ShowMessage(message); });
  }
  void ShowCompletion(const CalculationResult& result) override {
    Wait([result](CalculationHost& host) { host.ShowCompletion(result); });
  }
  void RefreshFileList() override {
    Post([](CalculationHost& host) { host.RefreshFileList(); });
  }

 private:
  void Post(Call call) {
    QMetaObject::invokeMethod(
        &gui_,
        [run = run_, &host = host_, call = std::move(call)] {
          if (!run->Abandoned()) call(host);
        },
        Qt::QueuedConnection);
  }

  // Returns once the GUI thread has carried out the call, or at once when
  // the run is abandoned.
  void Wait(Call call) {
    auto done = std::make_shared<bool>(false);  // guarded by run_->mutex
    Post([run = run_, done, call = std::move(call)](CalculationHost& host) {
      call(host);
      {
        std::lock_guard lock(run->mutex);
        *done = true;
      }
      run->answered.notify_all();
    });
    std::unique_lock lock(run_->mutex);
    run_->answered.wait(lock, [&] { return *done || run_->abandoned; });
  }

  QObject& gui_;
  CalculationHost& host_;
  std::shared_ptr<CalculationThread::Run> run_;
};

}  // namespace

CalculationThread::CalculationThread(CalculationHost& host, QObject* parent) : QObject(parent), host_(host) {}

CalculationThread::~CalculationThread() { Stop(); }

bool CalculationThread::Start(CalculationSession& session, CalculationRequest request) {
  if (IsRunning()) return false;
  run_ = std::make_shared<Run>();
  worker_ = std::thread(&CalculationThread::Work, this, run_, std::ref(session), std::move(request));
  return true;
}

void CalculationThread::Cancel() {
  if (run_) run_->cancel.store(true);
}

void CalculationThread::Stop() {
  if (!IsRunning()) return;
  run_->cancel.store(true);
  {
    std::lock_guard lock(run_->mutex);
    run_->abandoned = true;
  }
  run_->answered.notify_all();
  worker_.join();
  run_.reset();
}

void CalculationThread::Work(std::shared_ptr<Run> run, CalculationSession& session, CalculationRequest request) {
  GuiThreadHost host(*this, host_, run);
  request.solve.cancel = &run->cancel;
  CalculationEnd end;
  try {
    end.outcome = RunCalculation(session, request, host);
  } catch (const CalculationCancelled&) {
    end.cancelled = true;
  } catch (const std::exception& e) {
    end.error = QString::fromLocal8Bit(e.what());
  } catch (...) {
    end.error = QStringLiteral("The calculation ended with an unknown error.");
  }
  QMetaObject::invokeMethod(
      this,
      [this, run = std::move(run), end] {
        // A run that Stop ended has been joined and is reported by nobody.
        if (run != run_) return;
        worker_.join();
        run_.reset();
        emit Finished(end);
      },
      Qt::QueuedConnection);
}

}  // namespace veltrano::gui
