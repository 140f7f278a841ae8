#include "fit/rheometer_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>

#include "model/melt.h"

namespace veltrano {

namespace {

enum Column { kTemperature, kShearRate, kViscosity, kWeight, kColumnCount };

struct ColumnInfo {
  std::string_view name;
  std::string_view description;
  std::string_view unit;
  bool required;
};

constexpr std::array<ColumnInfo, kColumnCount> kColumns = {{
    {"temperature", "temperature", "degC", true},
    {"shear_rate", "shear rate", "1/s", true},
    {"viscosity", "viscosity", "Pa.s", true},
    {"weight", "weight", "-", false},
}};

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // A spreadsheet may quote every field.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t comma = line.find(',');
    fields.push_back(Trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// "Shear rate (1/s)" -> "shear_rate".
std::string ColumnName(std::string_view field) {
  field = field.substr(0, field.find_first_of("(["));
  field = Trimmed(field);
  std::string name;
  for (char c : field) {
    if (c == ' ' || c == '-') c = '_';
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

// The length of the UTF-8 character at the start of `text`, 0 when its
// bytes are not one (a stray or missing continuation byte, an overlong
// form, a surrogate, beyond U+10FFFF).
std::size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A field as a message shows it: its first 40 characters, each byte that is
// not part of a UTF-8 character and each control character (C0, DEL, C1) as
// "?", so that
// the message is UTF-8 (as a terminal, a JSON document and Python's
// exceptions need) and cannot garble a terminal.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  std::size_t characters = 0;
  while (!text.empty() && characters < kShown) {
    const std::size_t length = Utf8Length(text);
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool control = lead < 0x20 || lead == 0x7f || (length == 2 && lead == 0xC2 && text[1] < '\xA0');
    if (length == 0 || control) {
      shown += '?';
    } else {
      shown += text.substr(0, length);
    }
    text.remove_prefix(std::max<std::size_t>(length, 1));
    ++characters;
  }
  if (!text.empty()) shown += "...";
  return "\"" + shown + "\"";
}

[[noreturn]] void Refuse(int line, const std::string& message) {
  throw RheometerDataError(line, "Line " + std::to_string(line) + ": " + message);
}

std::optional<double> Number(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The column of each header field, by name.
std::vector<Column> HeaderColumns(std::string_view line, int lineNumber) {
  std::vector<Column> columns;
  std::array<bool, kColumnCount> seen{};
  for (std::string_view field : Fields(line)) {
    const std::string name = ColumnName(field);
    const auto found =
        std::find_if(kColumns.begin(), kColumns.end(), [&name](const ColumnInfo& info) { return info.name == name; });
    if (found == kColumns.end()) {
      Refuse(lineNumber, "the header's column " + Quoted(field) +
                             " is none of temperature, shear_rate, viscosity and weight (the first line that is "
                             "not blank or a comment names the columns).");
    }
    const Column column = static_cast<Column>(found - kColumns.begin());
    if (seen[column]) Refuse(lineNumber, "the header names the column " + std::string(found->name) + " twice.");
    seen[column] = true;
    columns.push_back(column);
  }
  for (int column = 0; column < kColumnCount; ++column) {
    if (kColumns[column].required && !seen[column]) {
      Refuse(lineNumber, "the header has no column " + std::string(kColumns[column].name) +
                             " (the columns are temperature in degC, shear_rate in 1/s, viscosity in Pa.s and, "
                             "optionally, weight).");
    }
  }
  return columns;
}

// The rule of a column's values.
QuantityRule RuleOf(Column column) {
  const ColumnInfo& info = kColumns[column];
  return {info.name, info.description, info.unit, column == kTemperature ? Bound::Temperature : Bound::Positive};
}

RheometerPoint PointOf(std::string_view line, int lineNumber, const std::vector<Column>& columns) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != columns.size()) {
    Refuse(lineNumber, "the line has " + std::to_string(fields.size()) + " fields where the header names " +
                           std::to_string(columns.size()) + ".");
  }
  RheometerPoint point;
  point.line = lineNumber;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const ColumnInfo& info = kColumns[columns[k]];
    const std::optional<double> value = Number(fields[k]);
    if (!value) Refuse(lineNumber, "the " + std::string(info.name) + " " + Quoted(fields[k]) + " is not a number.");
    if (std::optional<std::string> problem = QuantityProblem(RuleOf(columns[k]), info.name, *value)) {
      Refuse(lineNumber, *problem);
    }
    switch (columns[k]) {
      case kTemperature:
        point.temperature = *value;
        break;
      case kShearRate:
        point.shearRate = *value;
        break;
      case kViscosity:
        point.viscosity = *value;
        break;
      case kWeight:
      case kColumnCount:
        point.weight = *value;
        break;
    }
  }
  return point;
}

}  // namespace

RheometerData ParseRheometerCsv(std::string_view text, const FitWatch& watch) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  RheometerData data;
  std::optional<std::vector<Column>> columns;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    if (lineNumber % kReportedLines == 0) watch.Report({FitProgress::Stage::Reading, lineNumber});
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    if (!columns) {
      columns = HeaderColumns(line, lineNumber);
      continue;
    }
    if (data.points.size() == kMaxRheometerPoints) {
      Refuse(lineNumber, "the data hold more than " + std::to_string(kMaxRheometerPoints) + " points.");
    }
    data.points.push_back(PointOf(line, lineNumber, *columns));
  }
  if (!columns) {
    throw RheometerDataError(0,
                             "The data have no header line: the first line that is not blank or a comment names the "
                             "columns temperature, shear_rate and viscosity.");
  }
  if (data.points.empty()) throw RheometerDataError(0, "The data have a header line but no points.");
  return data;
}

RheometerData ReadRheometerFile(const std::filesystem::path& file, const FitWatch& watch) {
  const std::string name = file.string();
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  if (!in || std::filesystem::is_directory(file, error)) {
    throw RheometerDataError(0, "The data file " + name + " cannot be read.");
  }
  std::string text(kMaxRheometerFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw RheometerDataError(0, "The data file " + name + " cannot be read.");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxRheometerFileBytes) {
    throw RheometerDataError(
        0, "The data file " + name + " is larger than " + std::to_string(kMaxRheometerFileBytes >> 20) + " MiB.");
  }
  try {
    return ParseRheometerCsv(text, watch);
  } catch (const RheometerDataError& problem) {
    throw RheometerDataError(problem.Line(), name + ": " + problem.what());
  }
}

RheometerData RheometerDataOf(std::span<const double> temperature, std::span<const double> shearRate,
                              std::span<const double> viscosity, std::span<const double> weight) {
  const std::size_t count = temperature.size();
  if (shearRate.size() != count || viscosity.size() != count || (!weight.empty() && weight.size() != count)) {
    throw RheometerDataError(0, "The columns temperature (" + std::to_string(count) + "), shear_rate (" +
                                    std::to_string(shearRate.size()) + "), viscosity (" +
                                    std::to_string(viscosity.size()) +
                                    (weight.empty() ? "" : "), weight (" + std::to_string(weight.size())) +
                                    ") do not have the same length.");
  }
  if (count == 0) throw RheometerDataError(0, "The data have no points.");
  if (count > kMaxRheometerPoints) {
    throw RheometerDataError(0, "The data hold more than " + std::to_string(kMaxRheometerPoints) + " points.");
  }
  RheometerData data;
  data.points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    RheometerPoint point{temperature[i], shearRate[i], viscosity[i], weight.empty() ? 1.0 : weight[i],
                         static_cast<int>(i) + 1};
    const std::pair<Column, double> values[] = {{kTemperature, point.temperature},
                                                {kShearRate, point.shearRate},
                                                {kViscosity, point.viscosity},
                                                {kWeight, point.weight}};
    for (const auto& [column, value] : values) {
      if (std::optional<std::string> problem = QuantityProblem(RuleOf(column), kColumns[column].name, value)) {
        throw RheometerDataError(0, "Point " + std::to_string(i) + ": " + *problem);
      }
    }
    data.points.push_back(point);
  }
  return data;
}

std::vector<double> DistinctTemperatures(const RheometerData& data) {
  std::vector<double> temperatures;
  for (const RheometerPoint& point : data.points) temperatures.push_back(point.temperature);
  std::sort(temperatures.begin(), temperatures.end());
  temperatures.erase(std::unique(temperatures.begin(), temperatures.end()), temperatures.end());
  return temperatures;
}

}  // namespace veltrano
