// The fit's rheometer CSV reader on any text. Checks: it returns points or
// throws RheometerDataError, nothing else; the points are within their
// rules, at most kMaxRheometerPoints, on increasing lines of the text, and
// written back as CSV they read back to the same numbers; a refusal names a
// line of the text (0 for the data as a whole) and says so first, in valid
// UTF-8 without control characters, so that a terminal, a JSON document and
// Python's exceptions show it as it is; the text with CR LF line ends, or
// behind a byte-order mark, reads the same.
//
// Input: the first byte is a mode. Normally the rest is the text. When it is
// FF hex, the next two bytes are a repeat count N and the next one a length
// L: the text is whatever follows the L bytes after them (a header, say),
// then those L bytes repeated N times (up to 1 MiB, room for more than the
// most points of short lines), so that small inputs reach the cap on points.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "fit/rheometer_data.h"
#include "fuzz/fuzz_check.h"
#include "model/melt.h"

namespace {

using veltrano::RheometerData;
using veltrano::RheometerDataError;
using veltrano::RheometerPoint;

constexpr std::size_t kMaxRepeatedSize = 1u << 20;

std::string TextOf(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] != 0xFF || rest.size() < 3) return std::string(rest);
  const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(rest[i])); };
  const std::size_t count = (byte(0) << 8) | byte(1);
  const std::string_view unit = rest.substr(3, byte(2));
  std::string text(rest.substr(3 + unit.size()));
  if (!unit.empty()) {
    for (std::size_t k = 0; k < count && text.size() + unit.size() <= kMaxRepeatedSize; ++k) text += unit;
  }
  return text;
}

// The outcome of one reading: the points, or the refusal's line and message.
struct Outcome {
  std::optional<RheometerData> data;
  int line = 0;
  std::string message;
};

Outcome Read(std::string_view text) {
  Outcome outcome;
  try {
    outcome.data = veltrano::ParseRheometerCsv(text);
  } catch (const RheometerDataError& error) {
    outcome.line = error.Line();
    outcome.message = error.what();
  } catch (const std::exception& error) {
    fuzz::Context() = std::string("unexpected exception: ") + error.what();
    FUZZ_CHECK(!"only RheometerDataError leaves the reader");
  }
  return outcome;
}

bool ValidUtf8(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size()) {
    const auto lead = static_cast<unsigned char>(text[k]);
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (text.size() - k < length) return false;
    for (std::size_t j = 1; j < length; ++j) {
      const auto next = static_cast<unsigned char>(text[k + j]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    k += length;
  }
  return true;
}

bool SameOutcome(const Outcome& a, const Outcome& b) {
  if (a.data.has_value() != b.data.has_value()) return false;
  if (!a.data) return a.line == b.line && a.message == b.message;
  if (a.data->points.size() != b.data->points.size()) return false;
  for (std::size_t k = 0; k < a.data->points.size(); ++k) {
    const RheometerPoint &p = a.data->points[k], &q = b.data->points[k];
    if (p.temperature != q.temperature || p.shearRate != q.shearRate || p.viscosity != q.viscosity ||
        p.weight != q.weight || p.line != q.line) {
      return false;
    }
  }
  return true;
}

std::string Replaced(std::string_view text, char from, std::string_view to) {
  std::string result;
  for (char c : text) {
    if (c == from) {
      result += to;
    } else {
      result += c;
    }
  }
  return result;
}

std::string Written(const RheometerData& data) {
  std::string text = "temperature,shear_rate,viscosity,weight\n";
  char row[128];
  for (const RheometerPoint& p : data.points) {
    std::snprintf(row, sizeof row, "%.17g,%.17g,%.17g,%.17g\n", p.temperature, p.shearRate, p.viscosity, p.weight);
    text += row;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text = TextOf(data, size);
  fuzz::Context() = "a text of " + std::to_string(text.size()) + " bytes";
  const Outcome outcome = Read(text);
  // Lines as the reader counts them: up to each LF, and a last one without.
  const std::size_t lines = std::count(text.begin(), text.end(), '\n') + (!text.empty() && text.back() != '\n' ? 1 : 0);

  if (outcome.data) {
    const auto& points = outcome.data->points;
    FUZZ_CHECK(!points.empty() && points.size() <= veltrano::kMaxRheometerPoints);
    int previous = 1;  // the header's line at least
    for (const RheometerPoint& p : points) {
      FUZZ_CHECK(std::isfinite(p.temperature) && p.temperature > veltrano::kAbsoluteZero);
      FUZZ_CHECK(std::isfinite(p.shearRate) && p.shearRate > 0);
      FUZZ_CHECK(std::isfinite(p.viscosity) && p.viscosity > 0);
      FUZZ_CHECK(std::isfinite(p.weight) && p.weight > 0);
      FUZZ_CHECK(p.line > previous && static_cast<std::size_t>(p.line) <= lines);
      previous = p.line;
    }
    const Outcome again = Read(Written(*outcome.data));
    FUZZ_CHECK(again.data && again.data->points.size() == points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      const RheometerPoint &p = points[k], &q = again.data->points[k];
      FUZZ_CHECK(p.temperature == q.temperature && p.shearRate == q.shearRate && p.viscosity == q.viscosity &&
                 p.weight == q.weight);
    }
  } else {
    FUZZ_CHECK(outcome.line >= 0 && static_cast<std::size_t>(outcome.line) <= lines);
    if (outcome.line > 0) FUZZ_CHECK(outcome.message.starts_with("Line " + std::to_string(outcome.line) + ": "));
    FUZZ_CHECK(!outcome.message.empty() && ValidUtf8(outcome.message));
    for (char c : outcome.message) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  }

  // Line ends and a byte-order mark change nothing.
  if (text.size() <= (1u << 16)) {
    FUZZ_CHECK(SameOutcome(outcome, Read(Replaced(text, '\n', "\r\n"))));
    if (!text.starts_with("\xEF\xBB\xBF")) FUZZ_CHECK(SameOutcome(outcome, Read("\xEF\xBB\xBF" + text)));
  }
  return 0;
}
