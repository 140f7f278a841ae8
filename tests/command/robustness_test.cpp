// Random and extreme inputs through the whole calculation: each must end in a
// report, "Sorry, this case does not converge!" or a clear error; never a
// crash, a hang, a write out of range or a NaN in the results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "calculation/station_table.h"
#include "command/calculation_command.h"
#include "model/errors.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// A value from one of the families that break naive code.
double ExtremeValue(std::mt19937_64& random, double typical) {
  const double subnormal = std::numeric_limits<double>::denorm_min();
  const double values[] = {0.0,   -0.0,   -typical, typical * 1e300, typical * 1e-300, subnormal,
                           1e308, -1e308, typical,  typical * 1e6,   typical * 1e-6,   1.0};
  return values[std::uniform_int_distribution<int>(0, std::size(values) - 1)(random)];
}

// Mostly short, plausible dies (cheap passes), each value now and then
// replaced by an extreme one.
ParameterTexts RandomInputs(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  ParameterSet p = testing::DefaultParameters();
  p.WireRadius = 0.01 + 0.2 * unit(random);
  p.DieRadius1 = p.WireRadius * (1.2 + 8 * unit(random));
  p.DieRadius2 = p.WireRadius * (1.05 + 5 * unit(random));
  p.DieRadius3 = p.WireRadius * (1.05 + 5 * unit(random));  // may exceed R1
  p.DieLength1 = 0.005 + 0.1 * unit(random);
  p.DieLength2 = unit(random) < 0.2 ? 0.0 : 0.1 * unit(random);
  p.WireSpeed = std::pow(10.0, 1 + 3 * unit(random));
  p.InletPressure = (unit(random) < 0.05 ? -1 : 1) * std::pow(10.0, 3 + 4 * unit(random));
  p.Eta0 = std::pow(10.0, -1 + 5 * unit(random));
  p.Gamma0 = std::pow(10.0, -1 + 3 * unit(random));
  p.GammaCr = std::pow(10.0, -1 + 3 * unit(random));
  p.PowerIndex = 0.2 + 1.2 * unit(random);
  for (const ParameterInfo& info : kParameters) {
    if (unit(random) < 0.06) p.*info.field = ExtremeValue(random, p.*info.field);
  }
  ParameterTexts texts;
  for (int row = 0; row < kParameterCount; ++row) {
    std::ostringstream text;
    text.precision(17);
    text << p.*kParameters[row].field;
    texts[row] = text.str();
  }
  return texts;
}

enum class PreciseEnding { Converged, NoSolution, Error };

PreciseEnding SolvePreciselyToo(const ParameterSet& params) {
  SolveOptions options;
  options.method = Method::Precise;
  SilentView view;
  try {
    CalculationResult result = Solve(params, view, options);
    AddStationTable(result, view, options);
    if (!result.converged) {
      EXPECT_FALSE(result.failure.empty());
      return PreciseEnding::NoSolution;
    }
    EXPECT_TRUE(std::isfinite(result.flowRate) && std::isfinite(result.coatingThickness) &&
                std::isfinite(result.wireTension) && std::isfinite(result.inletPressure));
    for (const Station& station : result.stations) {
      EXPECT_TRUE(std::isfinite(station.p) && std::isfinite(station.dpdz) && std::isfinite(station.u[10]));
    }
    return PreciseEnding::Converged;
  } catch (const CalculationError& error) {
    EXPECT_GT(std::string(error.what()).size(), 20u);
    return PreciseEnding::Error;
  }
}

class RobustnessTest : public ::testing::TestWithParam<int> {};

TEST_P(RobustnessTest, EveryInputEndsCleanly) {
  const fs::path dir = fs::temp_directory_path() / ("veltrano-robust-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string report = (dir / "r.txt").string();
  std::mt19937_64 random(1234567 + GetParam());
  int converged = 0, notConverged = 0, errors = 0, refused = 0;
  int preciseEndings[3] = {0, 0, 0};
  for (int i = 0; i < 30; ++i) {
    fs::remove(report);
    const ParameterTexts texts = RandomInputs(random);
    std::string description;
    for (int row = 0; row < kParameterCount; ++row) {
      description += std::string(kParameters[row].name) + "=" + texts[row] + " ";
    }
    SCOPED_TRACE(description);
    CalculationSession session;
    CalculationRequest request;
    request.inputTexts = texts;
    request.reportName = report;
    // Keeps each case short; a limit reached is one of the clear errors.
    request.solve.evaluationLimit = 2'000'000;
    testing::RecordingView host;
    try {
      const CalculationOutcome outcome = RunCalculation(session, request, host);
      if (outcome == CalculationOutcome::InvalidInput) {
        // An impossible die or melt is refused before anything is written.
        ++refused;
        EXPECT_TRUE(session.RuleBroken);
        EXPECT_FALSE(fs::exists(report));
        continue;
      }
      const CalculationResult& s = *session.Result;
      // The same inputs by the precise method: a finite result or a clear
      // error, and a result wherever the classic method has one.
      const PreciseEnding precise = SolvePreciselyToo(session.Parameters);
      if (outcome == CalculationOutcome::Completed) {
        EXPECT_EQ(precise, PreciseEnding::Converged) << "the classic method converged, the precise one did not";
      }
      ++preciseEndings[static_cast<int>(precise)];
      if (outcome == CalculationOutcome::Completed) {
        ++converged;
        EXPECT_TRUE(std::isfinite(s.flowRate) && std::isfinite(s.coatingThickness) && std::isfinite(s.wireTension));
        const std::string bytes = testing::ReadBytes(report);
        EXPECT_EQ(bytes.find("NAN"), std::string::npos);
        EXPECT_EQ(bytes.find("INF"), std::string::npos);
        EXPECT_EQ(host.completions.size(), 1u);
      } else {
        ASSERT_EQ(outcome, CalculationOutcome::NotConverged);
        ++notConverged;
        EXPECT_EQ(s.passes, 300);
        EXPECT_EQ(host.messages, std::vector<std::string>{"Sorry, this case does not converge!"});
      }
    } catch (const CalculationError& error) {
      ++errors;
      ++preciseEndings[static_cast<int>(SolvePreciselyToo(session.Parameters))];
      EXPECT_GT(std::string(error.what()).size(), 20u);
    }
  }
  fs::remove_all(dir);
  // The mix must exercise more than one ending, or it tests little.
  EXPECT_GT(converged, 0);
  EXPECT_GT(errors, 0);
  RecordProperty("converged", converged);
  RecordProperty("not_converged", notConverged);
  RecordProperty("errors", errors);
  RecordProperty("refused", refused);
  std::printf(
      "converged %d, not converged %d, errors %d, refused %d; precise: converged %d, no solution %d, errors %d\n",
      converged, notConverged, errors, refused, preciseEndings[0], preciseEndings[1], preciseEndings[2]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RobustnessTest, ::testing::Range(0, 6));

}  // namespace
}  // namespace veltrano
