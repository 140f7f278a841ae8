#include "report/report_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "model/errors.h"
#include "report/output_file.h"
#include "report/report_text.h"

namespace veltrano {

namespace {

// Whole lines, CR LF ended, in one write.
std::string Joined(const std::vector<std::string>& lines) {
  std::string buffer;
  for (const std::string& line : lines) {
    buffer += line;
    buffer += kReportLineEnd;
  }
  return buffer;
}

}  // namespace

std::unique_ptr<ReportFile> ReportFile::Claim(const std::string& name) {
  std::unique_ptr<OutputFile> file = OutputFile::Claim(name, "report file");
  if (!file) return nullptr;
  return std::unique_ptr<ReportFile>(new ReportFile(std::move(file)));
}

ReportFile::ReportFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

ReportFile::~ReportFile() = default;

void ReportFile::WriteInputEcho(const ParameterSet& params, char decimalSeparator) {
  inputLines_ = InputSectionLines(params, decimalSeparator);
  if (!file_->Begin()) {
    throw ReportWriteError("Error creating the report file \"" + file_->Name() + "\": " + std::strerror(errno) + ".");
  }
  file_->Write(Joined(inputLines_));
  file_->Commit();
}

bool ReportFile::WriteResults(const CalculationResult& result, char decimalSeparator) {
  const std::vector<std::string> results = ResultSectionLines(result, decimalSeparator);
  // Written through, the input section is out already; else the whole
  // report replaces it.
  if (file_->WrittenThrough()) {
    file_->Write(Joined(results));
    return true;
  }
  if (!file_->Begin()) return false;
  std::vector<std::string> whole = inputLines_;
  whole.insert(whole.end(), results.begin(), results.end());
  file_->Write(Joined(whole));
  file_->Commit();
  return true;
}

}  // namespace veltrano
