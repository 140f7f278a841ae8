#include "gui/calculation_run.h"

#include <exception>

#include "gui/background_job.h"
#include "model/errors.h"

namespace veltrano::gui {

namespace {

// The worker's host: hands each call over to the GUI thread. Calls carry
// copies of their arguments, so that a dropped call never reaches into the
// worker's stack.
class GuiThreadHost final : public CalculationHost {
 public:
  GuiThreadHost(const BackgroundJob::Context& context, CalculationHost& host) : context_(context), host_(host) {}

  // The counter waits, so that the caption always names the pass being
  // computed, and a cancel given while it shows is seen before the next.
  void ShowPass(int pass) override {
    context_.Send([&host = host_, pass] { host.ShowPass(pass); });
  }
  void SetProgressPosition(int position) override {
    context_.Post([&host = host_, position] { host.SetProgressPosition(position); });
  }
  void StepProgress() override {
    context_.Post([&host = host_] { host.StepProgress(); });
  }
  void ShowMessage(const std::string& message) override {
    context_.Send([&host = host_, message] { host.ShowMessage(message); });
  }
  void ShowCompletion(const CalculationResult& result) override {
    context_.Send([&host = host_, result] { host.ShowCompletion(result); });
  }
  void RefreshFileList() override {
    context_.Post([&host = host_] { host.RefreshFileList(); });
  }

 private:
  const BackgroundJob::Context& context_;
  CalculationHost& host_;
};

}  // namespace

bool StartCalculation(BackgroundJob& job, CalculationHost& host, CalculationSession& session,
                      CalculationRequest request, std::function<void(const CalculationEnd&)> finished) {
  return job.Start([&host, &session, request = std::move(request),
                    finished = std::move(finished)](const BackgroundJob::Context& context) mutable {
    GuiThreadHost gui(context, host);
    request.solve.cancel = &context.cancel();
    CalculationEnd end;
    try {
      end.outcome = RunCalculation(session, request, gui);
    } catch (const CalculationCancelled&) {
      end.cancelled = true;
    } catch (const std::exception& e) {
      end.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
      end.error = QStringLiteral("The calculation ended with an unknown error.");
    }
    return std::function<void()>([finished = std::move(finished), end] { finished(end); });
  });
}

}  // namespace veltrano::gui
