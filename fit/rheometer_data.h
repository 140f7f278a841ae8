#pragma once
// Rheometer data: viscosities measured at shear rates and temperatures, read
// from CSV. The first line that is neither blank nor a comment names the
// columns (temperature, shear_rate, viscosity and, optionally, weight, in
// any order; a unit in brackets after a name is allowed, "temperature
// (degC)"); every later line is one point. Lines whose first non-blank
// character is "#" are comments. Fields are separated by commas and written
// with "." as the decimal point, whatever the locale, as the program's own
// CSV is.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_watch.h"
#include "model/errors.h"

namespace veltrano {

struct RheometerPoint {
  double temperature = 0;  // degC
  double shearRate = 0;    // 1/s
  double viscosity = 0;    // Pa.s
  double weight = 1;       // relative weight of the point in the fit
  int line = 0;            // where the point is in the file, from 1
};

struct RheometerData {
  std::vector<RheometerPoint> points;
};

// Data that break a rule: a malformed line, a value out of its range, too
// few points for a fit. Line() is the file's line, from 1; 0 when the data
// as a whole break the rule.
class RheometerDataError : public InvalidInputError {
 public:
  RheometerDataError(int line, const std::string& message) : InvalidInputError(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_ = 0;
};

// The most points a data file may hold, and the most bytes read from one:
// far beyond any rheometer's output, well within what a fit runs at once.
inline constexpr std::size_t kMaxRheometerPoints = 100000;
inline constexpr std::size_t kMaxRheometerFileBytes = 16u << 20;

// The points of a CSV text. Throws RheometerDataError naming the line: no
// header, a header without a required column or with an unknown or repeated
// one, a line with another number of fields, a field that is not a finite
// number, a temperature not above absolute zero, a shear rate, viscosity or
// weight that is not positive, no points at all. Reports to `watch` every
// kReportedLines lines (CalculationCancelled once it asks to stop).
inline constexpr int kReportedLines = 4096;
RheometerData ParseRheometerCsv(std::string_view text, const FitWatch& watch = {});

// The points of a CSV file. Throws RheometerDataError (line 0) when the file
// cannot be read or is larger than kMaxRheometerFileBytes, and as
// ParseRheometerCsv with the file's name before the message.
RheometerData ReadRheometerFile(const std::filesystem::path& file, const FitWatch& watch = {});

// The points of columns of numbers (from a program rather than a file), by
// the same rules as a file's; `weight` may be empty (every weight 1). Throws
// RheometerDataError (line 0) naming the point, counted from 0: columns of
// unequal lengths, a value out of its range, no points, more than
// kMaxRheometerPoints.
RheometerData RheometerDataOf(std::span<const double> temperature, std::span<const double> shearRate,
                              std::span<const double> viscosity, std::span<const double> weight);

// The data's distinct temperatures, from low to high.
std::vector<double> DistinctTemperatures(const RheometerData& data);

}  // namespace veltrano
