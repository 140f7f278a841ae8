#pragma once
// Data files: twelve lines "label = value", in the order of the input values.
// Read here for the command line and the window, and written here for the
// window's "Save inputs as data file".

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

// The labels a written data file gives its lines, in reading order; a
// reader takes only what follows each "=".
inline constexpr std::array<std::string_view, kParameterCount> kDataFileLabels = {
    "Wire Radius R (cm)", "Die Radius R1 (cm)", "Die Radius R2 (cm)",  "Die Radius R3 (cm)",
    "Die Length L1 (cm)", "Die Length L2 (cm)", "Wire Speed U (cm/s)", "Inlet Pressure Pin (Pa)",
    "eta0 (Pa.s)",        "gamma0 (1/s)",       "gamma_cr (1/s)",      "n (-)",
};

// A data file's bytes: one "label = value" line per input in reading order,
// each ended by CR LF, as the data files the program has always read. The
// values are written without the blanks around them; a value with a blank
// or a line end inside would read back as another one, so it is refused
// with std::invalid_argument.
std::string DataFileText(const ParameterTexts& values);

// Writes DataFileText to `path`: the name holds the whole old or the whole
// new file. Throws std::invalid_argument as DataFileText does, and
// ReportWriteError when the file cannot be written.
void WriteDataFile(const std::string& path, const ParameterTexts& values);

}  // namespace veltrano
