#include "report/report_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "model/errors.h"
#include "report/number_format.h"

namespace veltrano {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The report's own texts. The Greek letters are the Shift-JIS byte pairs
// that the report has always carried (eta 83 C5, gamma 83 C1).
#define VELTRANO_ETA "\x83\xC5"
#define VELTRANO_GAMMA "\x83\xC1"

// "=" stands in byte 40 of an input label and byte 38 of a result label.
constexpr std::size_t kInputLabelLength = 41;
constexpr std::size_t kResultLabelLength = 39;

std::string Label(std::string_view caption, std::size_t length) {
  std::string label = "    ";
  label += caption;
  label.resize(length - 2, ' ');
  label += "= ";
  return label;
}

struct InputLine {
  std::string_view caption;
  double ParameterSet::*field;
  NumberFormat kind;
  int precision;
  int digits;
};

constexpr InputLine kInputLines[] = {
    {"Wire Radius R (cm)", &ParameterSet::WireRadius, NumberFormat::Fixed, 7, 5},
    {"Die Radius R1 (cm)", &ParameterSet::DieRadius1, NumberFormat::Fixed, 7, 5},
    {"Die Radius R2 (cm)", &ParameterSet::DieRadius2, NumberFormat::Fixed, 7, 5},
    {"Die Radius R3 (cm)", &ParameterSet::DieRadius3, NumberFormat::Fixed, 7, 5},
    {"Die Length L1 (cm)", &ParameterSet::DieLength1, NumberFormat::Fixed, 7, 4},
    {"Die Length L2 (cm)", &ParameterSet::DieLength2, NumberFormat::Fixed, 7, 4},
    {"Wire Speed U (cm/s)", &ParameterSet::WireSpeed, NumberFormat::Fixed, 7, 2},
    {"Inlet Pressure Pin (Pa)", &ParameterSet::InletPressure, NumberFormat::General, 11, 3},
    {"Standard Viscosity " VELTRANO_ETA "0 (Pa.s)", &ParameterSet::Eta0, NumberFormat::General, 11, 3},
    {"Standard Shear Rate " VELTRANO_GAMMA "0 (1/s)", &ParameterSet::Gamma0, NumberFormat::Fixed, 9, 4},
    {"Critical Shear Rate " VELTRANO_GAMMA "cr (1/s)", &ParameterSet::GammaCr, NumberFormat::Fixed, 9, 4},
    {"Power Law Index n (-)", &ParameterSet::PowerIndex, NumberFormat::Fixed, 5, 3},
};

#undef VELTRANO_ETA
#undef VELTRANO_GAMMA

constexpr std::string_view kInputTitle = "       [ Input Data ]";
constexpr std::string_view kResultsTitle = "       [ Results ]";
constexpr std::string_view kColumnHeader =
    "   Z       Rd         P        dP/dz       Uz0     Uz1     Uz2     Uz3     Uz4     Uz5     Uz6     Uz7     Uz8"
    "     Uz9     Uz10";
constexpr std::string_view kUnitHeader =
    "  (cm)    (cm)       (Pa)     (Ps/cm)     <----------------------------------------(cm/s)-------------------"
    "------------------>";
static_assert(kColumnHeader.size() == 127 && kUnitHeader.size() == 127);

// The table shows every other node of a station's profile: 0, 2, ... 20.
constexpr int kVelocityColumns = 11;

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
    buffer_ += kLineEnd;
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

void AppendField(std::string& line, std::string_view separator, double value, NumberFormat kind, int precision,
                 int digits, int width, char decimalSeparator) {
  line += separator;
  line += PadLeft(FormatNumber(value, kind, precision, digits, decimalSeparator), width);
}

// Z, Rd and P: the three fields that the station-0 row shares with the others.
std::string StationStart(const SolverState& state, int station, char decimalSeparator) {
  std::string line;
  line.reserve(160);
  AppendField(line, "", state.AxialPosition[station], NumberFormat::Fixed, 6, 3, 7, decimalSeparator);
  AppendField(line, " ", state.DieRadius[station], NumberFormat::Fixed, 6, 4, 7, decimalSeparator);
  AppendField(line, "  ", state.Pressure[station], NumberFormat::General, 5, 2, 10, decimalSeparator);
  return line;
}

std::string StationRow(const SolverState& state, int station, char decimalSeparator) {
  std::string line = StationStart(state, station, decimalSeparator);
  AppendField(line, " ", state.PressureGradient[station], NumberFormat::General, 5, 2, 10, decimalSeparator);
  for (int column = 0; column < kVelocityColumns; ++column) {
    AppendField(line, column == 0 ? "   " : " ", state.VelocityField[station][2 * column], NumberFormat::Fixed, 7,
                2, 7, decimalSeparator);
  }
  return line;
}

}  // namespace

std::array<std::string, 3> ResultLines(const SolverState& state, char decimalSeparator) {
  return {
      Label("Flow Rate (cm3/s)", kResultLabelLength) +
          FormatNumber(state.FinalFlowRate, NumberFormat::General, 4, 3, decimalSeparator),
      Label("Coating Thickness (cm)", kResultLabelLength) +
          FormatNumber(state.CoatingThickness, NumberFormat::Fixed, 7, 5, decimalSeparator),
      // The tension is reported as a magnitude.
      Label("Wire Tension (N)", kResultLabelLength) +
          FormatNumber(std::fabs(state.WireTension), NumberFormat::General, 4, 3, decimalSeparator),
  };
}

bool WriteInputEcho(const std::string& fileName, const ParameterSet& params, char decimalSeparator,
                    CalculationView& view) {
  // Not opened with O_TRUNC: a file that another program holds locked must
  // keep its content, so it is emptied only once the lock is ours.
  int fd = OpenLocked(fileName, O_CREAT);
  // Devices and pipes have nothing to empty.
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    view.ShowMessage(kFileCannotOpenMessage);
    return false;
  }
  ReportFile file(fileName, fd);
  file.WriteLine("");
  file.WriteLine(kInputTitle);
  for (const InputLine& input : kInputLines) {
    file.WriteLine(Label(input.caption, kInputLabelLength) +
                   FormatNumber(params.*input.field, input.kind, input.precision, input.digits, decimalSeparator));
  }
  file.Close();
  return true;
}

bool WriteResults(const std::string& fileName, const SolverState& state, char decimalSeparator,
                  CalculationView& view) {
  // The input section must be there already: appending never creates.
  const int fd = OpenLocked(fileName, O_APPEND);
  if (fd < 0) {
    view.ShowMessage(kResultFileCannotOpenMessage);
    return false;
  }
  ReportFile file(fileName, fd);
  file.WriteLine("");
  file.WriteLine("");
  file.WriteLine(kResultsTitle);
  file.WriteLine(kColumnHeader);
  file.WriteLine(kUnitHeader);
  // The inlet has no gradient or velocities in the table, only its pressure.
  file.WriteLine(StationStart(state, 0, decimalSeparator) + " ");
  // The grid never has more steps than the arrays hold; the bound keeps a
  // corrupt count from reading past them.
  const int lastStation = std::min(state.StepCount, kLastStation);
  for (int station = 1; station <= lastStation; ++station) {
    file.WriteLine(StationRow(state, station, decimalSeparator));
  }
  file.WriteLine("");
  for (const std::string& line : ResultLines(state, decimalSeparator)) file.WriteLine(line);
  file.Close();
  return true;
}

}  // namespace veltrano
