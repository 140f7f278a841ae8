// The command-line program as a process: reports that are never mixed or
// half-written, interrupted and killed runs, and output that cannot be
// written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = VELTRANO_CLI;

int Shell(const std::string& command) {
  const int status = std::system(("bash -c '" + command + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts the program with `args` (already quoted), its output to files in
// `dir`; returns its process id.
pid_t Start(const fs::path& dir, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(120);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(kProgram.c_str(), argv.data());
    ::_exit(121);
  }
  return pid;
}

// Its exit status; a run that does not end within a minute is killed.
int Wait(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 6000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (i == 5999) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the program has passed its input section (the report holds it).
void AwaitInputSection(const fs::path& report) {
  for (int i = 0; i < 1000 && testing::ReadBytes(report).size() < 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class ProcessTest : public testing::TempDirTest {};

// The default die at 1e6 Pa runs for seconds before it gives up: long enough
// to act on it while it runs.
const std::vector<std::string> kLongRun = {"Pin=1e6"};

TEST_F(ProcessTest, SecondRunOnTheSameReportIsRefusedAndCtrlCEndsTheFirstCleanly) {
  const fs::path report = dir / "mix.txt";
  std::vector<std::string> args = kLongRun;
  args.insert(args.end(), {"--output", report.string()});
  const pid_t first = Start(dir, args);
  AwaitInputSection(report);
  const std::string second = "cd \"" + dir.string() + "\" && \"" + kProgram + "\" --output mix.txt U=1 2>err2.txt";
  EXPECT_EQ(Shell(second), 4);
  EXPECT_EQ(testing::ReadBytes(dir / "err2.txt"), "File can not open!\n");
  ::kill(first, SIGINT);
  EXPECT_EQ(Wait(first), 130);
  // As after any failed calculation: the first run's input section alone.
  const std::string bytes = testing::ReadBytes(report);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 14);
  EXPECT_NE(bytes.find("Inlet Pressure Pin (Pa)            = 1000000"), std::string::npos);
  // The report and the three captured outputs; no lock or temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

TEST_F(ProcessTest, KilledRunNeverLeavesAHalfWrittenReport) {
  const fs::path report = dir / "r.txt";
  const std::string defaultReport =
      testing::ReadBytes(fs::path(VELTRANO_SOURCE_DIR) / "tests/fixtures/reports/default.txt");
  const std::string inputSection = defaultReport.substr(0, defaultReport.find("\r\n\r\n\r\n") + 2);
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = Start(dir, {"--output", report.string()});
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(random)));
    ::kill(pid, SIGKILL);
    Wait(pid);
    const std::string bytes = testing::ReadBytes(report);
    // Nothing yet, the input section alone, or the whole report.
    EXPECT_TRUE(bytes.empty() || bytes == inputSection || bytes == defaultReport) << round << ": " << bytes.size();
  }
  // The next run clears whatever a killed one left beside the report.
  ASSERT_EQ(Wait(Start(dir, {"--output", report.string()})), 0);
  EXPECT_EQ(testing::ReadBytes(report), defaultReport);
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "r.txt" || name == "out.txt" || name == "err.txt") << name;
  }
}

// A JSON or CSV output killed while it writes leaves its temporary file and
// its lock beside the name; the next output on the name clears both.
TEST_F(ProcessTest, KilledDocumentWriteIsClearedByTheNextOutput) {
  const fs::path csv = dir / "big.csv";
  const auto onlyExpected = [&] {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "big.csv" && name != "out.txt" && name != "err.txt") return false;
    }
    return true;
  };
  // Points that end at once (no die has R3 < R): rows written for seconds.
  const pid_t pid = Start(dir, {"sweep", "--vary", "R3=0.001:0.04:5000000", "--csv", csv.string()});
  for (int i = 0; i < 2000 && onlyExpected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::kill(pid, SIGKILL);
  Wait(pid);
  ASSERT_FALSE(onlyExpected()) << "no temporary file was seen";
  ASSERT_EQ(Shell("\"" + kProgram + "\" --no-report --method precise --json \"" + csv.string() + "\" >/dev/null"), 0);
  EXPECT_TRUE(onlyExpected());
  EXPECT_TRUE(testing::ReadBytes(csv).starts_with("{"));
}

TEST_F(ProcessTest, OutputThatCannotBeWrittenIsAnError) {
  const std::string cd = "cd \"" + dir.string() + "\" && ";
  EXPECT_EQ(Shell(cd + "\"" + kProgram + "\" --no-report > /dev/full 2>/dev/null"), 6);
  EXPECT_EQ(Shell(cd + "\"" + kProgram + "\" --help > /dev/full"), 2);
  EXPECT_EQ(Shell(cd + "\"" + kProgram + "\" --json - --no-report > /dev/full 2>/dev/null"), 6);
  // A file-size limit below the report's size: a write error, not a silent death.
  EXPECT_EQ(Shell(cd + "ulimit -f 30; \"" + kProgram + "\" --output r.txt 2>err.txt"), 6);
  EXPECT_EQ(testing::ReadBytes(dir / "err.txt"), "Error writing the report file \"r.txt\": File too large.\n");
  const std::string bytes = testing::ReadBytes(dir / "r.txt");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 14);  // the input section, whole
}

// The rows of a big sweep are written as they finish, so that its memory
// stays bounded: 400,000 points (which end at once, no die having
// R3 < R) in a child process, whose peak memory is its own.
TEST_F(ProcessTest, BigSweepRunsInBoundedMemory) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer keeps up to 256 MB of freed memory in quarantine, so
  // the peak says nothing of the sweep's own; the other builds measure it.
  GTEST_SKIP() << "the peak memory under AddressSanitizer is its quarantine's";
#endif
  const int grownMegabytes = testing::InChildProcess([&] {
    struct rusage before {
    }, after{};
    ::getrusage(RUSAGE_SELF, &before);
    std::ostringstream out, err;
    const int status = RunCommandLine({"sweep", "--vary", "R3=0.001:0.04:400000", "--csv", "/dev/null"}, out, err,
                                      CommandLineEnvironment{});
    ::getrusage(RUSAGE_SELF, &after);
    if (status != 0) return 255;
    return static_cast<int>(std::min<long>(254, (after.ru_maxrss - before.ru_maxrss) / 1024));
  });
  EXPECT_LT(grownMegabytes, 40) << "megabytes";
}

// Ctrl+C ends a sweep within a second in every phase: while ten million
// points are laid out, and while they are solved.
TEST_F(ProcessTest, CtrlCEndsABigSweepAtOnce) {
  for (int delayMs : {20, 300, 1500}) {
    SCOPED_TRACE(delayMs);
    const pid_t pid = Start(
        dir, {"sweep", "--vary", "U=500:4000:10000000", "--method", "precise", "--csv", (dir / "points.csv").string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGINT);
    const auto interrupted = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(pid), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(1));
  }
}

TEST_F(ProcessTest, DefaultsRunInEveryLocale) {
  const std::string fixture = testing::ReadBytes(fs::path(VELTRANO_SOURCE_DIR) / "tests/fixtures/reports/default.txt");
  std::string withCommas = fixture;
  std::replace(withCommas.begin(), withCommas.end(), '.', ',');
  withCommas[withCommas.find("(Pa,s)") + 3] = '.';  // a label, not a number
  struct Case {
    const char* locale;
    const std::string& report;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", withCommas}, Case{"ps_AF.UTF-8", fixture}}) {
    SCOPED_TRACE(c.locale);
    const locale_t probe = ::newlocale(LC_NUMERIC_MASK, c.locale, nullptr);
    if (probe == nullptr) VELTRANO_MISSING_DEPENDENCY(c.locale);
    ::freelocale(probe);
    const std::string command =
        "cd \"" + dir.string() + "\" && LC_ALL=" + c.locale + " \"" + kProgram + "\" --output r.txt >/dev/null";
    ASSERT_EQ(Shell(command), 0);
    EXPECT_EQ(testing::ReadBytes(dir / "r.txt"), c.report);
  }
}

}  // namespace
}  // namespace veltrano
