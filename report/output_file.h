#pragma once
// Every file the programs write (the report, JSON, CSV, a sweep's or a
// target's document) is written through one owner, by the same rules:
// - One lock guards a name against every kind of output, from the output's
//   claim to its end, in this process and in others.
// - A regular file that may be replaced (one link, in a folder that takes
//   new files, ours or written by root) is replaced by renaming a complete
//   file into place: the name holds the whole old or the whole new content,
//   never a half-written one, and keeps its mode (and, for root, its owner).
// - A regular file that may be written but not replaced (in a folder that
//   takes no new file, with other hard links, another user's) is rewritten
//   in place.
// - Devices, FIFOs and standard output by name (/dev/stdout, /dev/fd/N) are
//   written through, never replaced.
// - Links are followed to their target.
// - The lock and the temporary file stand beside the target, named so that
//   they fit wherever the name fits; whatever a killed run left there is
//   cleared by the next output on the name.

#include <memory>
#include <string>
#include <string_view>

namespace veltrano {

class OutputFile {
 public:
  // Claims `name` for one output. `what` names it in messages ("report
  // file", "file"). Nothing when it cannot be claimed, and `problem` (when
  // given) then says why: "another calculation is writing it", or the
  // system's reason.
  static std::unique_ptr<OutputFile> Claim(const std::string& name, std::string_view what,
                                           std::string* problem = nullptr);

  // An uncommitted content is dropped (its temporary file removed) and the
  // name is released.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts a new content (a file written through goes on where it stands).
  // False, with errno set, when the new file cannot be created.
  bool Begin();
  // Throws ReportWriteError naming the file and the system's reason.
  void Write(std::string_view text);
  // The name now holds what was written since Begin. Throws ReportWriteError.
  void Commit();

  // A device, FIFO or standard output: what was written is out for good.
  bool WrittenThrough() const;
  const std::string& Name() const;

  struct State;

 private:
  explicit OutputFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Writes a whole document to `name` by the rules above. Throws
// ReportWriteError with a message that names the file and the reason.
void WriteOutputFile(const std::string& name, std::string_view text);

// Whether two names reach the same file, links followed.
bool SameOutputFile(const std::string& a, const std::string& b);

}  // namespace veltrano
