#include "report/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/errors.h"

namespace veltrano {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* action, int error) {
  throw ReportWriteError(std::string("Error ") + action + " the file \"" + path + "\": " + std::strerror(error) + ".");
}

bool WriteAll(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteTextFileAtomically(const std::string& path, std::string_view text) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(path, "creating", ENOENT);
  // A fresh name beside the target; O_EXCL so that no other writer's
  // temporary file is ever reused, and mode 0666 so that the umask applies
  // as to any new file.
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) Fail(path, "creating", errno);
  }
  if (fd < 0) Fail(path, "creating", EEXIST);
  const bool written = WriteAll(fd, text);
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : writeError;
    ::unlink(temporary.c_str());
    Fail(path, "writing", error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "writing", error);
  }
}

}  // namespace veltrano
