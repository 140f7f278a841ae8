#pragma once
// Data files: twelve lines "label = value", in the order of the input values.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/parameters.h"

namespace veltrano {

inline constexpr const char* kSelectOneDataFileMessage = "Select one data file! Please try again.";
inline constexpr const char* kDataFileCannotOpenMessage = "Data file can not open!";

using DataLines = std::array<std::string, kParameterCount>;

// A data line is a few dozen bytes; a longer line than this makes the file
// not a correct data file. The reader keeps one byte more and skips the rest
// up to the line's end, so that a huge file without line ends cannot exhaust
// memory.
inline constexpr std::size_t kMaxDataLineLength = 64 * 1024;
// The most a reader takes from a file for the twelve lines; beyond it the
// file counts as unreadable.
inline constexpr std::size_t kMaxDataFileBytes = 64u << 20;

// Reads the first twelve lines of the file (CR LF or LF; a lone CR dropped;
// Ctrl-Z ends a line's text; missing lines empty). Nothing when the file
// cannot be opened or read.
std::optional<DataLines> ReadDataLines(const std::string& path);

// The same split, applied to a file's bytes already in memory (whose size
// is known, so no limit on the bytes read applies).
DataLines DataLinesFromBytes(std::string_view bytes);

// The value of each line: the text after its first "=", leading blanks
// removed, cut before its first remaining blank. Nothing when the file is
// not a correct data file (see DataFileProblem).
std::optional<ParameterTexts> DataFileValues(const DataLines& lines);

// Why the lines are not a correct data file: the first line without "=" or
// longer than kMaxDataLineLength. Nothing for a correct file.
std::optional<std::string> DataFileProblem(const DataLines& lines);

// The message for a file whose lines are not all "label = value".
std::string NotACorrectDataFileMessage(const std::string& path);

}  // namespace veltrano
