#pragma once
// The report file of one calculation, written by the rules of every output
// (report/output_file.h). The name is claimed for the whole calculation, so
// that a second calculation on the same name is refused while the first
// runs; a regular file is replaced by renaming a complete file into place,
// so that at every moment the name holds either the previous report, the
// new input section alone (as after a failed calculation), or the whole new
// report, never a half-written file.

#include <memory>
#include <string>
#include <vector>

#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano {

class OutputFile;

inline constexpr const char* kFileCannotOpenMessage = "File can not open!";
inline constexpr const char* kResultFileCannotOpenMessage = "Result file can not open!";

class ReportFile {
 public:
  // Claims `name` for one calculation. Nothing when it cannot be opened: an
  // empty or over-long name, a missing folder, a folder or file that cannot
  // be written, a name another output is writing, or a file another program
  // holds locked.
  static std::unique_ptr<ReportFile> Claim(const std::string& name);

  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // The input section: the name then holds it alone. A write failure
  // throws ReportWriteError naming the file and the system's reason.
  void WriteInputEcho(const ParameterSet& params, char decimalSeparator);

  // The whole report: the input section followed by the results. Returns
  // false when the file cannot be created anew (the name keeps the input
  // section); write failures throw ReportWriteError.
  bool WriteResults(const CalculationResult& result, char decimalSeparator);

 private:
  explicit ReportFile(std::unique_ptr<OutputFile> file);
  std::unique_ptr<OutputFile> file_;
  std::vector<std::string> inputLines_;
};

}  // namespace veltrano
