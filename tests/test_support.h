#pragma once
// Shared pieces of the tests: a host that records what a calculation shows,
// a temporary folder, a byte reader, and the classic stages run on a
// parameter set.

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classic/classic_context.h"
#include "classic/classic_method.h"
#include "classic/exit_section.h"
#include "classic/grid.h"
#include "classic/inlet_iteration.h"
#include "classic/solver_state.h"
#include "cli/command_line.h"
#include "command/calculation_command.h"
#include "model/arithmetic.h"
#include "model/calculation_view.h"
#include "model/parameters.h"
#include "report/result_data.h"

namespace veltrano::testing {

// Records the pass captions as the window shows them, the progress bar, the
// messages and the completions.
class RecordingView : public CalculationHost {
 public:
  void ShowPass(int pass) override { captions.push_back(LoopCaption(pass)); }
  void SetProgressPosition(int position) override {
    bar.Set(position);
    ++positionSets;
  }
  void StepProgress() override {
    bar.Step();
    ++steps;
  }
  void ShowMessage(const std::string& message) override { messages.push_back(message); }
  void ShowCompletion(const CalculationResult& result) override { completions.push_back(result.passes); }
  void RefreshFileList() override { ++refreshes; }

  std::vector<std::string> captions;
  std::vector<std::string> messages;
  std::vector<int> completions;
  ProgressBarModel bar;
  int positionSets = 0;
  int steps = 0;
  int refreshes = 0;
};

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

// Runs the command line in-process, its two streams captured.
class CommandLineRunTest : public TempDirTest {
 protected:
  int Run(const std::vector<std::string>& args, char separator = '.') {
    out.str("");
    err.str("");
    CommandLineEnvironment environment;
    environment.decimalSeparator = separator;
    return RunCommandLine(args, out, err, environment);
  }
  std::ostringstream out, err;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process as a user without root's rights (nobody,
// 65534, when the tests run as root; else as this user) and returns its
// value, or -1 when the child did not end normally. Permission faults hide
// from root, and CI runs the tests as root.
inline int AsUnprivileged(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The default inputs as double literals. Texts read through ParseNumber are
// rounded twice (to long double, then to double), so a few may differ from
// these in the last bit, as the results of the two then do.
inline ParameterSet DefaultParameters() {
  ParameterSet p;
  p.WireRadius = 0.05;
  p.DieRadius1 = 0.3;
  p.DieRadius2 = 0.15;
  p.DieRadius3 = 0.15;
  p.DieLength1 = 1.5;
  p.DieLength2 = 0.5;
  p.WireSpeed = 2000;
  p.InletPressure = 100000;
  p.Eta0 = 100;
  p.Gamma0 = 10;
  p.GammaCr = 10;
  p.PowerIndex = 0.5;
  return p;
}

// Input texts that read back to exactly the values of `params`.
inline ParameterTexts TextsOf(const ParameterSet& params) {
  ParameterTexts texts;
  for (int row = 0; row < kParameterCount; ++row) texts[row] = RoundTripText(params.*kParameters[row].field);
  return texts;
}

// The classic stages of one calculation, from a cleared state, in `context`.
inline std::unique_ptr<SolverState> SolveCase(ClassicContext& context, CalculationView& view) {
  auto state = std::make_unique<SolverState>();
  RunClassicStages(context, *state, view);
  return state;
}

inline std::unique_ptr<SolverState> SolveCase(const ParameterSet& params, CalculationView& view) {
  ClassicContext context(params);
  return SolveCase(context, view);
}

}  // namespace veltrano::testing
