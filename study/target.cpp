#include "study/target.h"

#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/input_rules.h"

namespace veltrano {

namespace {

// The first, even sampling of the range.
constexpr int kSamples = 17;
// Halvings of the sampling around a turn of the quantity, and of the step
// between a value that works and one that does not: each to about 1e-6 of
// the range.
constexpr int kTurnHalvings = 16;
constexpr int kEdgeHalvings = 20;
// Turns refined, those nearest the target first; and all calculations of a
// search, far above what a smooth quantity needs, so that a noisy one still
// ends.
constexpr std::size_t kMaxTurns = 4;
constexpr int kMaxEvaluations = 400;
// Far above the ~10-20 evaluations TOMS 748 needs from a bracket.
constexpr std::uintmax_t kMaxIterations = 200;

// Texts of numbers, with as many digits as it takes to tell apart the ones
// that differ (six at least).
std::vector<std::string> DistinctTexts(const std::vector<double>& values) {
  std::vector<std::string> texts;
  for (int digits = 6; digits <= 17; ++digits) {
    texts.clear();
    for (double value : values) {
      char text[40];
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      texts.emplace_back(text);
    }
    bool distinct = true;
    for (std::size_t a = 0; a < values.size(); ++a) {
      for (std::size_t b = a + 1; b < values.size(); ++b)
        distinct = distinct && (values[a] == values[b]) == (texts[a] == texts[b]);
    }
    if (distinct) break;
  }
  return texts;
}

// "U from 100 to 5000 cm/s", "U = 100 cm/s".
std::string RangeText(const StudyInput& input, double from, double to) {
  const std::vector<std::string> texts = DistinctTexts({from, to});
  return std::string(input.name) + (from == to ? " = " + texts[0] : " from " + texts[0] + " to " + texts[1]) + " " +
         std::string(input.unit);
}

// "U from 100 to 120 cm/s could not be calculated: why."
std::string UnsolvedLine(const StudyInput& input, const UnsolvedPart& part) {
  std::string line = RangeText(input, part.from, part.to) + " could not be calculated: " + part.reason;
  return line.ends_with('.') ? line : line + ".";
}

// A calculation at one value of the input: the quantity, or why it failed.
struct Sample {
  double x = 0;
  std::optional<double> value;
  std::string failure;
};

// A calculation inside a bracket that fails.
struct FailedInBracket {};

class TargetSearch {
 public:
  explicit TargetSearch(const TargetRequest& request)
      : request_(request), input_(StudyInputs()[request.input]), quantity_(InfoOf(request.quantity)) {}

  TargetSolution Run() {
    SampleEvenly();
    RefineTurns();
    std::vector<double> roots = Roots();
    if (roots.empty()) {
      // Only the slivers next to the parts that fail are left: near such an
      // edge the calculation is often at its slowest, so they are searched
      // last.
      RefineEdges();
      roots = Roots();
    }
    if (roots.empty()) throw NoSolution(NoSolutionMessage());
    // The value nearest the present one; the others are noted.
    const double present = input_.get(request_.base);
    const auto nearest = std::min_element(roots.begin(), roots.end(), [present](double a, double b) {
      return std::fabs(a - present) < std::fabs(b - present);
    });
    solution_.value = *nearest;
    roots.erase(nearest);
    solution_.others = roots;
    solution_.result = Solve(solution_.value);
    solution_.unsolved = Unsolved();
    return solution_;
  }

 private:
  CalculationResult Solve(double x) {
    CalculationCase calculation = request_.base;
    input_.set(calculation, x);
    if (const std::optional<InputProblem> problem = CaseProblem(calculation)) {
      throw InvalidInputError(problem->message);
    }
    SilentView view;
    ++solution_.evaluations;
    CalculationResult result = veltrano::Solve(calculation, view, calculation.solve);
    if (!result.converged) throw CalculationError(result.failure);
    return result;
  }

  // A sample, kept in order of x; a failed calculation is a sample too.
  const Sample& Evaluate(double x) {
    Sample sample{x, std::nullopt, {}};
    try {
      sample.value = ValueOf(Solve(x), request_.quantity);
    } catch (const CalculationCancelled&) {
      throw;
    } catch (const CalculationError& error) {
      sample.failure = error.what();
    }
    const auto at = std::lower_bound(samples_.begin(), samples_.end(), x,
                                     [](const Sample& s, double value) { return s.x < value; });
    return *samples_.insert(at, std::move(sample));
  }

  bool Spent() const { return solution_.evaluations >= kMaxEvaluations; }

  double Residual(const Sample& sample) const { return *sample.value - request_.target; }

  void SampleEvenly() {
    for (int i = 0; i < kSamples; ++i) {
      Evaluate(i == kSamples - 1 ? request_.high : request_.low + (request_.high - request_.low) * i / (kSamples - 1));
    }
  }

  // Where a value that works neighbours one that does not, the step between
  // them is halved, so that the part that works is searched to its edge.
  void RefineEdges() {
    std::vector<std::pair<double, double>> edges;  // a value that works, its neighbour that fails
    for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
      const Sample &a = samples_[i], &b = samples_[i + 1];
      if (a.value.has_value() != b.value.has_value()) edges.emplace_back(a.value ? a.x : b.x, a.value ? b.x : a.x);
    }
    for (auto [works, fails] : edges) {
      for (int halving = 0; halving < kEdgeHalvings && !Spent(); ++halving) {
        const double middle = 0.5 * (works + fails);
        if (middle == works || middle == fails) break;
        (Evaluate(middle).value ? works : fails) = middle;
      }
    }
  }

  // Where the sampled quantity turns (a maximum or minimum between its
  // neighbours), the sampling is made closer around the turn, so that a
  // target the turn just reaches is bracketed.
  void RefineTurns() {
    struct Turn {
      double a, m, b;
      double gap;  // how far the turn's value is from the target
    };
    std::vector<Turn> turns;
    for (std::size_t i = 1; i + 1 < samples_.size(); ++i) {
      const Sample &left = samples_[i - 1], &middle = samples_[i], &right = samples_[i + 1];
      if (!left.value || !middle.value || !right.value) continue;
      if ((*middle.value - *left.value) * (*right.value - *middle.value) >= 0) continue;
      turns.push_back({left.x, middle.x, right.x, std::fabs(Residual(middle))});
    }
    std::sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.gap < b.gap; });
    if (turns.size() > kMaxTurns) turns.resize(kMaxTurns);
    for (const Turn& turn : turns) Narrow(turn.a, turn.m, turn.b);
  }

  // Closes in on the extreme between a and b (sampled at m) until its
  // value reaches the target or the step is small.
  void Narrow(double a, double m, double b) {
    const auto valueAt = [&](double x) {
      for (const Sample& s : samples_) {
        if (s.x == x) return s.value;
      }
      return Evaluate(x).value;
    };
    const std::optional<double> side = valueAt(a), top = valueAt(m);
    if (!side || !top) return;
    const bool maximum = *top > *side;
    const bool sideBelow = *side < request_.target;
    // Only a maximum rises to a target above its sides, a minimum falls to
    // one below.
    if (maximum != sideBelow) return;
    for (int halving = 0; halving < kTurnHalvings && !Spent(); ++halving) {
      const double l = 0.5 * (a + m), r = 0.5 * (m + b);
      const std::optional<double> vl = valueAt(l), vm = valueAt(m), vr = valueAt(r);
      if (!vl || !vm || !vr) return;
      const auto better = [maximum](double p, double q) { return maximum ? p > q : p < q; };
      double best = *vm;
      if (better(*vl, best) && !better(*vr, *vl)) {
        b = m, m = l, best = *vl;
      } else if (better(*vr, best)) {
        a = m, m = r, best = *vr;
      } else {
        a = l, b = r;
      }
      // The extreme has crossed the target: a bracket exists.
      if ((best < request_.target) != sideBelow || best == request_.target) return;
    }
  }

  // Every value that meets the target: samples that meet it exactly, and a
  // root in every bracket of two neighbouring samples that work.
  std::vector<double> Roots() {
    std::vector<double> roots;
    const std::vector<Sample> samples = samples_;  // Evaluate may add to samples_
    for (const Sample& s : samples) {
      if (s.value && Residual(s) == 0) roots.push_back(s.x);
    }
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      const Sample &a = samples[i], &b = samples[i + 1];
      if (!a.value || !b.value || Residual(a) == 0 || Residual(b) == 0) continue;
      if ((Residual(a) < 0) == (Residual(b) < 0)) continue;
      if (const std::optional<double> root = RootBetween(a, b)) roots.push_back(*root);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
  }

  std::optional<double> RootBetween(const Sample& a, const Sample& b) {
    const auto residual = [&](double x) {
      const Sample& sample = Evaluate(x);
      if (!sample.value) throw FailedInBracket{};
      return Residual(sample);
    };
    // Stop once the bracket is narrower than about 1e-13 of its ends: the
    // quantity is then within far less than 1e-10 of the target.
    const auto narrow = [](double p, double q) {
      return std::fabs(q - p) <= 1e-13 * std::max(std::fabs(p), std::fabs(q));
    };
    std::uintmax_t iterations = kMaxIterations;
    std::pair<double, double> found;
    try {
      found = boost::math::tools::toms748_solve(residual, a.x, b.x, Residual(a), Residual(b), narrow, iterations);
    } catch (const FailedInBracket&) {
      return std::nullopt;  // its failure is among the samples, and said
    }
    if (iterations >= kMaxIterations) {
      throw SearchLimitReached("The target solve for " + std::string(input_.name) + " found no value within " +
                               std::to_string(kMaxIterations) + " calculations.");
    }
    // The end nearer the target.
    const auto at = [&](double x) {
      for (const Sample& s : samples_) {
        if (s.x == x && s.value) return std::fabs(Residual(s));
      }
      return std::numeric_limits<double>::infinity();
    };
    return at(found.first) <= at(found.second) ? found.first : found.second;
  }

  // Runs of neighbouring samples that failed, with the first one's reason.
  std::vector<UnsolvedPart> Unsolved() const {
    std::vector<UnsolvedPart> parts;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      if (samples_[i].value) continue;
      if (i > 0 && !samples_[i - 1].value) {
        parts.back().to = samples_[i].x;
        continue;
      }
      parts.push_back({samples_[i].x, samples_[i].x, samples_[i].failure});
    }
    return parts;
  }

  std::string NoSolutionMessage() const {
    std::vector<double> values;
    for (const Sample& s : samples_) {
      if (s.value) values.push_back(*s.value);
    }
    const std::string unit(quantity_.unit), words(quantity_.words);
    const std::string range = RangeText(input_, request_.low, request_.high);
    if (values.empty()) {
      std::string message = "No value of " + range + " could be calculated: " + samples_.front().failure;
      return message.ends_with('.') ? message : message + ".";
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const std::vector<std::string> texts = DistinctTexts({*lowest, *highest, request_.target});
    std::string message = "No value of " + range + " gives a " + words + " of " + texts[2] + " " + unit + ": at the " +
                          std::to_string(values.size()) + " values sampled, the " + words + " ran from " + texts[0] +
                          " to " + texts[1] + " " + unit + ".";
    for (const UnsolvedPart& part : Unsolved()) message += " " + UnsolvedLine(input_, part);
    return message;
  }

  const TargetRequest& request_;
  const StudyInput& input_;
  const ResultQuantityInfo& quantity_;
  std::vector<Sample> samples_;
  TargetSolution solution_;
};

}  // namespace

void ParseTargetRange(std::string_view text, TargetRequest& request) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    throw std::invalid_argument("\"" + std::string(text) + "\" is not NAME=LOW:HIGH");
  }
  const int input = StudyInputIndex(text.substr(0, equals));
  if (input < 0 || !StudyInputs()[input].target) {
    throw std::invalid_argument("a target adjusts " + StudyInputNames(true) + ", not \"" +
                                std::string(text.substr(0, equals)) + "\"");
  }
  const std::string_view range = text.substr(equals + 1);
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos || range.find(':', colon + 1) != std::string_view::npos) {
    throw std::invalid_argument("\"" + std::string(text) + "\" is not NAME=LOW:HIGH");
  }
  const double low = ParseStudyNumber(range.substr(0, colon), text),
               high = ParseStudyNumber(range.substr(colon + 1), text);
  if (!(low < high)) throw std::invalid_argument("\"" + std::string(text) + "\" needs LOW < HIGH");
  request.input = input;
  request.low = low;
  request.high = high;
}

TargetSolution SolveTarget(const TargetRequest& request) {
  if (request.input < 0 || request.input >= static_cast<int>(StudyInputs().size()) ||
      !StudyInputs()[request.input].target) {
    throw CalculationError("A target solve adjusts " + StudyInputNames(true) + ".");
  }
  if (!(request.low < request.high) || !std::isfinite(request.low) || !std::isfinite(request.high)) {
    throw CalculationError("The range of " + std::string(StudyInputs()[request.input].name) +
                           " must run from a lower to a higher finite value.");
  }
  if (!std::isfinite(request.target)) throw CalculationError("The target must be a finite number.");
  return TargetSearch(request).Run();
}

std::vector<std::string> TargetNotes(const TargetRequest& request, const TargetSolution& solution) {
  const StudyInput& input = StudyInputs()[request.input];
  std::vector<std::string> notes;
  if (!solution.others.empty()) {
    std::vector<double> values = solution.others;
    values.push_back(solution.value);
    const std::vector<std::string> texts = DistinctTexts(values);
    std::string line = std::string(solution.others.size() == 1 ? "Another value" : "Other values") + " of " +
                       std::string(input.name) + " also " + (solution.others.size() == 1 ? "meets" : "meet") +
                       " the target:";
    for (std::size_t k = 0; k < solution.others.size(); ++k) line += (k == 0 ? " " : ", ") + texts[k];
    notes.push_back(line + " " + std::string(input.unit) + " (the one nearest the present " + std::string(input.name) +
                    " is shown).");
  }
  for (const UnsolvedPart& part : solution.unsolved) notes.push_back(UnsolvedLine(input, part));
  return notes;
}

}  // namespace veltrano
