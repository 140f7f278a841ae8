#include "fit/melt_fit.h"

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "fit/fit_model.h"
#include "fit/starting_points.h"
#include "model/arithmetic.h"

namespace veltrano {

namespace {

using fit::FitModel;
using fit::FreeNumber;
using fit::Matrix;
using fit::Scale;
using fit::Slot;
using fit::Vector;
using Values = std::array<double, fit::kSlotCount>;

// Below this ratio of the smallest to the largest singular value of the
// Jacobian (its columns scaled to unit length), a direction of the numbers
// leaves the residuals unchanged to the precision of the data's logarithms.
constexpr double kUndetermined = 1e-10;
// An end this close to a perfect fit needs no further start.
constexpr double kExactRms = 1e-12;

// The progress of every search of one fit, told to its watch.
struct Watched {
  const FitWatch& watch;
  FitProgress progress{FitProgress::Stage::Fitting};

  // After each evaluation: a stop asked for leaves through the search as
  // CalculationCancelled (Eigen's solver holds nothing but its own vectors).
  void Evaluated() {
    ++progress.evaluations;
    watch.Report(progress);
  }
};

struct Functor : Eigen::DenseFunctor<double> {
  Functor(const FitModel& model, const RheometerData& data, Watched& watched)
      : DenseFunctor(model.FreeCount(), static_cast<int>(data.points.size())),
        model(model),
        data(data),
        watched(watched) {}
  int operator()(const Vector& q, Vector& residuals) const {
    model.Residuals(q, data, residuals);
    watched.Evaluated();
    return 0;
  }
  int df(const Vector& q, Matrix& jacobian) const {
    model.Jacobian(q, data, jacobian);
    watched.Evaluated();
    return 0;
  }
  const FitModel& model;
  const RheometerData& data;
  Watched& watched;
};

struct Search {
  Vector q;
  double cost = std::numeric_limits<double>::infinity();  // sum of squared residuals
  bool settled = false;
  int evaluations = 0;
};

Search Minimize(const FitModel& model, const RheometerData& data, Vector q, Watched& watched) {
  Functor functor(model, data, watched);
  Eigen::LevenbergMarquardt<Functor> lm(functor);
  // Tight: noise-free data must give their parameters to a few units in
  // the last place of the logarithms; MINPACK ends at the precision of a
  // double anyway (its "tolerance too small" statuses).
  lm.setFtol(1e-14);
  lm.setXtol(1e-14);
  lm.setMaxfev(200 * (model.FreeCount() + 1));
  const Eigen::LevenbergMarquardtSpace::Status status = lm.minimize(q);
  Search search;
  search.q = q;
  search.evaluations = static_cast<int>(lm.nfev() + lm.njev());
  Vector residuals;
  model.Residuals(q, data, residuals);
  search.cost = residuals.squaredNorm();
  using Eigen::LevenbergMarquardtSpace::Status;
  search.settled = status != Status::ImproperInputParameters && status != Status::TooManyFunctionEvaluation &&
                   status != Status::UserAsked && std::isfinite(search.cost);
  return search;
}

std::string NamesText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  }
  return text;
}

std::vector<FreeNumber> FreeNumbers(const FitRequest& request, ShiftKind shift, bool criticalRateFree,
                                    double wlfOffset) {
  std::vector<FreeNumber> free;
  const bool infinite = request.fitInfiniteShearViscosity;
  switch (request.model) {
    case ViscosityModel::TruncatedPowerLaw:
      free = {{Slot::Eta0}, {Slot::N}};
      if (criticalRateFree) free.insert(free.begin() + 1, {Slot::Gammacr});
      break;
    case ViscosityModel::PowerLaw:
      free = {{Slot::K}, {Slot::N}};
      break;
    case ViscosityModel::CarreauYasuda:
      free = {{Slot::Eta0}, {Slot::Lambda}, {Slot::N}, {Slot::A}};
      if (infinite) free.insert(free.begin() + 1, {Slot::EtaInf});
      break;
    case ViscosityModel::Cross:
      free = {{Slot::Eta0}, {Slot::N, Scale::Logit}, {Slot::Lambda}};
      if (infinite) free.insert(free.begin() + 1, {Slot::EtaInf});
      break;
  }
  switch (shift) {
    case ShiftKind::None:
      break;
    case ShiftKind::Arrhenius:
      free.push_back({Slot::ActivationEnergy});
      break;
    case ShiftKind::Wlf:
      free.push_back({Slot::C1});
      free.push_back({Slot::C2, Scale::OffsetLog, wlfOffset});
      break;
    case ShiftKind::Exponential:
      free.push_back({Slot::B});
      break;
  }
  return free;
}

ShiftKind ShiftOf(const FitRequest& request, std::size_t temperatures) {
  return request.shift.value_or(temperatures > 1 ? ShiftKind::Arrhenius : ShiftKind::None);
}

int ShiftConstants(ShiftKind kind) { return kind == ShiftKind::None ? 0 : kind == ShiftKind::Wlf ? 2 : 1; }

std::string TemperaturesText(const std::vector<double>& temperatures) {
  std::string text;
  constexpr std::size_t kShown = 6;
  for (std::size_t k = 0; k < std::min(kShown, temperatures.size()); ++k) {
    text += (k == 0 ? "" : ", ") + SixDigitText(temperatures[k]);
  }
  if (temperatures.size() > kShown) text += ", ...";
  return text + " degC";
}

// The fitted numbers that a direction the data cannot see moves most.
std::vector<std::string> Undetermined(const FitModel& model, const Matrix& jacobian) {
  const int count = model.FreeCount();
  Vector norms(count);
  for (int k = 0; k < count; ++k) norms[k] = jacobian.col(k).norm();
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    if (!(norms[k] > 0)) names.emplace_back(fit::SlotName(model.Free()[k].slot));
  }
  if (!names.empty()) return names;
  const Matrix scaled = jacobian * norms.cwiseInverse().asDiagonal();
  const Eigen::JacobiSVD<Matrix> svd(scaled, Eigen::ComputeThinV);
  const Vector& singular = svd.singularValues();
  if (singular[count - 1] >= kUndetermined * singular[0]) return names;
  const Vector direction = svd.matrixV().col(count - 1);
  std::vector<std::pair<double, int>> moved;
  moved.reserve(count);
  for (int k = 0; k < count; ++k) moved.emplace_back(-std::abs(direction[k]), k);
  std::sort(moved.begin(), moved.end());
  for (const auto& [weight, k] : moved) {
    if (-weight >= 0.3 || names.empty()) names.emplace_back(fit::SlotName(model.Free()[k].slot));
  }
  return names;
}

// The standard error of each fitted number on its own scale.
Vector StandardErrors(const FitModel& model, const Vector& q, const Matrix& jacobian, double cost, int points) {
  const int count = model.FreeCount();
  Vector norms(count);
  for (int k = 0; k < count; ++k) norms[k] = jacobian.col(k).norm();
  const Matrix scaled = jacobian * norms.cwiseInverse().asDiagonal();
  const Eigen::JacobiSVD<Matrix> svd(scaled, Eigen::ComputeThinV);
  // (J^T J)^-1 = D V S^-2 V^T D, D the column scaling.
  const Matrix inverse =
      svd.matrixV() * svd.singularValues().cwiseAbs2().cwiseInverse().asDiagonal() * svd.matrixV().transpose();
  const double variance = cost / (points - count);
  const Vector derivatives = model.ScaleDerivatives(q);
  Vector errors(count);
  for (int k = 0; k < count; ++k) {
    errors[k] = std::abs(derivatives[k]) * std::sqrt(variance * inverse(k, k)) / norms[k];
  }
  return errors;
}

double RmsLogError(const FitModel& model, const Vector& q, const RheometerData& data) {
  double sum = 0;
  for (const RheometerPoint& point : data.points) {
    const double error = model.LogViscosity(q, point.temperature, point.shearRate) - std::log(point.viscosity);
    sum += error * error;
  }
  return std::sqrt(sum / static_cast<double>(data.points.size()));
}

// The best end of the searches from every start.
Search BestSearch(const FitModel& model, const RheometerData& data, const std::vector<Values>& starts,
                  FitOutcome& outcome, Watched& watched) {
  Search best;
  watched.progress.starts = outcome.starts + static_cast<int>(starts.size());
  for (const Values& start : starts) {
    watched.progress.start = outcome.starts + 1;
    const Search search = Minimize(model, data, model.Scaled(start), watched);
    ++outcome.starts;
    outcome.evaluations += search.evaluations;
    if (search.settled && (!best.settled || search.cost < best.cost)) best = search;
    if (best.settled && best.cost <= kExactRms * kExactRms * static_cast<double>(data.points.size())) break;
  }
  return best;
}

double SmallestShiftedRate(const FitModel& model, const Vector& q, const RheometerData& data) {
  double smallest = std::numeric_limits<double>::infinity();
  for (const RheometerPoint& point : data.points) {
    smallest = std::min(smallest, std::exp(model.LogShift(q, point.temperature)) * point.shearRate);
  }
  return smallest;
}

void CheckRequest(const FitRequest& request) {
  if (request.referenceTemperature) {
    const QuantityRule rule{"reference_temperature", "reference temperature", "degC", Bound::Temperature};
    if (auto problem = QuantityProblem(rule, rule.name, *request.referenceTemperature)) {
      throw InvalidInputError(*problem);
    }
  }
  if (request.standardShearRate) {
    const QuantityRule rule{"gamma0", "standard shear rate", "1/s", Bound::Positive};
    if (auto problem = QuantityProblem(rule, rule.name, *request.standardShearRate)) throw InvalidInputError(*problem);
  }
}

}  // namespace

std::vector<std::string> FittedNames(const FitRequest& request, int temperatures) {
  std::vector<std::string> names;
  for (const FreeNumber& number :
       FreeNumbers(request, ShiftOf(request, static_cast<std::size_t>(temperatures)), true, 0)) {
    names.emplace_back(fit::SlotName(number.slot));
  }
  return names;
}

FitOutcome FitMelt(const RheometerData& data, const FitRequest& request, const FitWatch& watch) {
  CheckRequest(request);
  FitOutcome outcome;
  Watched watched{watch};
  const std::vector<double> temperatures = DistinctTemperatures(data);
  const ShiftKind shift = ShiftOf(request, temperatures.size());
  const std::string shiftName(InfoOf(shift).name);
  if (!request.shift) {
    outcome.notes.push_back("The temperature shift is " + shiftName +
                            (temperatures.size() > 1 ? ", the default for data at several temperatures."
                                                     : ", the default for data at one temperature."));
  }
  if (shift != ShiftKind::None && static_cast<int>(temperatures.size()) < ShiftConstants(shift) + 1) {
    throw RheometerDataError(
        0, temperatures.size() == 1
               ? "The data hold one temperature only (" + TemperaturesText(temperatures) + "); the " + shiftName +
                     " temperature shift needs data at two temperatures or more. Fit them with the shift none."
               : "The data hold " + std::to_string(temperatures.size()) + " temperatures (" +
                     TemperaturesText(temperatures) + "); the " + shiftName + " temperature shift has " +
                     std::to_string(ShiftConstants(shift)) + " constants and needs data at " +
                     std::to_string(ShiftConstants(shift) + 1) + " temperatures or more.");
  }
  if (shift == ShiftKind::None && temperatures.size() > 1) {
    outcome.notes.push_back("The data's " + std::to_string(temperatures.size()) +
                            " temperatures are fitted as one curve: the shift none leaves temperature out.");
  }

  double reference = 0;
  if (request.referenceTemperature) {
    reference = *request.referenceTemperature;
  } else {
    reference = temperatures[(temperatures.size() - 1) / 2];
    if (temperatures.size() > 1) {
      outcome.notes.push_back("The reference temperature " + SixDigitText(reference) + " degC is the " +
                              (temperatures.size() % 2 == 1 ? "median of the data's temperatures."
                                                            : "lower of the data's two middle temperatures."));
    }
  }
  Values fixed{};
  if (request.model == ViscosityModel::TruncatedPowerLaw) {
    double gamma0 = 0;
    if (request.standardShearRate) {
      gamma0 = *request.standardShearRate;
    } else {
      double sum = 0;
      for (const RheometerPoint& point : data.points) sum += std::log10(point.shearRate);
      gamma0 = std::pow(10.0, std::round(sum / static_cast<double>(data.points.size())));
      outcome.notes.push_back("The standard shear rate gamma0 = " + SixDigitText(gamma0) +
                              " 1/s is the power of ten nearest the geometric mean of the data's shear rates.");
    }
    fixed[static_cast<int>(Slot::Gamma0)] = gamma0;
  }
  // C2 + T - T_ref > 0 at the lowest temperature.
  const double wlfOffset = std::max(0.0, reference - temperatures.front());

  const auto build = [&](bool criticalRateFree) {
    return FitModel(request.model, shift, reference, fixed, FreeNumbers(request, shift, criticalRateFree, wlfOffset));
  };
  FitModel model = build(true);
  const int count = model.FreeCount();
  std::vector<std::string> names;
  for (const FreeNumber& number : model.Free()) names.emplace_back(fit::SlotName(number.slot));
  if (static_cast<int>(data.points.size()) < count + 1) {
    throw RheometerDataError(
        0, "The data hold " + std::to_string(data.points.size()) + (data.points.size() == 1 ? " point" : " points") +
               ", too few to fit the " + std::to_string(count) + " numbers " + NamesText(names) +
               " and estimate their errors: the fit needs " + std::to_string(count + 1) + " points or more.");
  }

  Search best = BestSearch(model, data, fit::StartingPoints(model, data), outcome, watched);
  if (!best.settled) {
    throw FitError("The fit of the " + std::string(InfoOf(request.model).name) + " model did not settle from any of " +
                   std::to_string(outcome.starts) + " starts: the data may not determine all of " + NamesText(names) +
                   ". Fit a model with fewer parameters, or add data over a wider range of shear rates.");
  }
  // A break below every point is no break the data show: the power branch alone.
  if (request.model == ViscosityModel::TruncatedPowerLaw &&
      model.Values(best.q)[static_cast<int>(Slot::Gammacr)] < SmallestShiftedRate(model, best.q, data)) {
    Values start = model.Values(best.q);
    fixed[static_cast<int>(Slot::Gammacr)] = 0;
    start[static_cast<int>(Slot::Gammacr)] = 0;
    model = build(false);
    best = BestSearch(model, data, {start}, outcome, watched);
    outcome.notes.emplace_back("The data show no Newtonian plateau: gammacr = 0, the power branch alone.");
    if (!best.settled) throw FitError("The fit of the power branch of the truncated power law did not settle.");
    names.erase(std::find(names.begin(), names.end(), "gammacr"));
  }

  Matrix jacobian;
  model.Jacobian(best.q, data, jacobian);
  if (const std::vector<std::string> undetermined = Undetermined(model, jacobian); !undetermined.empty()) {
    throw FitError("The data do not determine " + NamesText(undetermined) + " of the " +
                   std::string(InfoOf(request.model).name) + " model" +
                   (shift == ShiftKind::None ? "" : " with the " + shiftName + " shift") +
                   ": over the data's shear rates and temperatures their effects on the viscosity are the same. Fit "
                   "a model with fewer parameters, or add data over a wider range.");
  }
  const Vector errors = StandardErrors(model, best.q, jacobian, best.cost, static_cast<int>(data.points.size()));

  const Values values = model.Values(best.q);
  MeltDescription& melt = outcome.melt;
  melt.name = request.name;
  melt.model = request.model;
  for (const QuantityRule& rule : InfoOf(request.model).parameters) {
    for (int slot = 0; slot < fit::kSlotCount; ++slot) {
      const Slot s = static_cast<Slot>(slot);
      if (fit::SlotName(s) == rule.name && !fit::IsShiftSlot(s)) melt.parameters[std::string(rule.name)] = values[slot];
    }
  }
  melt.shift.kind = shift;
  for (const QuantityRule& rule : InfoOf(shift).fields) {
    if (rule.name == "reference_temperature") {
      melt.shift.values["reference_temperature"] = reference;
      continue;
    }
    for (int slot = 0; slot < fit::kSlotCount; ++slot) {
      if (fit::SlotName(static_cast<Slot>(slot)) == rule.name) melt.shift.values[std::string(rule.name)] = values[slot];
    }
  }
  melt.source = request.source;
  melt.temperatureRange = std::array<double, 2>{temperatures.front(), temperatures.back()};
  FitSummary summary;
  for (int k = 0; k < model.FreeCount(); ++k) {
    summary.standardErrors[std::string(fit::SlotName(model.Free()[k].slot))] = errors[k];
  }
  summary.rmsLogError = RmsLogError(model, best.q, data);
  summary.points = static_cast<int>(data.points.size());
  melt.fit = summary;
  if (const std::optional<MeltProblem> problem = MeltDescriptionProblem(melt)) {
    throw FitError("The fitted melt breaks a rule of melt descriptions: " + problem->message);
  }
  return outcome;
}

}  // namespace veltrano
