#include "report/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "model/errors.h"

namespace veltrano {

namespace {

namespace fs = std::filesystem;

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

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Where a name leads: links followed to the file they name, or to a link
// that the system resolves itself (standard output by name: /proc's links
// name open files, not paths).
struct Resolved {
  std::string path;       // the file to write, or the name itself when written through a /proc link
  bool exists = false;    // `path` names a file
  bool procLink = false;  // reached through a /proc link: written through, by the name given
  int ownFd = -1;         // the descriptor of this process that the /proc link names
  struct stat info {};    // of `path`, when it exists
  int error = 0;          // why the name leads nowhere
};

// The descriptor of this process that a /proc link names (/proc/self/fd/1,
// /dev/fd/1, /dev/stdout's target), or -1. Written through that descriptor,
// standard output needs no right to be opened anew and goes on where it
// stands.
int OwnDescriptor(const std::string& link) {
  char folder[PATH_MAX];
  if (::realpath(FolderOf(link).c_str(), folder) == nullptr) return -1;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  const std::string where = folder;
  const bool ownFolder = where == own + "fd" || (where.starts_with(own + "task/") && where.ends_with("/fd"));
  const std::string number = fs::path(link).filename().string();
  if (!ownFolder || number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 9) {
    return -1;
  }
  return std::stoi(number);
}

Resolved Resolve(const std::string& name) {
  Resolved resolved;
  std::string path = name;
  // As many links as the system itself follows.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) resolved.error = errno;
      resolved.path = path;
      return resolved;
    }
    if (!S_ISLNK(info.st_mode)) {
      resolved.path = path;
      resolved.exists = true;
      resolved.info = info;
      return resolved;
    }
    struct statfs folder {};
    if (::statfs(FolderOf(path).c_str(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC) {
      resolved.path = name;
      resolved.procLink = true;
      resolved.ownFd = OwnDescriptor(path);
      resolved.exists = ::stat(name.c_str(), &resolved.info) == 0;
      return resolved;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      resolved.error = length < 0 ? errno : ENAMETOOLONG;
      return resolved;
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative target is relative to the link's folder.
    if (!target.starts_with('/')) target.insert(0, FolderOf(path) + "/");
    path = std::move(target);
  }
  resolved.error = ELOOP;
  return resolved;
}

// The hidden companions of a name in its folder: ".NAME.veltrano-lock" and
// ".NAME.veltrano-tmp", or, when that would be too long a name, the same
// with a hash of the name, so that they fit wherever the name fits.
std::string Companion(const std::string& base, std::string_view suffix) {
  std::string name = "." + base + "." + std::string(suffix);
  if (name.size() <= NAME_MAX) return name;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char c : base) hash = (hash ^ c) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return "." + std::string(suffix) + "-" + digits;
}

constexpr std::string_view kLockSuffix = "veltrano-lock";
constexpr std::string_view kTemporarySuffix = "veltrano-tmp";

bool LockOpenFileDescription(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A write lock on the whole file: other programs may read it but, if they
// honour the lock, not write it. False when somebody else holds a lock.
bool LockAgainstOtherPrograms(int fd) {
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

constexpr const char* kHeldByAnother = "another calculation is writing it";

}  // namespace

struct OutputFile::State {
  enum class Mode { Replace, InPlace, Through };

  std::string name;  // as given, for messages
  std::string what;  // "report file", "file"
  Mode mode = Mode::Replace;
  int folderFd = -1;
  std::string base, lockName, temporaryName;
  int lockFd = -1;
  int targetFd = -1;     // the file as it stood (locked against other programs), or the one written through
  int temporaryFd = -1;  // the content being written, while replacing
  bool existed = false;
  struct stat info {};

  ~State() {
    if (temporaryFd >= 0) {
      CloseQuietly(temporaryFd);
      ::unlinkat(folderFd, temporaryName.c_str(), 0);
    }
    CloseQuietly(targetFd);
    if (lockFd >= 0) {
      // Removed while still locked, so that no other output can hold a lock
      // on the removed file while a third creates a new one.
      ::unlinkat(folderFd, lockName.c_str(), 0);
      CloseQuietly(lockFd);
    }
    CloseQuietly(folderFd);
  }

  [[noreturn]] void Fail(const char* action, int error) const {
    throw ReportWriteError(std::string("Error ") + action + " the " + what + " \"" + name +
                           "\": " + std::strerror(error) + ".");
  }

  // One calculation at a time on a name: an open-file-description lock on
  // the lock file, so that two outputs of one process (the window and a
  // sweep, two threads) exclude each other too. A lock file removed by its
  // holder between our open and our lock is retried. Nothing when the
  // folder takes no lock file; else whether the lock was taken.
  std::optional<bool> TakeLock() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd;
      do {
        fd = ::openat(folderFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return std::nullopt;
      if (!LockOpenFileDescription(fd)) {
        CloseQuietly(fd);
        return false;
      }
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::fstatat(folderFd, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        lockFd = fd;
        return true;
      }
      CloseQuietly(fd);
    }
    return false;
  }

  // Claims a regular file, or a name that does not exist yet. Empty when
  // claimed, else why not.
  std::string ClaimRegular(const Resolved& resolved) {
    const std::string folder = FolderOf(resolved.path);
    base = fs::path(resolved.path).filename().string();
    if (base.empty() || base == "." || base == ".." || base.size() > NAME_MAX) return std::strerror(EISDIR);
    do {
      folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folderFd < 0 && errno == EINTR);
    if (folderFd < 0) return std::strerror(errno);
    lockName = Companion(base, kLockSuffix);
    temporaryName = Companion(base, kTemporarySuffix);
    existed = resolved.exists;
    info = resolved.info;

    const bool folderTakesFiles = ::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    const std::optional<bool> locked = TakeLock();
    if (locked && !*locked) return kHeldByAnother;
    if (!locked && !existed) return std::strerror(folderTakesFiles ? errno : EACCES);
    // A temporary file left by an output that was killed.
    if (locked) ::unlinkat(folderFd, temporaryName.c_str(), 0);

    if (!existed) {
      if (!folderTakesFiles) return std::strerror(EACCES);
      mode = Mode::Replace;
      return {};
    }
    // The present file must be writable and not locked by another program.
    do {
      targetFd = ::openat(folderFd, base.c_str(), O_WRONLY | O_CLOEXEC);
    } while (targetFd < 0 && errno == EINTR);
    if (targetFd < 0) return std::strerror(errno);
    if (locked) {
      if (!LockAgainstOtherPrograms(targetFd)) return "another program holds it locked";
    } else if (!LockOpenFileDescription(targetFd)) {
      // No lock file in a folder that takes none: the file itself, which
      // nobody can replace there, carries the lock.
      return errno == EAGAIN || errno == EACCES ? kHeldByAnother : std::strerror(errno);
    }
    const uid_t user = ::geteuid();
    const bool replaceable = locked && folderTakesFiles && info.st_nlink == 1 && (user == 0 || info.st_uid == user);
    mode = replaceable ? Mode::Replace : Mode::InPlace;
    return {};
  }

  int CurrentFd() const { return mode == Mode::Replace ? temporaryFd : targetFd; }
};

std::unique_ptr<OutputFile> OutputFile::Claim(const std::string& name, std::string_view what, std::string* problem) {
  const auto refuse = [&](const std::string& why) -> std::unique_ptr<OutputFile> {
    if (problem != nullptr) *problem = why;
    return nullptr;
  };
  if (!NameFits(name))
    return refuse(std::strerror(name.empty() || name.find('\0') != std::string::npos ? ENOENT : ENAMETOOLONG));
  auto state = std::make_unique<State>();
  state->name = name;
  state->what = what;
  const Resolved resolved = Resolve(name);
  if (resolved.error != 0) return refuse(std::strerror(resolved.error));
  if (resolved.exists && S_ISDIR(resolved.info.st_mode)) return refuse(std::strerror(EISDIR));

  if (resolved.procLink || (resolved.exists && !S_ISREG(resolved.info.st_mode))) {
    // Written through, never truncated: standard output by name goes on
    // where it stands; a FIFO waits for its reader, as the shell's would.
    state->mode = State::Mode::Through;
    state->targetFd = resolved.ownFd >= 0
                          ? ::fcntl(resolved.ownFd, F_DUPFD_CLOEXEC, 0)
                          : OpenRetrying(resolved.path.c_str(), O_WRONLY | (resolved.procLink ? O_APPEND : 0));
    if (state->targetFd < 0) return refuse(std::strerror(errno));
  } else if (const std::string why = state->ClaimRegular(resolved); !why.empty()) {
    return refuse(why);
  }
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(state)));
}

OutputFile::OutputFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Begin() {
  State& s = *state_;
  switch (s.mode) {
    case State::Mode::Through:
      return true;
    case State::Mode::InPlace:
      if (::ftruncate(s.targetFd, 0) != 0 || ::lseek(s.targetFd, 0, SEEK_SET) != 0) return false;
      return true;
    case State::Mode::Replace:
      break;
  }
  if (s.temporaryFd >= 0) {
    CloseQuietly(s.temporaryFd);
    ::unlinkat(s.folderFd, s.temporaryName.c_str(), 0);
  }
  do {
    s.temporaryFd =
        ::openat(s.folderFd, s.temporaryName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (s.temporaryFd < 0 && errno == EINTR);
  if (s.temporaryFd < 0) return false;
  if (s.existed) {
    // The successor keeps the present file's mode, and for root its owner.
    if (::geteuid() == 0 && ::fchown(s.temporaryFd, s.info.st_uid, s.info.st_gid) != 0) {
      // Root's own file then, with the mode kept all the same.
    }
    ::fchmod(s.temporaryFd, s.info.st_mode & 07777);
  }
  return true;
}

void OutputFile::Write(std::string_view text) {
  State& s = *state_;
  const int fd = s.CurrentFd();
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      s.Fail("writing", errno);
    }
    written += static_cast<std::size_t>(n);
  }
}

void OutputFile::Commit() {
  State& s = *state_;
  if (s.mode != State::Mode::Replace || s.temporaryFd < 0) return;
  // A failed close may be the first news of a failed write (network file
  // systems report delayed errors here).
  const int fd = s.temporaryFd;
  s.temporaryFd = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlinkat(s.folderFd, s.temporaryName.c_str(), 0);
    s.Fail("closing", error);
  }
  if (::renameat(s.folderFd, s.temporaryName.c_str(), s.folderFd, s.base.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(s.folderFd, s.temporaryName.c_str(), 0);
    s.Fail("writing", error);
  }
}

bool OutputFile::WrittenThrough() const { return state_->mode == State::Mode::Through; }

const std::string& OutputFile::Name() const { return state_->name; }

void WriteOutputFile(const std::string& name, std::string_view text) {
  std::string problem;
  const std::unique_ptr<OutputFile> file = OutputFile::Claim(name, "file", &problem);
  if (!file) throw ReportWriteError("The file \"" + name + "\" can not be written: " + problem + ".");
  if (!file->Begin()) throw ReportWriteError("Error creating the file \"" + name + "\": " + std::strerror(errno) + ".");
  file->Write(text);
  file->Commit();
}

bool SameOutputFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  const bool firstExists = ::stat(a.c_str(), &first) == 0;
  const bool secondExists = ::stat(b.c_str(), &second) == 0;
  if (firstExists || secondExists) {
    return firstExists && secondExists && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  // Neither exists yet: the same path once links are followed.
  std::error_code ignored;
  const auto where = [&](const std::string& name) {
    return fs::weakly_canonical(fs::absolute(Resolve(name).path, ignored), ignored);
  };
  return where(a) == where(b);
}

}  // namespace veltrano
