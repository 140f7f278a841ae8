// The data file reader on any file content. Checks: twelve lines, none longer
// than the reader's cap and none holding a line end or Ctrl-Z; the lines are
// those of a plain split of the bytes; DataFileValues accepts exactly the
// files whose twelve lines all hold "=", and each value is what follows the
// first "=" with its leading blanks removed, up to the next blank.
//
// Input: the first byte is a mode. Normally the rest is the file. When it is
// FF hex, the next two bytes are a repeat count N and the next one a length
// L: the file is the L bytes after them repeated N times (no further than just
// past the line length cap), then whatever follows. Small inputs thus reach
// the cap and files of many lines; the length limit keeps them fast.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/data_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using veltrano::DataLines;
using veltrano::kMaxDataLineLength;

constexpr std::size_t kMaxRepeatedSize = kMaxDataLineLength + 1024;

std::string FileBytes(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] != 0xFF || rest.size() < 3) return std::string(rest);
  const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(rest[i])); };
  const std::size_t count = (byte(0) << 8) | byte(1);
  const std::string_view unit = rest.substr(3, byte(2));
  const std::string_view tail = rest.substr(3 + unit.size());
  std::string bytes;
  if (!unit.empty()) {
    for (std::size_t k = 0; k < count && bytes.size() + unit.size() <= kMaxRepeatedSize; ++k) bytes += unit;
  }
  bytes += tail;
  return bytes;
}

// Line k: the bytes up to the k-th LF, cut at the first Ctrl-Z, every CR
// removed, at most one byte beyond the cap long.
DataLines ReferenceLines(std::string_view bytes) {
  DataLines lines;
  std::size_t pos = 0;
  for (std::string& line : lines) {
    const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
    std::string_view raw = bytes.substr(pos, end - pos);
    raw = raw.substr(0, raw.find('\x1A'));
    for (char c : raw) {
      if (c != '\r') line += c;
    }
    line.resize(std::min(line.size(), kMaxDataLineLength + 1));
    pos = std::min(end + 1, bytes.size());
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes = FileBytes(data, size);
  const DataLines lines = veltrano::DataLinesFromBytes(bytes);

  bool allHaveEquals = true;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.size() <= kMaxDataLineLength + 1);
    FUZZ_CHECK(line.find_first_of("\r\n\x1A") == std::string::npos);
    allHaveEquals = allHaveEquals && line.find('=') != std::string::npos && line.size() <= kMaxDataLineLength;
  }
  FUZZ_CHECK(lines == ReferenceLines(bytes));

  const auto values = veltrano::DataFileValues(lines);
  FUZZ_CHECK(values.has_value() == allHaveEquals);
  if (!values) return 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const std::string& value = (*values)[k];
    FUZZ_CHECK(value.find(' ') == std::string::npos);
    std::size_t start = line.find('=') + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    FUZZ_CHECK(line.compare(start, value.size(), value) == 0);
    // The value ends at a blank or at the end of the line.
    const std::size_t end = start + value.size();
    FUZZ_CHECK(end == line.size() || line[end] == ' ');
  }
  return 0;
}
