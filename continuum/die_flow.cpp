#include "continuum/die_flow.h"

#include <algorithm>
#include <array>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/arithmetic.h"
#include "model/errors.h"

namespace veltrano::continuum {

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Evaluations of inlet pressure against flow rate, over all refinements;
// a case needs about 3 to 8.
constexpr int kPassCap = 200;
// Axial intervals; a smooth die needs one or two per taper.
constexpr std::size_t kIntervalCap = 4096;
constexpr int kMovesCap = 4;

// One section of the axial rule, with its latest solution and the flow rate
// it was solved for.
struct AxialNode {
  double z = 0;
  Gap gap;
  SectionSolution solution;
  double solvedFlow = 0;
  bool known = false;
};

struct Interval {
  double start = 0, end = 0;
  bool cutAtChange = false;  // its start is where the flow pattern changes
  int moves = 0;             // of its start, to follow the change
  const KronrodRule* rule = nullptr;
  std::array<AxialNode, KronrodRule::kMaxSize> nodes;  // the first rule->size

  std::size_t Size() const { return rule->size; }
};

class DieIteration {
 public:
  DieIteration(CalculationContext& context, CalculationView& view, Method method, double tolerance,
               std::shared_ptr<const MeltAlongDie> melt, const std::vector<double>& cuts)
      : context_(context),
        view_(view),
        method_(method),
        params_(context.Params()),
        law_(context.Law()),
        melt_(std::move(melt)),
        tolerance_(tolerance) {
    const double length[2] = {params_.DieLength1, params_.DieLength2};
    double start = 0;
    for (double l : length) {
      if (l > 0) {
        double from = start;
        for (double z : cuts) {
          if (z > from && z < start + l) {
            AddInterval(from, z);
            from = z;
          }
        }
        AddInterval(from, start + l);
      }
      start += l;
    }
  }

  DieSums Solve();
  void SetMelt(std::shared_ptr<const MeltAlongDie> melt) { melt_ = std::move(melt); }
  void Cut(const std::vector<double>& at, const KronrodRule& rule);
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  void SetQuadraticSettling(bool on) { quadraticSettling_ = on; }
  double FlowRate() const { return flowRate_; }
  std::uint64_t Evaluations() const { return evaluations_; }
  std::shared_ptr<const DieSolution> Field() const {
    return std::make_shared<DieSolution>(params_, melt_, flowRate_, Series(), method_);
  }
  std::vector<FlowNode> Nodes() const {
    std::vector<FlowNode> nodes;
    for (const Interval& interval : intervals_) {
      for (std::size_t i = 0; i < interval.Size(); ++i) {
        nodes.push_back({interval.nodes[i].z, Weighted(interval, i), interval.nodes[i].solution.constants});
      }
    }
    return nodes;
  }
  // The passes over the die so far, as the view has shown them.
  int Passes() const { return passes_; }

 private:
  void AddInterval(double start, double end) {
    Interval interval;
    interval.start = start;
    interval.end = end;
    interval.rule = &Kronrod();
    const double middle = 0.5 * (start + end), half = 0.5 * (end - start);
    for (std::size_t i = 0; i < interval.Size(); ++i) {
      AxialNode& node = interval.nodes[i];
      node.z = middle + half * interval.rule->node[i];
      node.gap = {params_.WireRadius, BoreRadiusAt(params_, node.z), params_.WireSpeed};
    }
    intervals_.push_back(interval);
  }

  // Solves every section at flow rate Q and sums the die's integrals.
  DieSums Evaluate(double flowRate);
  DieSums Sum() const;
  double SolveFlowRate(double flowRate);
  struct Cuts;
  bool Refine(const DieSums& sums);
  void CutAtPatternChanges(Cuts& cuts);
  bool CutByErrorEstimate(const DieSums& sums, Cuts& cuts) const;
  void ApplyCuts(Cuts& cuts);
  std::vector<double> PatternChanges();
  Interval Child(const Interval& parent, const AxialInterval& series, double start, double end,
                 const KronrodRule& rule) const;
  std::vector<AxialInterval> Series() const;

  double Weighted(const Interval& interval, std::size_t i) const {
    return 0.5 * (interval.end - interval.start) * interval.rule->weight[i];
  }
  // Charges the law evaluations made since the last check to the
  // calculation's budget, then checks it.
  void CheckBudget() {
    context_.Charge(evaluations_ - charged_);
    charged_ = evaluations_;
    context_.CheckBudget();
  }
  double WireStress(const AxialNode& node) const { return Stress(node.solution.constants, params_.WireRadius); }

  CalculationContext& context_;
  CalculationView& view_;
  Method method_;
  const ParameterSet& params_;
  std::shared_ptr<const MeltLaw> law_;
  std::shared_ptr<const MeltAlongDie> melt_;
  double tolerance_;
  bool quadraticSettling_ = false;
  std::vector<Interval> intervals_;
  std::uint64_t evaluations_ = 0;
  std::uint64_t charged_ = 0;
  int passes_ = 0;
  double flowRate_ = 0;
  double slope_ = 0;  // d(inlet pressure)/dQ at the last evaluation
};

DieSums DieIteration::Evaluate(double flowRate) {
  ++passes_;
  if (passes_ > kPassCap) {
    throw SearchLimitReached(MethodSubject(method_) + "'s search for the flow rate did not settle within " +
                             std::to_string(kPassCap) + " passes over the die.");
  }
  view_.ShowPass(passes_);
  view_.StepProgress();
  const AxialNode* previous = nullptr;
  for (Interval& interval : intervals_) {
    for (std::size_t i = 0; i < interval.Size(); ++i) {
      AxialNode& node = interval.nodes[i];
      CheckBudget();
      StressConstants guess;
      if (node.known) {
        // First order in the change of flow rate.
        const double change = flowRate - node.solvedFlow;
        guess = {node.solution.constants.gradient + node.solution.dGdQ * change,
                 node.solution.constants.constant + node.solution.dC1dQ * change};
      } else if (previous != nullptr) {
        guess = previous->solution.constants;
      } else {
        const double width = node.gap.boreRadius - node.gap.wireRadius;
        const double rate = node.gap.wireSpeed / width;
        guess = NewtonianConstants(node.gap, flowRate, melt_->At(node.z).StressAt(rate) / rate);
      }
      node.solution = SolveSection(melt_->At(node.z), node.gap, flowRate, guess, evaluations_, method_, true,
                                   quadraticSettling_ ? RepeatedSectionSettle(tolerance_) : kSectionSettle);
      node.solvedFlow = flowRate;
      node.known = true;
      previous = &node;
    }
  }
  return Sum();
}

DieSums DieIteration::Sum() const {
  DieSums sums;
  for (const Interval& interval : intervals_) {
    for (std::size_t i = 0; i < interval.Size(); ++i) {
      const double w = Weighted(interval, i);
      const AxialNode& node = interval.nodes[i];
      sums.inletPressure -= w * node.solution.constants.gradient;
      sums.inletPressureSlope -= w * node.solution.dGdQ;
      const double tau = WireStress(node);
      sums.wireStressIntegral += w * tau;
      sums.wireStressSize += w * std::fabs(tau);
    }
  }
  return sums;
}

// Newton's method on Q -> inlet pressure - Pin, which rises monotonically
// with Q, its slope from the sections' own derivatives; inside the bracket
// seen so far, or bisecting it when a step would leave it. Q = 0 bounds the
// admissible range from below.
double DieIteration::SolveFlowRate(double flowRate) {
  const double target = params_.InletPressure;
  bool haveLow = false, haveHigh = false, zeroChecked = false;
  double low = 0, high = 0;
  for (;;) {
    DieSums sums = Evaluate(flowRate);
    const double residual = sums.inletPressure - target;
    slope_ = sums.inletPressureSlope;
    if (residual <= 0) {
      low = flowRate;
      haveLow = true;
    }
    if (residual >= 0) {
      high = flowRate;
      haveHigh = true;
    }
    double next = flowRate - residual / slope_;
    const bool newton =
        std::isfinite(next) && slope_ > 0 && next > 0 && (!haveLow || next >= low) && (!haveHigh || next <= high);
    if (!newton) {
      if (!haveLow && !zeroChecked) {
        // The step heads for Q <= 0: is there any admissible flow rate?
        zeroChecked = true;
        const double atZero = Evaluate(0).inletPressure - target;
        if (atZero >= 0) {
          throw NoSolution("No flow rate gives a coating: even at zero flow the die's inlet pressure is " +
                           SixDigitText(atZero + target) + " Pa, above Pin = " + SixDigitText(target) +
                           " Pa; the inlet pressure is too low for this wire speed and die.");
        }
        low = 0;
        haveLow = true;
      }
      // Bisect what is known (low is 0 until a flow rate below the root
      // was seen), or look further up.
      next = haveHigh ? 0.5 * (low + high) : 2 * flowRate + 1;
    }
    const double step = std::fabs(next - flowRate);
    const bool settled = step <= 0.1 * tolerance_ * std::fabs(next) ||
                         (quadraticSettling_ && newton && step * step <= 0.1 * tolerance_ * next * next) ||
                         (haveLow && haveHigh && high - low <= 0.1 * tolerance_ * high);
    if (!std::isfinite(next)) {
      throw CalculationError(MethodSubject(method_) + "'s flow rate left the range of double precision.");
    }
    if (settled) {
      // The last step's correction, carried to every section to first order.
      const double change = next - flowRate;
      for (Interval& interval : intervals_) {
        for (std::size_t i = 0; i < interval.Size(); ++i) {
          AxialNode& node = interval.nodes[i];
          node.solution.constants.gradient += node.solution.dGdQ * change;
          node.solution.constants.constant += node.solution.dC1dQ * change;
          node.solvedFlow = next;
        }
      }
      return next;
    }
    flowRate = next;
  }
}

// Where the flow changes its pattern along the die -- a wall or wire stress
// passing the critical stress, or a stress extremum inside the gap touching
// it -- the stress constants are not analytic in z and Gauss sums converge
// slowly across it. These are the functions whose zeros mark such places,
// NaN where one is not defined; a die cut at them is smooth piece by piece.
std::array<double, 3> PatternFunctions(const MeltLaw& law, const Gap& gap, const StressConstants& c) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  std::array<double, 3> values{nan, nan, nan};
  const double critical = law.KinkStress();
  if (!std::isfinite(critical)) return values;  // Newtonian: no kink
  // With no Newtonian range the kink is at zero stress itself.
  auto kink = [critical](double tau) { return critical > 0 ? std::fabs(tau) - critical : tau; };
  values[0] = kink(Stress(c, gap.wireRadius));
  values[1] = kink(Stress(c, gap.boreRadius));
  if (c.gradient != 0 && -2 * c.constant / c.gradient > 0) {
    const double extremum = std::sqrt(-2 * c.constant / c.gradient);
    if (extremum > gap.wireRadius && extremum < gap.boreRadius) values[2] = kink(Stress(c, extremum));
  }
  return values;
}

std::vector<double> DieIteration::PatternChanges() {
  std::vector<double> cuts;
  const double length = params_.DieLength1 + params_.DieLength2;
  // The nodes in order, with the sections at both ends of the die.
  std::vector<const AxialNode*> nodes;
  AxialNode ends[2];
  for (int e = 0; e < 2; ++e) {
    const AxialNode& nearest =
        e == 0 ? intervals_.front().nodes.front() : intervals_.back().nodes[intervals_.back().Size() - 1];
    AxialNode& end = ends[e];
    end.z = e == 0 ? 0.0 : length;
    end.gap = {params_.WireRadius, BoreRadiusAt(params_, end.z), params_.WireSpeed};
    end.solution =
        SolveSection(melt_->At(end.z), end.gap, flowRate_, nearest.solution.constants, evaluations_, method_);
  }
  nodes.push_back(&ends[0]);
  for (const Interval& interval : intervals_) {
    for (std::size_t i = 0; i < interval.Size(); ++i) nodes.push_back(&interval.nodes[i]);
  }
  nodes.push_back(&ends[1]);
  const AxialNode* previous = nullptr;
  std::array<double, 3> before{};
  {
    for (const AxialNode* pointer : nodes) {
      const AxialNode& node = *pointer;
      const std::array<double, 3> after = PatternFunctions(*law_, node.gap, node.solution.constants);
      for (std::size_t k = 0; previous != nullptr && k < after.size(); ++k) {
        if (!(before[k] * after[k] < 0)) continue;
        // The section between the two nodes, from their constants.
        const AxialNode& a = *previous;
        auto pattern = [&](double z) {
          const double t = (z - a.z) / (node.z - a.z);
          const StressConstants guess{
              a.solution.constants.gradient + t * (node.solution.constants.gradient - a.solution.constants.gradient),
              a.solution.constants.constant + t * (node.solution.constants.constant - a.solution.constants.constant)};
          const Gap gap{params_.WireRadius, BoreRadiusAt(params_, z), params_.WireSpeed};
          const SectionSolution s = SolveSection(melt_->At(z), gap, flowRate_, guess, evaluations_, method_);
          return PatternFunctions(*law_, gap, s.constants)[k];
        };
        std::uintmax_t iterations = 100;
        auto close = [length](double x, double y) { return std::fabs(x - y) <= 1e-13 * length; };
        try {
          const auto found =
              boost::math::tools::toms748_solve(pattern, a.z, node.z, before[k], after[k], close, iterations);
          if (iterations < 100) cuts.push_back(0.5 * (found.first + found.second));
        } catch (const std::domain_error&) {
          // The function left its domain between the nodes (an extremum
          // leaving the gap): the error estimate still sees the interval.
        }
      }
      before = after;
      previous = &node;
    }
  }
  return cuts;
}

Interval DieIteration::Child(const Interval& parent, const AxialInterval& series, double start, double end,
                             const KronrodRule& rule) const {
  Interval child;
  child.start = start;
  child.end = end;
  child.rule = &rule;
  for (std::size_t i = 0; i < child.Size(); ++i) {
    AxialNode& node = child.nodes[i];
    node.z = 0.5 * (start + end) + 0.5 * (end - start) * rule.node[i];
    node.gap = {params_.WireRadius, BoreRadiusAt(params_, node.z), params_.WireSpeed};
    const double x = (2 * node.z - parent.start - parent.end) / (parent.end - parent.start);
    node.solution.constants = {series.gradient.At(x), series.constant.At(x)};
    node.solution.dGdQ = series.dGdQ.At(x);
    node.solution.dC1dQ = series.dC1dQ.At(x);
    node.solvedFlow = parent.nodes[0].solvedFlow;
    node.known = true;
  }
  return child;
}

// Where the die is cut next: points inside each interval, and interval
// starts that move to follow a pattern change.
struct DieIteration::Cuts {
  struct Move {
    std::size_t interval;  // whose start moves
    double to;
  };
  std::vector<std::vector<double>> inside;  // per interval
  std::vector<Move> moves;
  bool atPatternChanges = false;      // else halves by the error estimate
  const KronrodRule* rule = nullptr;  // of every new interval and every old one, when given

  explicit Cuts(std::size_t intervals) : inside(intervals) {}
  bool Any() const {
    if (!moves.empty()) return true;
    for (const std::vector<double>& points : inside) {
      if (!points.empty()) return true;
    }
    return false;
  }
};

// The cuts where the flow pattern changes, and the moves of cuts made for
// a change that has since drifted with the flow rate.
void DieIteration::CutAtPatternChanges(Cuts& cuts) {
  for (double z : PatternChanges()) {
    // The nearest boundary between intervals, and how long its neighbours are.
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < intervals_.size(); ++k) {
      if (std::fabs(intervals_[k].start - z) < std::fabs(intervals_[nearest].start - z)) nearest = k;
    }
    const double boundary = intervals_[nearest].start;
    const double shorter =
        std::min(intervals_[nearest].end - intervals_[nearest].start,
                 nearest > 0 ? intervals_[nearest - 1].end - intervals_[nearest - 1].start : kInfinity);
    const double offset = std::fabs(z - boundary);
    // A change found again where the die was cut for it: left alone when
    // close enough for the sums not to notice (a kink 1e-5 of the interval
    // inside it costs about 1e-15), moved when it drifted with Q, but only a
    // few times, for the move itself shifts Q and with it the change.
    if (offset <= 1e-5 * shorter) continue;
    if (intervals_[nearest].cutAtChange && offset <= 0.1 * shorter) {
      if (intervals_[nearest].moves < kMovesCap) cuts.moves.push_back({nearest, z});
      continue;
    }
    for (std::size_t k = 0; k < intervals_.size(); ++k) {
      if (z > intervals_[k].start && z < intervals_[k].end) cuts.inside[k].push_back(z);
    }
  }
  cuts.atPatternChanges = cuts.Any();
}

// Halves every interval whose Kronrod-Gauss difference takes more than its
// share of the tolerance. False when the integrals meet the tolerance as
// they are.
bool DieIteration::CutByErrorEstimate(const DieSums& sums, Cuts& cuts) const {
  const double length = params_.DieLength1 + params_.DieLength2;
  // An error e in the inlet pressure moves Q by e / slope.
  const double pressureBudget = tolerance_ * flowRate_ * slope_;
  const double stressBudget = tolerance_ * sums.wireStressSize;
  double pressureError = 0, stressError = 0;
  for (std::size_t k = 0; k < intervals_.size(); ++k) {
    const Interval& interval = intervals_[k];
    double pressure = 0, stress = 0;
    for (std::size_t i = 0; i < interval.Size(); ++i) {
      const double difference = interval.rule->weight[i] - interval.rule->gaussWeight[i];
      pressure += difference * interval.nodes[i].solution.constants.gradient;
      stress += difference * WireStress(interval.nodes[i]);
    }
    const double half = 0.5 * (interval.end - interval.start);
    pressure = std::fabs(half * pressure);
    stress = std::fabs(half * stress);
    pressureError += pressure;
    stressError += stress;
    const double share = (interval.end - interval.start) / length;
    if (pressure > share * pressureBudget || stress > share * stressBudget) {
      cuts.inside[k].push_back(0.5 * (interval.start + interval.end));
    }
  }
  return !(pressureError <= pressureBudget && stressError <= stressBudget);
}

// The intervals after the cuts and moves, each child starting from its
// parent's series.
void DieIteration::ApplyCuts(Cuts& cuts) {
  const std::vector<AxialInterval> series = Series();
  // Each interval's new range: its own, with moved ends.
  std::vector<double> starts(intervals_.size()), ends(intervals_.size());
  std::vector<bool> moved(intervals_.size(), false);
  std::vector<int> moveCounts(intervals_.size());
  for (std::size_t k = 0; k < intervals_.size(); ++k) {
    starts[k] = intervals_[k].start;
    ends[k] = intervals_[k].end;
    moveCounts[k] = intervals_[k].moves;
  }
  for (const Cuts::Move& move : cuts.moves) {
    ++moveCounts[move.interval];
    starts[move.interval] = move.to;
    ends[move.interval - 1] = move.to;
    moved[move.interval] = moved[move.interval - 1] = true;
  }
  std::vector<Interval> refined;
  for (std::size_t k = 0; k < intervals_.size(); ++k) {
    const Interval& parent = intervals_[k];
    std::vector<double>& points = cuts.inside[k];
    std::sort(points.begin(), points.end());
    double start = starts[k];
    bool atChange = parent.cutAtChange;
    const KronrodRule& rule = cuts.rule != nullptr ? *cuts.rule : *parent.rule;
    for (double z : points) {
      if (z <= start || z >= ends[k]) continue;
      refined.push_back(Child(parent, series[k], start, z, rule));
      refined.back().cutAtChange = atChange;
      atChange = cuts.atPatternChanges;
      start = z;
    }
    if (start == parent.start && ends[k] == parent.end && !moved[k] && &rule == parent.rule) {
      refined.push_back(parent);
    } else {
      refined.push_back(Child(parent, series[k], start, ends[k], rule));
      refined.back().cutAtChange = atChange;
      if (start == starts[k]) refined.back().moves = moveCounts[k];
    }
  }
  if (refined.size() > kIntervalCap) {
    throw SearchLimitReached(MethodSubject(method_) + "'s axial integrals did not meet the tolerance " +
                             SixDigitText(tolerance_) + " with " + std::to_string(kIntervalCap) + " intervals.");
  }
  intervals_ = std::move(refined);
}

void DieIteration::Cut(const std::vector<double>& at, const KronrodRule& rule) {
  Cuts cuts(intervals_.size());
  cuts.rule = &rule;
  for (double z : at) {
    for (std::size_t k = 0; k < intervals_.size(); ++k) {
      if (z > intervals_[k].start && z < intervals_[k].end) cuts.inside[k].push_back(z);
    }
  }
  ApplyCuts(cuts);
}

// Cuts the die where the flow pattern changes; failing that, halves the
// intervals whose error estimate is too large. False when the integrals
// meet the tolerance as they are.
bool DieIteration::Refine(const DieSums& sums) {
  Cuts cuts(intervals_.size());
  CutAtPatternChanges(cuts);
  if (!cuts.atPatternChanges && !CutByErrorEstimate(sums, cuts)) return false;
  ApplyCuts(cuts);
  return true;
}

std::vector<AxialInterval> DieIteration::Series() const {
  std::vector<AxialInterval> series(intervals_.size());
  double pressure = 0;  // at the exit
  for (std::size_t k = intervals_.size(); k-- > 0;) {
    const Interval& interval = intervals_[k];
    std::array<double, KronrodRule::kMaxSize> g{}, c{}, dg{}, dc{};
    double integral = 0;
    for (std::size_t i = 0; i < interval.Size(); ++i) {
      const SectionSolution& s = interval.nodes[i].solution;
      g[i] = s.constants.gradient;
      c[i] = s.constants.constant;
      dg[i] = s.dGdQ;
      dc[i] = s.dC1dQ;
      integral += Weighted(interval, i) * g[i];
    }
    AxialInterval& out = series[k];
    out.start = interval.start;
    out.end = interval.end;
    out.gradient = LegendreSeries::Through(*interval.rule, g);
    out.constant = LegendreSeries::Through(*interval.rule, c);
    out.dGdQ = LegendreSeries::Through(*interval.rule, dg);
    out.dC1dQ = LegendreSeries::Through(*interval.rule, dc);
    out.endPressure = pressure;
    pressure -= integral;
  }
  return series;
}

DieSums DieIteration::Solve() {
  // Start from the last flow rate, or the Newtonian drag flow through the exit.
  double flowRate = flowRate_;
  if (!(flowRate > 0)) {
    const double R = params_.WireRadius, R3 = params_.DieRadius3;
    flowRate = kPi * params_.WireSpeed * ((R3 - R) * (R3 + R) / (2 * std::log(R3 / R)) - R * R);
  }
  DieSums sums;
  for (;;) {
    flowRate_ = SolveFlowRate(flowRate);
    flowRate = flowRate_;
    sums = Sum();
    if (!Refine(sums)) break;
  }
  return sums;
}

}  // namespace

struct DieFlow::Impl {
  DieIteration iteration;
};

DieFlow::DieFlow(CalculationContext& context, CalculationView& view, Method method, double tolerance,
                 std::shared_ptr<const MeltAlongDie> melt, const std::vector<double>& cuts)
    : impl_(std::make_unique<Impl>(Impl{DieIteration(context, view, method, tolerance, std::move(melt), cuts)})) {}
DieFlow::~DieFlow() = default;
void DieFlow::SetMelt(std::shared_ptr<const MeltAlongDie> melt) { impl_->iteration.SetMelt(std::move(melt)); }
void DieFlow::Cut(const std::vector<double>& cuts, AxialRule rule) {
  impl_->iteration.Cut(cuts, rule == AxialRule::Short ? ShortKronrod() : Kronrod());
}
void DieFlow::SetTolerance(double tolerance) { impl_->iteration.SetTolerance(tolerance); }
void DieFlow::SetQuadraticSettling(bool on) { impl_->iteration.SetQuadraticSettling(on); }
DieSums DieFlow::Solve() { return impl_->iteration.Solve(); }
double DieFlow::FlowRate() const { return impl_->iteration.FlowRate(); }
int DieFlow::Passes() const { return impl_->iteration.Passes(); }
std::uint64_t DieFlow::Evaluations() const { return impl_->iteration.Evaluations(); }
std::vector<FlowNode> DieFlow::Nodes() const { return impl_->iteration.Nodes(); }
std::shared_ptr<const DieSolution> DieFlow::Field() const { return impl_->iteration.Field(); }

void ValidateDieInputs(const ParameterSet& p, Method method, double tolerance) {
  constexpr double kMaxStations = 200000;  // 1000 cm of die
  const auto require = [](bool ok, const std::string& message) {
    if (!ok) throw CalculationError(message);
  };
  require(p.DieLength1 + p.DieLength2 > 0,
          "The die has no length: L1 + L2 = " + SixDigitText(p.DieLength1 + p.DieLength2) + " cm.");
  require(RoundHalfEven((static_cast<Real>(p.DieLength1) + p.DieLength2) / kStationSpacing) <= kMaxStations,
          "The die is too long for the station table: L1 + L2 = " + SixDigitText(p.DieLength1 + p.DieLength2) +
              " cm, at most " + SixDigitText(static_cast<double>(kMaxStations * kStationSpacing)) + " cm.");
  const std::optional<std::string> toleranceProblem = ToleranceProblem(method, tolerance);
  require(!toleranceProblem, toleranceProblem.value_or(""));
}

}  // namespace veltrano::continuum
