// Calculations are values: the fixture dies solved on two threads at once,
// each many times, give bit for bit the results of a serial run.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "command/calculation_command.h"
#include "report/result_data.h"
#include "tests/fixture_dies.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

// Everything a result carries, every double written so that it reads back
// to the same bits.
std::string Fingerprint(const ParameterSet& params) {
  SilentView view;
  return ResultJson(Solve(params, view));
}

TEST(ConcurrencyTest, TwoThreadsGiveTheSerialResultsBitForBit) {
  std::vector<ParameterSet> dies;
  std::vector<std::string> serial;
  for (const testing::FixtureDie& die : testing::FixtureDies()) {
    // The slow dies would make the run under the thread sanitizer long
    // without adding anything the others do not show.
    if (die.slow) continue;
    dies.push_back(testing::FixtureInputs(die));
    serial.push_back(Fingerprint(dies.back()));
  }
  constexpr int kRounds = 3;
  std::vector<std::vector<std::string>> seen(2);
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // The two threads walk the dies in opposite orders, so that different
        // dies run side by side.
        for (std::size_t i = 0; i < dies.size(); ++i) {
          const std::size_t die = t == 0 ? i : dies.size() - 1 - i;
          seen[t].push_back(Fingerprint(dies[die]));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(seen[t].size(), kRounds * dies.size());
    for (std::size_t k = 0; k < seen[t].size(); ++k) {
      const std::size_t i = k % dies.size();
      const std::size_t die = t == 0 ? i : dies.size() - 1 - i;
      EXPECT_EQ(seen[t][k], serial[die]) << "thread " << t << ", run " << k;
    }
  }
}

}  // namespace
}  // namespace veltrano
