#pragma once
// A session as one JSON file: what the window holds for a day's work (the
// inputs as typed, the method, the melt description, the sweep set-up and
// the runs with their results), so that it can be closed and opened again.
// Number texts are stored with "." as the decimal symbol, so that a session
// opens in any locale.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

// One varied input of a sweep as its window was set up: the input's name
// (a command-line NAME) and its range as texts.
struct SweepRangeSetup {
  std::string input;  // a study input's name (study/study_inputs.h)
  std::string from, to;
  int count = 5;
  bool logarithmic = false;
};

struct SweepSetup {
  std::vector<SweepRangeSetup> ranges;  // as many as the window shows, the second one used only when twoInputs
  bool twoInputs = false;
  Method method = Method::Classic;
  std::string target, tolerance;  // the processing window's thickness band, cm
  // The result a map of two inputs shows (a ResultQuantity's name, or a
  // thermal sweep's column such as "max_temperature"), or empty.
  std::string mapQuantity;
  bool showPoints = true;  // the map marks its sample points
};

// One run of the session: the inputs as they were typed, and its result.
struct SessionRun {
  ParameterTexts inputTexts;
  CalculationResult result;
  // The die wall and wire as they were set for the run (none: the melt
  // temperature; absent from files saved before the window had them).
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
};

struct Session {
  ParameterTexts inputTexts;  // as the boxes hold them
  Method method = Method::Classic;
  std::string reportName;
  // The melt description, a JSON object's text, kept as it was read; empty
  // when the session has none.
  std::string melt;
  // degC; none: the melt's reference temperature (and in files saved before
  // the window chose melts).
  std::optional<double> meltTemperature;
  // The thermal method's die wall and wire; none: the melt temperature (and
  // in files saved before the window had them).
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
  std::optional<SweepSetup> sweep;
  std::vector<SessionRun> runs;  // oldest first
};

// A file that is not a session, or a session this program cannot read.
class SessionFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The session as a JSON document. Input texts are written as they are:
// the caller gives them in "." form (PointForm).
std::string SessionJson(const Session& session);

// Reads a document that SessionJson wrote. Throws SessionFileError, saying
// what is wrong, for anything else.
Session SessionFromJson(std::string_view json);

// The file's size limit: far above any session of hand-made runs, and low
// enough that a wrong file chosen by mistake cannot exhaust memory.
inline constexpr std::size_t kMaxSessionFileBytes = 256u << 20;

// Writes the session so that the name holds the whole old or the whole new
// file; throws ReportWriteError when it cannot.
void WriteSessionFile(const std::string& path, const Session& session);

// Reads a session file; throws SessionFileError when it cannot be read or is
// not a session.
Session ReadSessionFile(const std::string& path);

}  // namespace veltrano
