#pragma once
// A check that stays on in every build: it prints the condition, the file
// line and what the target last described, then aborts, which libFuzzer
// reports as a crash and saves the input for.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// What the input under test was, said in words; printed with a failed check.
inline std::string& Context() {
  static std::string context;
  return context;
}

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  if (!Context().empty()) std::fprintf(stderr, "  input: %s\n", Context().c_str());
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
