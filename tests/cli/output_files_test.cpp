// Every output (the report, JSON, CSV, the sweep's and the target's
// documents) is written by the same rules: special files are written
// through, links are followed, a file's mode is kept, one lock guards a name
// against every kind of output, and two outputs never share one name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "report/report_file.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// A short die by the precise method: a small document, quick to solve.
const std::vector<std::string> kShortDie = {"--method", "precise", "L1=0.05", "L2=0.02"};

std::vector<std::string> With(std::vector<std::string> args) {
  args.insert(args.end(), kShortDie.begin(), kShortDie.end());
  return args;
}

class OutputFilesTest : public testing::CommandLineRunTest {
 protected:
  // The JSON document of the short die, as standard output carries it.
  std::string ShortDieJson() {
    EXPECT_EQ(Run(With({"--no-report", "--json", "-"})), kExitConverged) << err.str();
    return out.str();
  }
  int RunJson(const std::string& name) { return Run(With({"--no-report", "--json", name})); }
};

TEST_F(OutputFilesTest, FifoIsWrittenThroughAndStaysAFifo) {
  const std::string expected = ShortDieJson();
  ASSERT_LT(expected.size(), 60000u);  // fits the pipe's buffer, so no reader thread is needed
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read and write ends held open, so that the writer never waits.
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(RunJson(fifo.string()), kExitConverged) << err.str();
  std::string received(expected.size() + 100, '\0');
  const ssize_t n = ::read(fd, received.data(), received.size());
  ::close(fd);
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(OutputFilesTest, DeviceIsWrittenThroughAndStaysADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  // The two devices of /dev/null and /dev/full, made here so that the real
  // ones are never at stake.
  struct Case {
    const char* name;
    unsigned minor;
    int status;
  };
  for (const Case& c : {Case{"null", 3, kExitConverged}, Case{"full", 7, kExitReportNotOpened}}) {
    SCOPED_TRACE(c.name);
    const fs::path node = dir / c.name;
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, c.minor)), 0);
    EXPECT_EQ(RunJson(node.string()), c.status) << err.str();
    EXPECT_EQ(Run(With({"--output", node.string()})),
              c.status == kExitConverged ? kExitConverged : kExitCalculationError);
    struct stat info {};
    ASSERT_EQ(::lstat(node.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, ::makedev(1, c.minor));
  }
  // Nothing but the two nodes: no lock or temporary file beside a device.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(OutputFilesTest, LinkIsFollowedAndTheTargetKeepsItsMode) {
  const std::string expected = ShortDieJson();
  fs::create_directory(dir / "data");
  const fs::path target = dir / "data" / "result.json";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink("data/result.json", dir / "link.json");
  fs::create_symlink("link.json", dir / "link2.json");  // a chain of links
  for (const char* name : {"link.json", "link2.json"}) {
    SCOPED_TRACE(name);
    std::ofstream(target) << "old";
    ASSERT_EQ(RunJson((dir / name).string()), kExitConverged) << err.str();
    EXPECT_TRUE(fs::is_symlink(dir / name));
    EXPECT_TRUE(ReadBytes(target) == expected) << ReadBytes(target).substr(0, 40);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  // The report too.
  ASSERT_EQ(Run(With({"--output", (dir / "link.json").string()})), kExitConverged) << err.str();
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_TRUE(ReadBytes(target).starts_with("\r\n       [ Input Data ]"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Only the links and the target's folder, nothing left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);
}

TEST_F(OutputFilesTest, HardLinkedFileIsWrittenInPlaceSoBothNamesShowIt) {
  const std::string expected = ShortDieJson();
  std::ofstream(dir / "a.json") << "old";
  fs::create_hard_link(dir / "a.json", dir / "b.json");
  ASSERT_EQ(RunJson((dir / "a.json").string()), kExitConverged) << err.str();
  EXPECT_TRUE(ReadBytes(dir / "a.json") == expected);
  EXPECT_TRUE(ReadBytes(dir / "b.json") == expected);
  EXPECT_TRUE(fs::equivalent(dir / "a.json", dir / "b.json"));
}

TEST_F(OutputFilesTest, StandardOutputByNameAndFilesInAFolderThatTakesNoNewFiles) {
  // As a user without root's rights (dropped in a child process when the
  // tests run as root), for whom neither /dev nor a read-only folder takes
  // a temporary file.
  const std::string expected = ShortDieJson();
  fs::create_directory(dir / "ro");
  std::ofstream(dir / "ro" / "r.json") << "old";
  ASSERT_EQ(::chmod((dir / "ro" / "r.json").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const std::string inFolder = (dir / "ro" / "r.json").string();
  const int status = testing::AsUnprivileged([&] {
    ::close(pipeFds[0]);
    if (::dup2(pipeFds[1], STDOUT_FILENO) < 0) return 120;
    const int first = RunJson("/dev/stdout");
    ::close(STDOUT_FILENO);
    const int second = RunJson(inFolder);
    return first * 10 + second;
  });
  ::close(pipeFds[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  ::close(pipeFds[0]);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
  EXPECT_TRUE(ReadBytes(inFolder) == expected) << ReadBytes(inFolder).substr(0, 40);
  ::chmod((dir / "ro").c_str(), 0755);
}

TEST_F(OutputFilesTest, TwoOutputsOnOneNameAreAUsageError) {
  const std::string same = (dir / "same.txt").string();
  fs::create_symlink("same.txt", dir / "alias.txt");
  const std::string alias = (dir / "alias.txt").string();
  const std::vector<std::vector<std::string>> commands = {
      With({"--output", same, "--json", same}),
      With({"--json", same, "--csv", same, "--no-report"}),
      With({"--output", same, "--csv", alias}),
      With({"--json", "-", "--csv", "-"}),
      With({"sweep", "--vary", "U=500,1000", "--csv", same, "--json", same}),
      With({"sweep", "--vary", "U=500,1000", "--csv", same, "--json", alias}),
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[3]);
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_NE(err.str().find("the same file"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(same));
  }
  // Without a report its name is free.
  EXPECT_EQ(RunJson(same), kExitConverged);
  EXPECT_EQ(Run(With({"--no-report", "--output", same, "--json", same})), kExitConverged);
}

TEST_F(OutputFilesTest, OneLockGuardsANameAgainstEveryKindOfOutput) {
  const std::string name = (dir / "R.txt").string();
  std::unique_ptr<ReportFile> running = ReportFile::Claim(name);
  ASSERT_NE(running, nullptr);
  running->WriteInputEcho(testing::DefaultParameters(), '.');
  const std::string echo = ReadBytes(name);
  const std::vector<std::vector<std::string>> commands = {
      With({"--no-report", "--json", name}),
      With({"--no-report", "--csv", name}),
      With({"sweep", "--vary", "U=500,1000", "--csv", name}),
      With({"sweep", "--vary", "U=500,1000", "--json", name}),
      With({"target", "--coating-thickness", "0.1", "--vary", "U=100:5000", "--json", name}),
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    EXPECT_EQ(Run(args), kExitReportNotOpened);
    EXPECT_NE(err.str().find("another calculation is writing it"), std::string::npos) << err.str();
    EXPECT_EQ(ReadBytes(name), echo);
  }
  running.reset();
  EXPECT_EQ(Run(commands[0]), kExitConverged) << err.str();
}

TEST_F(OutputFilesTest, LongNamesThatFitTheFolderWork) {
  // Names up to the longest a folder takes, for each kind of output.
  for (std::size_t length : {200u, 245u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = (dir / std::string(length, 'j')).string();
    EXPECT_EQ(RunJson(name), kExitConverged) << err.str();
    EXPECT_TRUE(ReadBytes(name).starts_with("{")) << err.str();
    EXPECT_EQ(Run(With({"--output", name})), kExitConverged) << err.str();
    EXPECT_TRUE(ReadBytes(name).starts_with("\r\n       [ Input Data ]"));
    EXPECT_EQ(Run(With({"sweep", "--vary", "U=500,1000", "--csv", name})), kExitConverged) << err.str();
    EXPECT_TRUE(ReadBytes(name).starts_with("U,status"));
    fs::remove(name);
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

}  // namespace
}  // namespace veltrano
