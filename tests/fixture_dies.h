#pragma once
// The dies whose classic reports are kept byte for byte in
// tests/fixtures/reports, as command-line assignments.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/parameters.h"

namespace veltrano::testing {

struct FixtureDie {
  const char* fixture;              // file name under tests/fixtures/reports
  std::vector<std::string> inputs;  // NAME=TEXT assignments over the defaults
  bool slow = false;                // a second or more per run
};

// Test names show the fixture, not the bytes of the row.
inline void PrintTo(const FixtureDie& die, std::ostream* os) { *os << die.fixture; }

inline const std::vector<FixtureDie>& FixtureDies() {
  static const std::vector<FixtureDie> dies = {
      {"default.txt", {}},
      {"thin_wire.txt", {"R=0.02"}},
      {"fast_wire.txt", {"U=10000"}},
      {"second_taper_narrowing.txt", {"R3=0.1"}},
      {"no_second_taper.txt", {"L2=0", "R3=0.1"}},
      {"long_die.txt", {"L1=7.5", "L2=2"}, true},
      // Accepted at pass 123, after the tolerance has been tripled once.
      {"loop_123.txt", {"Pin=7e5"}, true},
      // Four distinct melt constants: each must reach its own place.
      {"melt_constants.txt", {"eta0=150", "gamma0=5", "gammacr=20", "n=0.45"}},
  };
  return dies;
}

// The dies that take a second or more per run, or the others.
inline std::vector<FixtureDie> FixtureDies(bool slow) {
  std::vector<FixtureDie> dies;
  for (const FixtureDie& die : FixtureDies()) {
    if (die.slow == slow) dies.push_back(die);
  }
  return dies;
}

// The die's inputs: the defaults with its assignments.
inline ParameterSet FixtureInputs(const FixtureDie& die) {
  ParameterTexts texts = DefaultParameterTexts();
  for (const std::string& assignment : die.inputs) {
    const std::size_t equals = assignment.find('=');
    texts[ParameterRow(assignment.substr(0, equals))] = assignment.substr(equals + 1);
  }
  ParameterSet params;
  EXPECT_EQ(ReadParameters(texts, '.', params), std::nullopt) << die.fixture;
  return params;
}

}  // namespace veltrano::testing
