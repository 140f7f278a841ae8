#pragma once
// The documents one command writes (JSON, CSV, a sweep's or a target's),
// each under its option to a file or to standard output ("-"). No two may
// name the same file, the report's included; each file is claimed before
// the calculation starts, so that a name another output holds is refused at
// once, and held until its document is written.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

class OutputFile;

class Documents {
 public:
  explicit Documents(std::ostream& out);
  ~Documents();

  // A document under `option` ("--json"); nothing for an empty name.
  void Add(std::string_view option, const std::string& name);
  // A name the documents must not share, written by someone else (the
  // report's).
  void Reserve(std::string_view option, const std::string& name);

  // The usage problem when two outputs name the same file.
  std::optional<std::string> Clash() const;
  // Claims every file; false after reporting one that cannot be written.
  bool Claim(std::ostream& err);

  bool Has(std::string_view option) const;
  // Whether any document goes to standard output.
  bool OnStandardOutput() const;

  // A whole document; false after reporting that it could not be written.
  bool WriteWhole(std::string_view option, std::string_view text, std::ostream& err);

  // A document written in parts: Begin, Write as often as needed, Commit.
  // Write failures throw ReportWriteError.
  void Begin(std::string_view option);
  void Write(std::string_view option, std::string_view text);
  void Commit(std::string_view option);

 private:
  struct Entry {
    std::string option;
    std::string name;
    bool reserved = false;
    std::unique_ptr<OutputFile> file;  // once claimed; none for standard output
  };
  Entry* Find(std::string_view option);
  const Entry* Find(std::string_view option) const;

  std::ostream& out_;
  std::vector<Entry> entries_;
};

}  // namespace veltrano
