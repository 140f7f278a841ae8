#include "command/data_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "report/output_file.h"

namespace veltrano {

namespace {

constexpr char kCtrlZ = '\x1A';

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Byte-wise reading through a block buffer; tells the end of the file from a
// read error.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}

  // The next byte, or -1 at the end of the file or on a read error.
  int Next() {
    if (pos_ == size_) {
      if (ended_) return -1;
      if (total_ >= kMaxDataFileBytes) {
        // An endless source (a device, a pipe that never ends a line) must
        // not keep the program reading.
        ended_ = failed_ = true;
        return -1;
      }
      size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
      total_ += size_;
      pos_ = 0;
      if (size_ == 0) {
        ended_ = true;
        failed_ = std::ferror(file_) != 0;
        return -1;
      }
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

  bool Failed() const { return failed_; }

 private:
  std::FILE* file_;
  char buffer_[8192];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  std::size_t total_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The same interface over bytes in memory.
class MemoryReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
  int Next() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Reads one line and moves past its end. Every CR is dropped: the one of a
// CR LF pair and a lone one alike.
template <typename Reader>
std::string ReadLine(Reader& reader) {
  std::string text;
  bool textEnded = false;  // after a Ctrl-Z the rest of the line is skipped
  for (int c = reader.Next(); c != -1 && c != '\n'; c = reader.Next()) {
    if (textEnded || c == '\r') continue;
    if (c == kCtrlZ) {
      textEnded = true;
      continue;
    }
    // One byte beyond the limit is kept, so that an over-long line is told
    // from one of exactly the limit and refused, never silently cut.
    if (text.size() <= kMaxDataLineLength) text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

std::optional<DataLines> ReadDataLines(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  ByteReader reader(file.get());
  DataLines lines;
  // Reading past the end gives empty lines; only a real read error fails (a
  // directory opens but cannot be read).
  for (std::string& line : lines) {
    line = ReadLine(reader);
    if (reader.Failed()) return std::nullopt;
  }
  return lines;
}

DataLines DataLinesFromBytes(std::string_view bytes) {
  MemoryReader reader(bytes);
  DataLines lines;
  for (std::string& line : lines) line = ReadLine(reader);
  return lines;
}

std::optional<std::string> DataFileProblem(const DataLines& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    if (lines[k].size() > kMaxDataLineLength) {
      return "Line " + number + " is longer than " + std::to_string(kMaxDataLineLength) + " bytes.";
    }
    if (lines[k].find('=') == std::string::npos) return "Line " + number + " has no \"=\".";
  }
  return std::nullopt;
}

std::optional<ParameterTexts> DataFileValues(const DataLines& lines) {
  // Every line is checked before any value is handed out, so that a bad file
  // changes nothing.
  if (DataFileProblem(lines)) return std::nullopt;
  ParameterTexts values;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t equals = lines[k].find('=');
    std::string value = lines[k].substr(equals + 1);
    // Only the space is a blank here: a tab stays part of the value.
    value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
    const std::size_t blank = value.find(' ');
    if (blank != std::string::npos) value.erase(blank);
    values[k] = std::move(value);
  }
  return values;
}

std::string NotACorrectDataFileMessage(const std::string& path) {
  return "\"" + path + "\" is not a correct data file!";
}

std::string DataFileText(const ParameterTexts& values) {
  std::string text;
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Blanks around a number do not change it, and the reader drops them.
    std::string_view value = values[k];
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    value.remove_suffix(value.size() - std::min(value.find_last_not_of(' ') + 1, value.size()));
    // The reader cuts a value at its first blank and a line at LF, and drops
    // every CR and what follows a Ctrl-Z: such a value would read back as
    // another one.
    if (value.find_first_of(std::string_view(" \r\n\x1A", 4)) != std::string_view::npos) {
      throw std::invalid_argument("The value of " + std::string(kParameters[k].name) + ", \"" + values[k] +
                                  "\", holds a blank or a line end and cannot be written to a data file.");
    }
    text.append(kDataFileLabels[k]).append(" = ").append(value).append("\r\n");
  }
  return text;
}

void WriteDataFile(const std::string& path, const ParameterTexts& values) {
  WriteOutputFile(path, DataFileText(values));
}

}  // namespace veltrano
