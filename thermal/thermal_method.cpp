#include "thermal/thermal_method.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "continuum/cross_section.h"
#include "continuum/die_extremes.h"
#include "continuum/die_flow.h"
#include "continuum/die_solution.h"
#include "model/arithmetic.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "model/method.h"
#include "model/temperature_shift.h"
#include "thermal/energy_march.h"

namespace veltrano {

namespace {

using continuum::DieFlow;
using continuum::DieSolution;
using continuum::DieSums;
using continuum::SectionMelt;
using continuum::StressConstants;

constexpr double kPi = 3.141592653589793238462643383279502884;
// Coupling iterations: a melt whose viscosity halves every few kelvin
// settles in some five to fifteen; more means the heating runs away or the
// tolerance lies below the field's round-off.
constexpr int kCouplingCap = 100;
// The cells' fluxes of a section add up to its flow rate to the
// quadrature's round-off; more than this is a fault, not round-off.
constexpr double kFluxMismatch = 1e-7;
// The loosest tolerance of a flow solve while the coupling has not settled.
constexpr double kLooseTolerance = 1e-4;
constexpr double kFlowShare = 1e-2;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kRoundOffUnits = 32;

void Require(bool ok, const std::string& message) {
  if (!ok) throw CalculationError(message);
}

// The energy grid: cell faces and centres in xi = (r - R) / (Rd - R), and
// the stations along the die.
struct EnergyGrid {
  double wireRadius = 0;
  std::vector<double> faces;
  std::vector<double> centres;
  std::vector<double> z;
  std::vector<double> bore;

  int Cells() const { return static_cast<int>(centres.size()); }
  int Slabs() const { return static_cast<int>(z.size()) - 1; }
  // The slab holding z and z's place in it, 0 to 1.
  std::pair<int, double> Locate(double z0) const {
    const auto it = std::upper_bound(z.begin(), z.end(), z0);
    int k = static_cast<int>(it - z.begin()) - 1;
    k = std::clamp(k, 0, Slabs() - 1);
    const double t = std::clamp((z0 - z[k]) / (z[k + 1] - z[k]), 0.0, 1.0);
    return {k, t};
  }
};

EnergyGrid MakeGrid(const ParameterSet& params, const ThermalGrid& settings) {
  Require(settings.cells >= 2 && settings.cells <= 2000 && settings.slabs >= 2 && settings.slabs <= 100000 &&
              settings.grading >= 0 && settings.grading < 1,
          "The thermal method's grid must have 2 to 2000 cells, 2 to 100000 slabs and a grading from 0 to below 1.");
  EnergyGrid grid;
  grid.wireRadius = params.WireRadius;
  grid.faces = thermal::GradedFaces(settings.cells, settings.grading);
  for (int i = 0; i < settings.cells; ++i) grid.centres.push_back(0.5 * (grid.faces[i] + grid.faces[i + 1]));
  // The slabs shared among the tapers by their lengths, at least two each.
  const double lengths[2] = {std::max(params.DieLength1, 0.0), std::max(params.DieLength2, 0.0)};
  const double total = lengths[0] + lengths[1];
  grid.z.push_back(0);
  double start = 0;
  for (double length : lengths) {
    if (length <= 0) continue;
    const int slabs = std::max(2, static_cast<int>(std::lround(settings.slabs * length / total)));
    for (int k = 1; k <= slabs; ++k) grid.z.push_back(k == slabs ? start + length : start + length * k / slabs);
    start += length;
  }
  for (double z : grid.z) grid.bore.push_back(continuum::BoreRadiusAt(params, z));
  return grid;
}

struct Boundaries {
  thermal::WallCondition wire, wall;
};

// The temperatures the march carried through each station, and between
// the stations linear in z, across the gap linear in xi through the cell
// centres and the held walls (an adiabatic wall takes its cell's value).
class GridTemperatures final : public TemperatureField {
 public:
  // `flux`: the cells' axial volume fluxes at the stations (cm3/s), adding
  // up to `flowRate` at each; empty for a field not yet carried by a flow,
  // whose mean is the plain one of its cells.
  GridTemperatures(std::shared_ptr<const EnergyGrid> grid, std::vector<double> station, Boundaries boundaries,
                   const std::vector<double>& flux = {}, double flowRate = 0)
      : grid_(std::move(grid)), station_(std::move(station)), boundaries_(boundaries) {
    nodes_.push_back(0);
    nodes_.insert(nodes_.end(), grid_->centres.begin(), grid_->centres.end());
    nodes_.push_back(1);
    const int n = grid_->Cells();
    for (int k = 0; k <= grid_->Slabs(); ++k) {
      double sum = 0;
      for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(k) * n + i;
        sum += flux.empty() ? station_[at] : flux[at] * station_[at];
      }
      mean_.push_back(flux.empty() ? sum / n : sum / flowRate);
    }
  }

  const EnergyGrid& Grid() const { return *grid_; }
  const std::vector<double>& Nodes() const { return nodes_; }

  // The temperatures at the nodes at z.
  std::vector<double> Profile(double z) const {
    const auto [k, t] = grid_->Locate(z);
    const int n = grid_->Cells();
    std::vector<double> values(static_cast<std::size_t>(n) + 2);
    for (int i = 0; i < n; ++i) {
      const double a = station_[static_cast<std::size_t>(k) * n + i];
      const double b = station_[static_cast<std::size_t>(k + 1) * n + i];
      values[i + 1] = a + t * (b - a);
    }
    values.front() = boundaries_.wire.adiabatic ? values[1] : boundaries_.wire.temperature;
    values.back() = boundaries_.wall.adiabatic ? values[n] : boundaries_.wall.temperature;
    return values;
  }

  double At(double r, double z) const override { return Interpolate(Profile(z), Xi(r, z)); }
  // The heat the cells carry through each station over the flow rate, and
  // linear in z between stations as the field.
  double MeanAt(double z) const override {
    const auto [k, t] = grid_->Locate(z);
    return t == 1 ? mean_[k + 1] : mean_[k] + t * (mean_[k + 1] - mean_[k]);
  }
  const std::vector<double>& Stations() const { return station_; }

  double Xi(double r, double z) const {
    const auto [k, t] = grid_->Locate(z);
    const double bore = grid_->bore[k] + t * (grid_->bore[k + 1] - grid_->bore[k]);
    return std::clamp((r - grid_->wireRadius) / (bore - grid_->wireRadius), 0.0, 1.0);
  }

  double Interpolate(const std::vector<double>& values, double xi) const {
    const auto it = std::upper_bound(nodes_.begin(), nodes_.end(), xi);
    const std::size_t j = std::clamp<std::size_t>(static_cast<std::size_t>(it - nodes_.begin()), 1, nodes_.size() - 1);
    const double t = (xi - nodes_[j - 1]) / (nodes_[j] - nodes_[j - 1]);
    return values[j - 1] + t * (values[j] - values[j - 1]);
  }

 private:
  std::shared_ptr<const EnergyGrid> grid_;
  std::vector<double> station_;
  Boundaries boundaries_;
  std::vector<double> nodes_;
  std::vector<double> mean_;  // at the stations
};

// The melt at the temperatures of the field: aT(T(r, z)), ln aT linear in
// r between the temperature nodes.
class HeatedMelt final : public continuum::MeltAlongDie {
 public:
  HeatedMelt(std::shared_ptr<const MeltLaw> law, TemperatureShift shift,
             std::shared_ptr<const GridTemperatures> temperatures)
      : law_(std::move(law)), shift_(std::move(shift)), logShift_(shift_), temperatures_(std::move(temperatures)) {}

  SectionMelt At(double z) const override {
    const EnergyGrid& grid = temperatures_->Grid();
    const auto [k, t] = grid.Locate(z);
    const double bore = grid.bore[k] + t * (grid.bore[k + 1] - grid.bore[k]);
    const double width = bore - grid.wireRadius;
    const std::vector<double>& nodes = temperatures_->Nodes();
    auto radial = std::make_shared<continuum::RadialShift>();
    radial->radius.reserve(nodes.size());
    for (double xi : nodes) radial->radius.push_back(grid.wireRadius + xi * width);
    radial->radius.back() = bore;
    radial->logFactor = temperatures_->Profile(z);
    double typical = 0;
    for (double& value : radial->logFactor) {
      const double T = value;
      value = logShift_.At(T);
      // Beyond this aT or 1 / aT leaves the range of a double.
      if (!(std::fabs(value) < kLargestLogShift)) {
        const std::optional<std::string> why = ShiftProblemAt(shift_, T, "temperature of the melt");
        throw CalculationError("The thermal method reached a temperature of " + SixDigitText(T) +
                               " degC at z = " + SixDigitText(z) + " cm, where the melt's viscosity has no shift: " +
                               why.value_or("its shift factor leaves the range of a double") + ".");
      }
      typical += value;
    }
    typical = std::exp(typical / static_cast<double>(radial->logFactor.size()));
    return {*law_, typical, std::move(radial)};
  }

 private:
  static constexpr double kLargestLogShift = 700;
  std::shared_ptr<const MeltLaw> law_;
  TemperatureShift shift_;
  LogShift logShift_;
  std::shared_ptr<const GridTemperatures> temperatures_;
};

// Anderson's acceleration of the coupling's fixed point x = g(x), x the
// temperatures the flow is solved on and g(x) those the march then gives:
// the next x combines the last few g whose residuals g - x combine to the
// least one. A residual that grew, or residuals too nearly dependent to
// combine, start the history again from the plain step x = g.
class FieldAccelerator {
 public:
  std::vector<double> Next(const std::vector<double>& x, const std::vector<double>& g) {
    const std::size_t size = x.size();
    std::vector<double> f(size);
    for (std::size_t j = 0; j < size; ++j) f[j] = g[j] - x[j];
    const double norm = Norm(f);
    if (!lastF_.empty() && norm < lastNorm_) {
      std::vector<double> df(size), dg(size);
      for (std::size_t j = 0; j < size; ++j) {
        df[j] = f[j] - lastF_[j];
        dg[j] = g[j] - lastG_[j];
      }
      dF_.push_back(std::move(df));
      dG_.push_back(std::move(dg));
      if (dF_.size() > kDepth) {
        dF_.erase(dF_.begin());
        dG_.erase(dG_.begin());
      }
    } else {
      dF_.clear();
      dG_.clear();
    }
    lastF_ = f;
    lastG_ = g;
    lastNorm_ = norm;
    std::vector<double> next = g;
    const std::optional<std::vector<double>> gamma = LeastSquares(f);
    if (!gamma) {
      dF_.clear();
      dG_.clear();
      return next;
    }
    for (std::size_t c = 0; c < gamma->size(); ++c) {
      for (std::size_t j = 0; j < size; ++j) next[j] -= (*gamma)[c] * dG_[c][j];
    }
    return next;
  }

 private:
  static constexpr std::size_t kDepth = 3;

  static double Norm(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x * x;
    return std::sqrt(sum);
  }

  // gamma minimising |f - sum gamma_c dF_c| by Gram-Schmidt; nothing when a
  // column is nearly a combination of the others.
  std::optional<std::vector<double>> LeastSquares(const std::vector<double>& f) const {
    const std::size_t m = dF_.size(), size = f.size();
    std::vector<std::vector<double>> q = dF_;
    std::vector<std::vector<double>> r(m, std::vector<double>(m, 0.0));
    for (std::size_t c = 0; c < m; ++c) {
      const double original = Norm(q[c]);
      for (std::size_t p = 0; p < c; ++p) {
        double dot = 0;
        for (std::size_t j = 0; j < size; ++j) dot += q[p][j] * q[c][j];
        r[p][c] = dot;
        for (std::size_t j = 0; j < size; ++j) q[c][j] -= dot * q[p][j];
      }
      const double length = Norm(q[c]);
      if (!(length > kIndependence * original)) return std::nullopt;
      r[c][c] = length;
      for (double& v : q[c]) v /= length;
    }
    std::vector<double> gamma(m, 0.0);
    for (std::size_t c = m; c-- > 0;) {
      double sum = 0;
      for (std::size_t j = 0; j < size; ++j) sum += q[c][j] * f[j];
      for (std::size_t p = c + 1; p < m; ++p) sum -= r[c][p] * gamma[p];
      gamma[c] = sum / r[c][c];
    }
    return gamma;
  }
  static constexpr double kIndependence = 1e-6;

  std::vector<double> lastF_, lastG_;
  double lastNorm_ = 0;
  std::vector<std::vector<double>> dF_, dG_;
};

class Coupling {
 public:
  Coupling(CalculationContext& context, CalculationView& view, const ThermalGrid& settings)
      : context_(context),
        view_(view),
        params_(context.Params()),
        melt_(*context.Melt()),
        tolerance_(context.Tolerance()),
        grid_(std::make_shared<EnergyGrid>(MakeGrid(context.Params(), settings))),
        axialRule_(settings.axialRule) {
    inlet_ = *context.MeltTemperature();
    auto boundary = [this](const std::optional<BoundaryTemperature>& given) {
      thermal::WallCondition condition{false, inlet_};
      if (given) condition = {given->adiabatic, given->adiabatic ? 0.0 : given->temperature};
      return condition;
    };
    boundaries_ = {boundary(context.Inputs().wireTemperature), boundary(context.Inputs().dieTemperature)};
    // SI to the die's units: J/(m3.K) to J/(cm3.K), W/(m.K) to W/(cm.K).
    heatCapacity_ = *melt_.density * *melt_.heatCapacity * 1e-6;
    conductivity_ = *melt_.thermalConductivity * 1e-2;
    shifted_ = melt_.shift.kind != ShiftKind::None;
  }

  CalculationResult Run();
  int Passes() const { return flow_ ? flow_->Passes() : 0; }

 private:
  std::shared_ptr<const continuum::MeltAlongDie> MeltAt(const std::shared_ptr<const GridTemperatures>& t) const {
    if (!shifted_) return std::make_shared<continuum::UniformMelt>(context_.Law(), context_.ShiftFactor());
    return std::make_shared<HeatedMelt>(context_.Law(), melt_.shift, t);
  }
  // `settle`: the sections' last Newton step (SolveSection).
  thermal::EnergyProblem Problem(const DieSolution& field, double settle);
  // The largest departure of the field from the inlet temperature, K.
  double Rise() const {
    double rise = 0;
    for (double T : temperatures_->Stations()) rise = std::max(rise, std::fabs(T - inlet_));
    return rise;
  }
  // The field's largest change that ends the coupling, K: the tolerance
  // times the rise (at least 1 K), but no less than a few units in the last
  // place of the temperatures, below which the march's round-off (measured:
  // 5 units, 2e-13 K at 220 degC) keeps the field moving.
  double FieldSettle() const {
    double largest = 0;
    for (double T : temperatures_->Stations()) largest = std::max(largest, std::fabs(T));
    return std::max(tolerance_ * std::max(1.0, Rise()), kRoundOffUnits * kEpsilon * largest);
  }
  void CheckBudget() {
    context_.Charge(evaluations_ - charged_);
    charged_ = evaluations_;
    context_.CheckBudget();
  }
  CalculationResult Result(const DieSums& sums, const thermal::EnergySolution& energy,
                           const thermal::EnergyProblem& problem);

  CalculationContext& context_;
  CalculationView& view_;
  const ParameterSet& params_;
  const MeltDescription& melt_;
  double tolerance_;
  std::shared_ptr<const EnergyGrid> grid_;
  continuum::AxialRule axialRule_;
  double inlet_ = 0;
  Boundaries boundaries_;
  double heatCapacity_ = 0, conductivity_ = 0;
  bool shifted_ = false;
  std::unique_ptr<DieFlow> flow_;
  std::shared_ptr<const GridTemperatures> temperatures_;
  std::uint64_t evaluations_ = 0;
  std::uint64_t charged_ = 0;
  int iterations_ = 0;
};

// The cells' axial fluxes at every station and the power dissipated in
// every cell of every slab, from the flow: the rings' integrals at the
// stations and the slabs' middles, Simpson's rule along each slab.
thermal::EnergyProblem Coupling::Problem(const DieSolution& field, double settle) {
  const EnergyGrid& grid = *grid_;
  const int n = grid.Cells(), m = grid.Slabs();
  const double R = grid.wireRadius, U = params_.WireSpeed, Q = field.FlowRate();
  thermal::EnergyProblem problem;
  problem.wireRadius = R;
  problem.faces = grid.faces;
  problem.z = grid.z;
  problem.boreRadius = grid.bore;
  problem.flux.resize(static_cast<std::size_t>(m + 1) * n);
  problem.dissipation.assign(static_cast<std::size_t>(m) * n, 0.0);
  problem.heatCapacity = heatCapacity_;
  problem.conductivity = conductivity_;
  problem.inletTemperature = inlet_;
  problem.wire = boundaries_.wire;
  problem.wall = boundaries_.wall;
  problem.settle = 0.01 * tolerance_ * std::max(1.0, Rise());

  std::vector<double> power(static_cast<std::size_t>(n)), before(static_cast<std::size_t>(n));
  std::vector<double> faces(static_cast<std::size_t>(n) + 1);
  // The rings of the section at z: each cell's flux (into `flux`, when
  // given) and its power per unit length (into `power`), Pa.cm2/s.
  auto rings = [&](double z, double* flux) {
    const continuum::Gap gap = field.GapAt(z);
    const double h = gap.boreRadius - R;
    for (int i = 0; i < n; ++i) faces[i] = R + grid.faces[i] * h;
    faces[n] = gap.boreRadius;
    // Started from the flow's own series, a step apart from the answer.
    const continuum::RingedSection section = continuum::SolveSectionWithRings(
        field.MeltAt(z), gap, Q, field.GuessAt(z), faces, evaluations_, Method::Thermal, settle);
    double u = U, total = 0, size = 0;
    for (int i = 0; i < n; ++i) {
      const double a = faces[i], b = faces[i + 1];
      const continuum::RingSums& s = section.rings[i];
      // 2 pi int r u dr with u(r) = u(a) + int_a^r rate.
      const double q = kPi * ((b - a) * (b + a) * u + b * b * s.rate - s.rateMoment);
      power[i] = 2 * kPi * s.power;
      u += s.rate;
      if (flux != nullptr) flux[i] = q;
      total += q;
      size += std::fabs(q);
    }
    if (flux != nullptr) {
      // The sections are solved to about 1e-12: the sum's last digits are
      // the quadrature's, shared out so that continuity holds exactly.
      if (!(std::fabs(total - Q) <= kFluxMismatch * std::max(size, std::fabs(Q)))) {
        throw CalculationError("The thermal method's rings at z = " + SixDigitText(z) + " cm carry " +
                               SixDigitText(total) + " cm3/s, not the flow rate " + SixDigitText(Q) + " cm3/s.");
      }
      for (int i = 0; i < n; ++i) flux[i] += (Q - total) * std::fabs(flux[i]) / size;
    }
  };
  rings(grid.z[0], &problem.flux[0]);
  for (int k = 0; k < m; ++k) {
    CheckBudget();
    before = power;
    const double dz = grid.z[k + 1] - grid.z[k];
    rings(0.5 * (grid.z[k] + grid.z[k + 1]), nullptr);
    std::vector<double> middle = power;
    rings(grid.z[k + 1], &problem.flux[static_cast<std::size_t>(k + 1) * n]);
    for (int i = 0; i < n; ++i) {
      // Pa.cm3/s to W.
      problem.dissipation[static_cast<std::size_t>(k) * n + i] = 1e-6 * dz * (before[i] + 4 * middle[i] + power[i]) / 6;
    }
  }
  return problem;
}

CalculationResult Coupling::Run() {
  const EnergyGrid& grid = *grid_;
  temperatures_ = std::make_shared<GridTemperatures>(
      grid_, std::vector<double>(static_cast<std::size_t>(grid.Slabs() + 1) * grid.Cells(), inlet_), boundaries_);
  // The first flow sees the melt at the inlet temperature everywhere: the
  // precise method's flow, on its own intervals.
  flow_ = std::make_unique<DieFlow>(context_, view_, Method::Thermal, tolerance_,
                                    std::make_shared<continuum::UniformMelt>(context_.Law(), context_.ShiftFactor()));
  thermal::EnergySolution energy;
  thermal::EnergyProblem problem;
  double lastFlowRate = std::numeric_limits<double>::quiet_NaN();
  // The flow is solved only as closely as the coupling has settled: to a
  // hundredth of the flow rate's last change (at most kLooseTolerance), and
  // to the tolerance itself once the change is that small. Only a flow at
  // the tolerance ends the coupling.
  double flowTolerance = tolerance_;
  // The field the flow is solved on: the march's last, or after the first
  // heated flow, the accelerator's combination of the last few.
  std::shared_ptr<const GridTemperatures> flowField = temperatures_;
  FieldAccelerator accelerator;
  bool onSlabs = false;  // the flow's axial rule cut at every slab
  DieSums sums;
  for (iterations_ = 1;; ++iterations_) {
    if (iterations_ > kCouplingCap) {
      throw SearchLimitReached("The thermal method's flow and temperatures did not settle within " +
                               std::to_string(kCouplingCap) +
                               " iterations: the heating may run away, or the tolerance asks for more than "
                               "this die's temperatures can show; a larger tolerance tells which.");
    }
    flow_->SetTolerance(flowTolerance);
    sums = flow_->Solve();
    const std::shared_ptr<const DieSolution> field = flow_->Field();
    problem = Problem(*field, continuum::RepeatedSectionSettle(flowTolerance));
    energy = thermal::MarchEnergy(problem, iterations_ > 1 ? &energy : nullptr);
    CheckBudget();
    double change = 0;
    for (std::size_t j = 0; j < energy.station.size(); ++j) {
      change = std::max(change, std::fabs(energy.station[j] - flowField->Stations()[j]));
    }
    temperatures_ =
        std::make_shared<GridTemperatures>(grid_, energy.station, boundaries_, problem.flux, field->FlowRate());
    // Without a temperature shift the flow does not feel the heat.
    if (!shifted_) break;
    const double flowRate = flow_->FlowRate();
    const double flowChange = std::fabs(flowRate - lastFlowRate) / flowRate;
    const bool settled = flowTolerance == tolerance_ && flowChange <= tolerance_ && change <= FieldSettle();
    if (settled && onSlabs) break;
    flowTolerance = std::isfinite(flowChange) ? std::clamp(kFlowShare * flowChange, tolerance_, kLooseTolerance)
                                              : std::max(tolerance_, kLooseTolerance);
    lastFlowRate = flowRate;
    // A melt whose viscosity follows the temperature changes along the die
    // only as smoothly as the field, linear between stations. While the
    // flow is solved loosely, the die's own intervals, refined by their
    // error estimate, meet its tolerance all the same (their sections are
    // the fewer); from the first solve closer than that, and always before
    // the coupling ends, the flow's axial rule has an interval per slab.
    if (!onSlabs && (settled || flowTolerance < kLooseTolerance)) {
      flow_->Cut(std::vector<double>(grid.z.begin() + 1, grid.z.end() - 1), axialRule_);
      onSlabs = true;
    }
    if (iterations_ == 1) {
      // Each solve starts next to the last one's flow rate.
      flow_->SetQuadraticSettling(true);
    }
    if (iterations_ == 1) {
      flowField = temperatures_;
    } else {
      flowField = std::make_shared<GridTemperatures>(grid_, accelerator.Next(flowField->Stations(), energy.station),
                                                     boundaries_, problem.flux, field->FlowRate());
    }
    flow_->SetMelt(MeltAt(flowField));
  }
  return Result(sums, energy, problem);
}

CalculationResult Coupling::Result(const DieSums& sums, const thermal::EnergySolution& energy,
                                   const thermal::EnergyProblem& problem) {
  const EnergyGrid& grid = *grid_;
  CalculationResult result;
  result.inputs = params_;
  result.method = Method::Thermal;
  result.tolerance = tolerance_;
  result.converged = true;
  result.passes = flow_->Passes();
  const double R = params_.WireRadius, U = params_.WireSpeed;
  result.flowRate = flow_->FlowRate();
  const double area = result.flowRate / (kPi * U);
  result.coatingThickness = area / (std::sqrt(R * R + area) + R);
  result.wireTension = -2 * kPi * R * sums.wireStressIntegral * 1e-4;
  result.inletPressure = sums.inletPressure;
  continuum::StoreDieExtremes(flow_->Field(), result, evaluations_);

  ThermalResults heat;
  heat.inletTemperature = inlet_;
  heat.wire = {boundaries_.wire.adiabatic, boundaries_.wire.temperature};
  heat.die = {boundaries_.wall.adiabatic, boundaries_.wall.temperature};
  heat.cells = grid.Cells();
  heat.slabs = grid.Slabs();
  heat.couplingIterations = iterations_;
  const int n = grid.Cells(), m = grid.Slabs();
  heat.outletMeanTemperature = temperatures_->MeanAt(grid.z[m]);
  for (double w : problem.dissipation) heat.dissipatedPower += w;
  for (double w : energy.wireHeat) heat.wireHeatFlow += w;
  for (double w : energy.wallHeat) heat.dieHeatFlow += w;
  // The hottest melt, at the stations and the slabs' centres.
  heat.maxTemperature = -std::numeric_limits<double>::infinity();
  auto consider = [&](double T, double z, double xi) {
    if (T > heat.maxTemperature) {
      heat.maxTemperature = T;
      heat.maxTemperatureZ = z;
      heat.maxTemperatureR = R + xi * (continuum::BoreRadiusAt(params_, z) - R);
    }
  };
  for (int k = 0; k <= m; ++k) {
    for (int i = 0; i < n; ++i) {
      consider(energy.Station(k, i), grid.z[k], grid.centres[i]);
      if (k < m) consider(energy.Centre(k, i), 0.5 * (grid.z[k] + grid.z[k + 1]), grid.centres[i]);
    }
  }
  // Br = eta_c U^2 / (k dT) with dT = 1 K: the viscosity at the exit's
  // nominal shear rate U / (R3 - R) and the inlet temperature.
  const double rate = U / (params_.DieRadius3 - R);
  const double viscosity = ShiftedViscosity(*context_.Law(), context_.ShiftFactor(), rate);
  heat.brinkmanNumber = viscosity * (U * 1e-2) * (U * 1e-2) / (conductivity_ * 1e2);
  // Gz = rho c_p Q / (k L).
  heat.graetzNumber = heatCapacity_ * result.flowRate / (conductivity_ * (params_.DieLength1 + params_.DieLength2));
  if (energy.backflow.present) {
    heat.backflow = true;
    heat.backflowZStart = energy.backflow.zStart;
    heat.backflowZEnd = energy.backflow.zEnd;
    heat.backflowGapStart = energy.backflow.xiStart;
    heat.backflowGapEnd = energy.backflow.xiEnd;
  }
  heat.field = temperatures_;
  result.thermal = heat;
  result.viscosityEvaluations = flow_->Evaluations() + evaluations_;

  const double values[] = {result.flowRate,      result.coatingThickness,    result.wireTension,
                           result.inletPressure, heat.outletMeanTemperature, heat.maxTemperature,
                           heat.dissipatedPower, heat.dieHeatFlow,           heat.wireHeatFlow};
  for (double v : values) {
    if (!std::isfinite(v)) throw CalculationError("The thermal method's results left the range of double precision.");
  }
  return result;
}

}  // namespace

CalculationResult SolveThermal(CalculationContext& context, CalculationView& view) {
  return SolveThermal(context, view, ThermalGrid{});
}

CalculationResult SolveThermal(CalculationContext& context, CalculationView& view, const ThermalGrid& grid) {
  const double tolerance = context.Tolerance();
  continuum::ValidateDieInputs(context.Params(), Method::Thermal, tolerance);
  if (const std::optional<InputProblem> problem = ThermalInputProblem(context.Inputs())) {
    throw InvalidInputError(problem->message);
  }
  Coupling coupling(context, view, grid);
  try {
    return coupling.Run();
  } catch (const NoSolution& none) {
    return UnconvergedResult(context.Params(), Method::Thermal, tolerance, none.what(), coupling.Passes());
  }
}

}  // namespace veltrano
