#include "report/report_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/errors.h"
#include "report/report_text.h"

namespace veltrano {

namespace {

// Names the platform cannot open are turned away before trying: the empty
// name, one with a NUL byte (the system would see only its first part), a
// path beyond PATH_MAX (which counts the terminating NUL) or a component
// beyond NAME_MAX.
bool NameFits(const std::string& name) {
  if (name.empty() || name.size() >= PATH_MAX) return false;
  if (name.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

int OpenRetrying(const std::string& name, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A write lock on the whole file: other programs may read it but, if they
// honour the lock, not write it. False when somebody else holds a lock.
bool LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far it grows
  if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
  // A file system without locks leaves the file usable; the lock is a
  // courtesy to other programs, not a need of ours.
  return errno != EACCES && errno != EAGAIN;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

[[noreturn]] void Fail(const std::string& name, const char* action, int error) {
  throw ReportWriteError(std::string("Error ") + action + " the report file \"" + name + "\": " + std::strerror(error) +
                         ".");
}

// Whole lines, CR LF ended, in large writes.
void WriteLines(int fd, const std::string& name, const std::vector<std::string>& lines) {
  std::string buffer;
  for (const std::string& line : lines) {
    buffer += line;
    buffer += kReportLineEnd;
  }
  std::size_t written = 0;
  while (written < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + written, buffer.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(name, "writing", errno);
    }
    written += static_cast<std::size_t>(n);
  }
}

// The hidden companions of a report name in its folder: the lock that one
// calculation holds on the name, and the temporary files it writes.
std::string Companion(const std::string& name, std::string_view suffix) {
  const std::filesystem::path path(name);
  return (path.parent_path() / ("." + path.filename().string() + std::string(suffix))).string();
}

constexpr std::string_view kLockSuffix = ".veltrano-lock";
constexpr std::string_view kTemporarySuffix = ".veltrano-tmp";

}  // namespace

struct ReportFile::Claimed {
  std::string name;
  std::string lockName;
  int lockFd = -1;
  // The report as it stood, locked against other writers; or the device or
  // pipe that is written directly.
  int targetFd = -1;
  bool direct = false;  // not a regular file: written in place
  mode_t mode = 0;      // the present report's permissions, kept by its successor
  std::vector<std::string> inputLines;

  ~Claimed() {
    CloseQuietly(targetFd);
    if (lockFd >= 0) {
      // Removed while still locked, so no other calculation can hold a lock
      // on the removed file while a third creates a new one.
      ::unlink(lockName.c_str());
      CloseQuietly(lockFd);
    }
  }

  // Writes the lines to a fresh temporary file and renames it over the
  // name. False when the temporary file cannot be created.
  bool Replace(const std::vector<std::string>& lines) {
    const std::string temporary = Companion(name, kTemporarySuffix);
    int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    if (mode != 0) ::fchmod(fd, mode);
    try {
      WriteLines(fd, name, lines);
    } catch (...) {
      CloseQuietly(fd);
      ::unlink(temporary.c_str());
      throw;
    }
    // A failed close may be the first news of a failed write (network file
    // systems report delayed errors here).
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(name, "closing", error);
    }
    if (::rename(temporary.c_str(), name.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(name, "writing", error);
    }
    return true;
  }
};

std::unique_ptr<ReportFile> ReportFile::Claim(const std::string& name) {
  if (!NameFits(name)) return nullptr;
  auto claimed = std::make_unique<Claimed>();
  claimed->name = name;
  // A link is followed: the report replaces the file it points to.
  std::error_code linkError;
  if (std::filesystem::is_symlink(name, linkError)) {
    const std::filesystem::path target = std::filesystem::canonical(name, linkError);
    if (linkError) return nullptr;
    claimed->name = target.string();
  }

  struct stat info {};
  const bool exists = ::stat(claimed->name.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return nullptr;
  if (exists && S_ISDIR(info.st_mode)) return nullptr;
  claimed->direct = exists && !S_ISREG(info.st_mode);
  if (exists) claimed->mode = info.st_mode & 07777;

  if (!claimed->direct) {
    // One calculation at a time on a name. A lock file removed by its
    // holder between our open and our lock is retried.
    claimed->lockName = Companion(claimed->name, kLockSuffix);
    if (!NameFits(claimed->lockName)) return nullptr;
    for (int attempt = 0; attempt < 100 && claimed->lockFd < 0; ++attempt) {
      int fd = OpenRetrying(claimed->lockName, O_RDWR | O_CREAT, 0600);
      if (fd < 0) return nullptr;
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // An open-file-description lock, so that two calculations of one
      // process (the window and a sweep, two threads) exclude each other too.
      if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        CloseQuietly(fd);
        return nullptr;  // another calculation holds the name
      }
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::stat(claimed->lockName.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        claimed->lockFd = fd;
      } else {
        CloseQuietly(fd);
      }
    }
    if (claimed->lockFd < 0) return nullptr;
    // A temporary file left by a calculation that was killed.
    ::unlink(Companion(claimed->name, kTemporarySuffix).c_str());
  }

  if (exists) {
    // The present report must be writable and not locked by another program.
    claimed->targetFd = OpenRetrying(claimed->name, O_WRONLY);
    if (claimed->targetFd < 0 || !LockWhole(claimed->targetFd)) return nullptr;
  } else {
    // The folder must take a new file.
    const std::filesystem::path parent = std::filesystem::path(claimed->name).parent_path();
    if (::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) != 0) return nullptr;
  }
  return std::unique_ptr<ReportFile>(new ReportFile(std::move(claimed)));
}

ReportFile::ReportFile(std::unique_ptr<Claimed> claimed) : claimed_(std::move(claimed)) {}

ReportFile::~ReportFile() = default;

void ReportFile::WriteInputEcho(const ParameterSet& params, char decimalSeparator) {
  Claimed& c = *claimed_;
  c.inputLines = InputSectionLines(params, decimalSeparator);
  if (c.direct) {
    WriteLines(c.targetFd, c.name, c.inputLines);
    return;
  }
  if (!c.Replace(c.inputLines)) Fail(c.name, "creating", errno);
}

bool ReportFile::WriteResults(const CalculationResult& result, char decimalSeparator) {
  Claimed& c = *claimed_;
  const std::vector<std::string> results = ResultSectionLines(result, decimalSeparator);
  if (c.direct) {
    WriteLines(c.targetFd, c.name, results);
    return true;
  }
  std::vector<std::string> whole = c.inputLines;
  whole.insert(whole.end(), results.begin(), results.end());
  return c.Replace(whole);
}

}  // namespace veltrano
