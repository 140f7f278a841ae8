#include "cli/documents.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "command/terminal_text.h"
#include "model/errors.h"
#include "report/output_file.h"

namespace veltrano {

namespace {

constexpr std::string_view kStandardOutput = "-";

// Standard output, as a name the file system knows, for comparing names.
std::string Comparable(const std::string& name) { return name == kStandardOutput ? "/dev/stdout" : name; }

}  // namespace

Documents::Documents(std::ostream& out) : out_(out) {}

Documents::~Documents() = default;

void Documents::Add(std::string_view option, const std::string& name) {
  if (!name.empty()) entries_.push_back({std::string(option), name, false, nullptr});
}

void Documents::Reserve(std::string_view option, const std::string& name) {
  if (!name.empty()) entries_.push_back({std::string(option), name, true, nullptr});
}

std::optional<std::string> Documents::Clash() const {
  for (std::size_t a = 0; a < entries_.size(); ++a) {
    for (std::size_t b = a + 1; b < entries_.size(); ++b) {
      const bool bothStandard = entries_[a].name == kStandardOutput && entries_[b].name == kStandardOutput;
      if (bothStandard || SameOutputFile(Comparable(entries_[a].name), Comparable(entries_[b].name))) {
        return entries_[a].option + " and " + entries_[b].option + " name the same file (\"" +
               EscapeControlCharacters(entries_[b].name) + "\"): one would overwrite the other";
      }
    }
  }
  return std::nullopt;
}

bool Documents::Claim(std::ostream& err) {
  for (Entry& entry : entries_) {
    if (entry.reserved || entry.name == kStandardOutput || entry.file) continue;
    std::string problem;
    entry.file = OutputFile::Claim(entry.name, "file", &problem);
    if (!entry.file) {
      err << "The file \"" << EscapeControlCharacters(entry.name) << "\" can not be written: " << problem << ".\n";
      return false;
    }
  }
  return true;
}

Documents::Entry* Documents::Find(std::string_view option) {
  for (Entry& entry : entries_) {
    if (!entry.reserved && entry.option == option) return &entry;
  }
  return nullptr;
}

const Documents::Entry* Documents::Find(std::string_view option) const {
  return const_cast<Documents*>(this)->Find(option);
}

bool Documents::Has(std::string_view option) const { return Find(option) != nullptr; }

bool Documents::OnStandardOutput() const {
  for (const Entry& entry : entries_) {
    if (!entry.reserved && entry.name == kStandardOutput) return true;
  }
  return false;
}

bool Documents::WriteWhole(std::string_view option, std::string_view text, std::ostream& err) {
  try {
    Begin(option);
    Write(option, text);
    Commit(option);
    return true;
  } catch (const ReportWriteError& error) {
    err << EscapeControlCharacters(error.what()) << '\n';
    return false;
  }
}

void Documents::Begin(std::string_view option) {
  Entry* entry = Find(option);
  if (entry == nullptr || !entry->file) return;
  // Standard output carries what came before a file written through it.
  out_.flush();
  if (!entry->file->Begin()) {
    throw ReportWriteError("Error creating the file \"" + entry->name + "\": " + std::strerror(errno) + ".");
  }
}

void Documents::Write(std::string_view option, std::string_view text) {
  Entry* entry = Find(option);
  if (entry == nullptr) return;
  if (entry->file) {
    entry->file->Write(text);
  } else {
    out_ << text;
  }
}

void Documents::Commit(std::string_view option) {
  Entry* entry = Find(option);
  if (entry == nullptr) return;
  if (entry->file) {
    entry->file->Commit();
    entry->file.reset();  // the name is free again
  } else {
    out_.flush();
  }
}

}  // namespace veltrano
