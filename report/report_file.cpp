#include "report/report_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "model/errors.h"
#include "report/report_text.h"

namespace veltrano {

namespace {

// Whole lines collect in memory and reach the file in large writes; the
// file is complete only once Close has succeeded.
class ReportFile {
 public:
  ReportFile(const std::string& name, int fd) : name_(name), fd_(fd) {}
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  // Still open here only when an error is on its way out.
  ~ReportFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  void WriteLine(std::string_view line) {
    buffer_ += line;
    buffer_ += kReportLineEnd;
    if (buffer_.size() >= kFlushSize) Flush();
  }

  void Close() {
    Flush();
    const int fd = fd_;
    fd_ = -1;
    // A failed close may be the first news of a failed write (network file
    // systems report delayed errors here); Linux releases the descriptor
    // either way, so it is not retried.
    if (::close(fd) != 0) Fail("closing");
  }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;

  void Flush() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("writing");
      }
      written += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  // The destructor closes the file as the error leaves.
  [[noreturn]] void Fail(const char* action) {
    const int error = errno;
    throw ReportWriteError(std::string("Error ") + action + " the report file \"" + name_ + "\": " +
                           std::strerror(error) + ".");
  }

  std::string name_;
  int fd_;
  std::string buffer_;
};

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

// Opens the report and takes a write lock on all of it, so that other
// programs may read it while it is written but, if they honour the lock,
// not write it. A file that another program has locked cannot be opened.
// Returns -1 when it cannot be opened.
int OpenLocked(const std::string& name, int flags) {
  if (!NameFits(name)) return -1;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far it grows
  if (::fcntl(fd, F_SETLK, &lock) != 0 && (errno == EACCES || errno == EAGAIN)) {
    ::close(fd);
    return -1;
  }
  // Any other lock failure (a file system without locks) leaves the file
  // usable; the lock is a courtesy to other programs, not a need of ours.
  return fd;
}

void WriteLines(ReportFile& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) file.WriteLine(line);
  file.Close();
}

}  // namespace

bool WriteInputEcho(const std::string& fileName, const ParameterSet& params, char decimalSeparator) {
  // Not opened with O_TRUNC: a file that another program holds locked must
  // keep its content, so it is emptied only once the lock is ours.
  int fd = OpenLocked(fileName, O_CREAT);
  // Devices and pipes have nothing to empty.
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return false;
  ReportFile file(fileName, fd);
  WriteLines(file, InputSectionLines(params, decimalSeparator));
  return true;
}

bool WriteResults(const std::string& fileName, const CalculationResult& result, char decimalSeparator) {
  // The input section must be there already: appending never creates.
  const int fd = OpenLocked(fileName, O_APPEND);
  if (fd < 0) return false;
  ReportFile file(fileName, fd);
  WriteLines(file, ResultSectionLines(result, decimalSeparator));
  return true;
}

}  // namespace veltrano
