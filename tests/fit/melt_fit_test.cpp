// The fit against data drawn from each model by the melt's own law
// (MeltLaw and ShiftFactor): noise-free data give back their parameters;
// the standard errors against the closed form of a straight-line regression
// and, with noise, against how often they cover the truth; bad data and
// requests refused with messages that say why.
#include "fit/melt_fit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_model.h"
#include "model/melt_law.h"
#include "model/temperature_shift.h"

namespace veltrano {
namespace {

MeltDescription Melt(ViscosityModel model, NamedValues parameters, ShiftKind shift = ShiftKind::None,
                     NamedValues shiftValues = {}) {
  MeltDescription melt;
  melt.name = "drawn";
  melt.model = model;
  melt.parameters = std::move(parameters);
  melt.shift.kind = shift;
  melt.shift.values = std::move(shiftValues);
  return melt;
}

std::vector<double> Rates(double low, double high, int count) {
  std::vector<double> rates;
  rates.reserve(count);
  for (int k = 0; k < count; ++k) rates.push_back(low * std::pow(high / low, static_cast<double>(k) / (count - 1)));
  return rates;
}

// The melt's viscosity at every temperature and rate, times exp(noise).
RheometerData Draw(const MeltDescription& melt, const std::vector<double>& temperatures,
                   const std::vector<double>& rates, double noise = 0, unsigned seed = 1) {
  const MeltLaw law(melt);
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0, noise > 0 ? noise : 1);
  RheometerData data;
  for (double temperature : temperatures) {
    const double factor = ShiftFactor(melt.shift, temperature);
    for (double rate : rates) {
      const double error = noise > 0 ? normal(random) : 0;
      data.points.push_back({temperature, rate, ShiftedViscosity(law, factor, rate) * std::exp(error), 1, 0});
    }
  }
  return data;
}

double RelativeError(double fitted, double truth) {
  return truth == 0 ? std::abs(fitted) : std::abs(fitted / truth - 1);
}

struct Recovery {
  const char* what;
  MeltDescription truth;
  std::vector<double> temperatures;
  double lowRate, highRate;
  FitRequest request;
};

FitRequest Request(ViscosityModel model, std::optional<ShiftKind> shift = std::nullopt) {
  FitRequest request;
  request.model = model;
  request.shift = shift;
  return request;
}

TEST(MeltFitTest, NoiseFreeDataGiveBackTheirParameters) {
  using M = ViscosityModel;
  using S = ShiftKind;
  const std::vector<double> one = {200}, four = {170, 190, 210, 240};
  FitRequest truncated = Request(M::TruncatedPowerLaw);
  truncated.standardShearRate = 100;
  FitRequest truncatedShifted = truncated;
  truncatedShifted.shift = S::Exponential;
  truncatedShifted.referenceTemperature = 200;
  FitRequest withInfinite = Request(M::CarreauYasuda);
  withInfinite.fitInfiniteShearViscosity = true;
  FitRequest crossWlf = Request(M::Cross, S::Wlf);
  crossWlf.referenceTemperature = 200;
  FitRequest carreauWlf = Request(M::CarreauYasuda, S::Wlf);
  carreauWlf.referenceTemperature = 200;
  const Recovery rows[] = {
      {"power law", Melt(M::PowerLaw, {{"K", 8000}, {"n", 0.4}}), one, 1, 1e4, Request(M::PowerLaw)},
      {"power law, Arrhenius",
       Melt(M::PowerLaw, {{"K", 8000}, {"n", 0.4}}, S::Arrhenius,
            {{"activation_energy", 45000}, {"reference_temperature", 210}}),
       four, 1, 1e4, Request(M::PowerLaw)},
      {"truncated", Melt(M::TruncatedPowerLaw, {{"eta0", 900}, {"gamma0", 100}, {"gammacr", 3}, {"n", 0.35}}), one,
       0.01, 1e4, truncated},
      {"truncated, exponential",
       Melt(M::TruncatedPowerLaw, {{"eta0", 900}, {"gamma0", 100}, {"gammacr", 3}, {"n", 0.35}}, S::Exponential,
            {{"b", 0.02}, {"reference_temperature", 200}}),
       four, 0.01, 1e4, truncatedShifted},
      {"truncated without a plateau",
       Melt(M::TruncatedPowerLaw, {{"eta0", 900}, {"gamma0", 100}, {"gammacr", 0}, {"n", 0.35}}), one, 1, 1e4,
       truncated},
      {"Carreau-Yasuda",
       Melt(M::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}), one, 1e-3,
       1e4, Request(M::CarreauYasuda)},
      {"Carreau-Yasuda, Arrhenius",
       Melt(M::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}, S::Arrhenius,
            {{"activation_energy", 45000}, {"reference_temperature", 210}}),
       four, 1e-3, 1e4, Request(M::CarreauYasuda)},
      {"Carreau-Yasuda, WLF",
       Melt(M::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 2.0}}, S::Wlf,
            {{"C1", 4.5}, {"C2", 180}, {"reference_temperature", 200}}),
       four, 1e-3, 1e4, carreauWlf},
      {"Carreau-Yasuda with eta_inf",
       Melt(M::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 20}, {"lambda", 0.5}, {"n", 0.3}, {"a", 1.2}}), one, 1e-3,
       1e6, withInfinite},
      {"Cross", Melt(M::Cross, {{"eta0", 3000}, {"eta_inf", 0}, {"lambda", 0.2}, {"n", 0.3}}), one, 1e-3, 1e4,
       Request(M::Cross)},
      {"Cross, exponential",
       Melt(M::Cross, {{"eta0", 3000}, {"eta_inf", 0}, {"lambda", 0.2}, {"n", 0.3}}, S::Exponential,
            {{"b", 0.025}, {"reference_temperature", 190}}),
       four, 1e-3, 1e4, Request(M::Cross, S::Exponential)},
      {"Cross, WLF",
       Melt(M::Cross, {{"eta0", 3000}, {"eta_inf", 0}, {"lambda", 0.2}, {"n", 0.3}}, S::Wlf,
            {{"C1", 6}, {"C2", 250}, {"reference_temperature", 200}}),
       four, 1e-3, 1e4, crossWlf},
  };
  for (const Recovery& row : rows) {
    SCOPED_TRACE(row.what);
    // The parameters hold at the truth's reference temperature.
    FitRequest request = row.request;
    if (!request.referenceTemperature) request.referenceTemperature = row.truth.shift.ReferenceTemperature();
    MeltDescription fitted;
    try {
      fitted = FitMelt(Draw(row.truth, row.temperatures, Rates(row.lowRate, row.highRate, 15)), request).melt;
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    EXPECT_EQ(fitted.model, row.truth.model);
    EXPECT_EQ(fitted.shift.kind, row.truth.shift.kind);
    EXPECT_EQ(fitted.parameters.size(), row.truth.parameters.size());
    for (const auto& [name, value] : row.truth.parameters) {
      EXPECT_LT(RelativeError(fitted.parameters.at(name), value), 1e-6) << name << " = " << fitted.parameters.at(name);
    }
    for (const auto& [name, value] : row.truth.shift.values) {
      EXPECT_LT(RelativeError(fitted.shift.values.at(name), value), 1e-6)
          << name << " = " << fitted.shift.values.at(name);
    }
    ASSERT_TRUE(fitted.fit.has_value());
    EXPECT_LT(fitted.fit->rmsLogError, 1e-9);
    EXPECT_EQ(fitted.fit->points, static_cast<int>(row.temperatures.size() * 15));
    EXPECT_EQ(fitted.temperatureRange, (std::array<double, 2>{row.temperatures.front(), row.temperatures.back()}));
  }
}

// The power law at one temperature is a straight line in (ln rate, ln eta):
// its errors have the regression's closed form.
TEST(MeltFitTest, PowerLawErrorsAreTheStraightLinesOfTheRegression) {
  const RheometerData data =
      Draw(Melt(ViscosityModel::PowerLaw, {{"K", 8000}, {"n", 0.4}}), {200}, Rates(1, 1e4, 12), 0.05, 7);
  const FitOutcome outcome = FitMelt(data, Request(ViscosityModel::PowerLaw));
  const double count = static_cast<double>(data.points.size());
  double meanX = 0, meanY = 0;
  for (const RheometerPoint& point : data.points) {
    meanX += std::log(point.shearRate) / count;
    meanY += std::log(point.viscosity) / count;
  }
  double sxx = 0, sxy = 0;
  for (const RheometerPoint& point : data.points) {
    sxx += std::pow(std::log(point.shearRate) - meanX, 2);
    sxy += (std::log(point.shearRate) - meanX) * (std::log(point.viscosity) - meanY);
  }
  const double slope = sxy / sxx, intercept = meanY - slope * meanX;
  double squares = 0;
  for (const RheometerPoint& point : data.points) {
    squares += std::pow(std::log(point.viscosity) - intercept - slope * std::log(point.shearRate), 2);
  }
  const double s = std::sqrt(squares / (count - 2));
  const MeltDescription& melt = outcome.melt;
  EXPECT_NEAR(melt.parameters.at("n"), 1 + slope, 1e-10);
  EXPECT_NEAR(melt.parameters.at("K") / std::exp(intercept), 1, 1e-10);
  EXPECT_NEAR(melt.fit->standardErrors.at("n") / (s / std::sqrt(sxx)), 1, 1e-8);
  // The delta method: se(K) = K se(ln K).
  EXPECT_NEAR(melt.fit->standardErrors.at("K") / (std::exp(intercept) * s * std::sqrt(1 / count + meanX * meanX / sxx)),
              1, 1e-8);
  EXPECT_NEAR(melt.fit->rmsLogError, std::sqrt(squares / count), 1e-12);
}

// With noise, the truth lies within two standard errors of the fit about
// as often as a normal error would (95 %), and within one about 68 % of
// the time: errors that are too large or too small both show.
TEST(MeltFitTest, StandardErrorsCoverTheTruthWithNoise) {
  const MeltDescription truth =
      Melt(ViscosityModel::Cross, {{"eta0", 3000}, {"eta_inf", 0}, {"lambda", 0.2}, {"n", 0.3}}, ShiftKind::Arrhenius,
           {{"activation_energy", 40000}, {"reference_temperature", 200}});
  constexpr int kTrials = 25;
  int within1 = 0, within2 = 0, total = 0;
  FitRequest request = Request(ViscosityModel::Cross, ShiftKind::Arrhenius);
  request.referenceTemperature = 200;
  for (int trial = 0; trial < kTrials; ++trial) {
    const FitOutcome outcome = FitMelt(Draw(truth, {180, 200, 220}, Rates(0.01, 3000, 10), 0.05, 100 + trial), request);
    const MeltDescription& melt = outcome.melt;
    for (const auto& [name, error] : melt.fit->standardErrors) {
      const bool shift = name == "activation_energy";
      const double fitted = shift ? melt.shift.values.at(name) : melt.parameters.at(name);
      const double value = shift ? truth.shift.values.at(name) : truth.parameters.at(name);
      within1 += std::abs(fitted - value) <= error ? 1 : 0;
      within2 += std::abs(fitted - value) <= 2 * error ? 1 : 0;
      ++total;
    }
  }
  EXPECT_EQ(total, kTrials * 4);
  EXPECT_GE(within2, 0.85 * total) << within2 << " of " << total;
  EXPECT_GE(within1, 0.5 * total) << within1 << " of " << total;
  EXPECT_LE(within1, 0.85 * total) << within1 << " of " << total;
}

// Another reference temperature moves the reference law by its shift
// factor (eta0' = aT eta0, lambda' = aT lambda) and keeps the activation
// energy; the default reference is the median temperature.
TEST(MeltFitTest, ReferenceTemperatureGivenOrTheMedian) {
  const MeltDescription truth =
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}},
           ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 210}});
  const RheometerData data = Draw(truth, {170, 190, 210, 240, 250}, Rates(1e-3, 1e4, 12));
  FitRequest request = Request(ViscosityModel::CarreauYasuda);
  const FitOutcome median = FitMelt(data, request);
  EXPECT_EQ(median.melt.shift.kind, ShiftKind::Arrhenius);
  EXPECT_EQ(median.melt.shift.ReferenceTemperature(), 210);
  ASSERT_EQ(median.notes.size(), 2u);
  EXPECT_NE(median.notes[0].find("arrhenius, the default"), std::string::npos);
  EXPECT_NE(median.notes[1].find("210 degC is the median"), std::string::npos);

  request.referenceTemperature = 185;
  const FitOutcome moved = FitMelt(data, request);
  const double factor = ShiftFactor(truth.shift, 185);
  EXPECT_EQ(moved.melt.shift.ReferenceTemperature(), 185);
  EXPECT_LT(RelativeError(moved.melt.parameters.at("eta0"), factor * 5000), 1e-6);
  EXPECT_LT(RelativeError(moved.melt.parameters.at("lambda"), factor * 0.5), 1e-6);
  EXPECT_LT(RelativeError(moved.melt.shift.values.at("activation_energy"), 45000), 1e-6);
  EXPECT_TRUE(moved.notes.size() == 1);
}

// The fit's law and its exact derivatives against central differences,
// for every model and shift, on the fit's own scales.
TEST(MeltFitTest, JacobianMatchesDifferences) {
  using fit::Slot;
  std::array<double, fit::kSlotCount> values{};
  const auto set = [&values](Slot slot, double value) { values[static_cast<int>(slot)] = value; };
  set(Slot::Eta0, 4000), set(Slot::EtaInf, 15), set(Slot::Lambda, 0.3), set(Slot::N, 0.4), set(Slot::A, 0.7),
      set(Slot::K, 9000), set(Slot::Gamma0, 10), set(Slot::Gammacr, 2.5), set(Slot::ActivationEnergy, 50000),
      set(Slot::C1, 5), set(Slot::C2, 200), set(Slot::B, 0.03);
  RheometerData data;
  for (double temperature : {180.0, 230.0}) {
    for (double rate : {0.01, 1.0, 30.0, 1e4}) data.points.push_back({temperature, rate, 100, 2, 0});
  }
  struct Row {
    ViscosityModel model;
    ShiftKind shift;
    std::vector<fit::FreeNumber> free;
  };
  const Row rows[] = {
      {ViscosityModel::TruncatedPowerLaw,
       ShiftKind::Arrhenius,
       {{Slot::Eta0}, {Slot::Gammacr}, {Slot::N}, {Slot::ActivationEnergy}}},
      {ViscosityModel::PowerLaw, ShiftKind::Exponential, {{Slot::K}, {Slot::N}, {Slot::B}}},
      {ViscosityModel::CarreauYasuda,
       ShiftKind::Wlf,
       {{Slot::Eta0},
        {Slot::EtaInf},
        {Slot::Lambda},
        {Slot::N},
        {Slot::A},
        {Slot::C1},
        {Slot::C2, fit::Scale::OffsetLog, 20}}},
      {ViscosityModel::Cross, ShiftKind::None, {{Slot::Eta0}, {Slot::N, fit::Scale::Logit}, {Slot::Lambda}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.model));
    const fit::FitModel model(row.model, row.shift, 200, values, row.free);
    const fit::Vector q = model.Scaled(values);
    fit::Matrix jacobian;
    model.Jacobian(q, data, jacobian);
    for (int k = 0; k < model.FreeCount(); ++k) {
      constexpr double kStep = 1e-6;
      fit::Vector up = q, down = q;
      up[k] += kStep;
      down[k] -= kStep;
      fit::Vector above, below;
      model.Residuals(up, data, above);
      model.Residuals(down, data, below);
      const fit::Vector difference = (above - below) / (2 * kStep);
      EXPECT_LT((difference - jacobian.col(k)).norm(), 1e-7 * (1 + jacobian.col(k).norm())) << k;
    }
    // The law itself, as the melt description computes it.
    MeltDescription melt = Melt(row.model, {});
    const std::array<double, fit::kSlotCount> back = model.Values(q);
    for (const QuantityRule& rule : InfoOf(row.model).parameters) {
      for (int slot = 0; slot < fit::kSlotCount; ++slot) {
        const Slot s = static_cast<Slot>(slot);
        if (fit::SlotName(s) == rule.name && !fit::IsShiftSlot(s)) melt.parameters[std::string(rule.name)] = back[slot];
      }
    }
    melt.shift.kind = row.shift;
    for (const QuantityRule& rule : InfoOf(row.shift).fields) {
      for (int slot = 0; slot < fit::kSlotCount; ++slot) {
        if (fit::SlotName(static_cast<Slot>(slot)) == rule.name) melt.shift.values[std::string(rule.name)] = back[slot];
      }
    }
    melt.shift.values["reference_temperature"] = 200;
    ASSERT_FALSE(MeltDescriptionProblem(melt).has_value()) << MeltDescriptionProblem(melt)->message;
    const MeltLaw law(melt);
    for (const RheometerPoint& point : data.points) {
      const double expected =
          std::log(ShiftedViscosity(law, ShiftFactor(melt.shift, point.temperature), point.shearRate));
      EXPECT_NEAR(model.LogViscosity(q, point.temperature, point.shearRate), expected, 1e-12);
    }
  }
}

struct Refusal {
  const char* what;
  RheometerData data;
  FitRequest request;
  const char* says;
};

TEST(MeltFitTest, DataThatCannotBeFittedAreRefused) {
  const MeltDescription cross = Melt(ViscosityModel::Cross, {{"eta0", 3000}, {"lambda", 0.2}, {"n", 0.3}});
  const RheometerData oneTemperature = Draw(cross, {200}, Rates(0.01, 1e3, 10));
  const RheometerData twoTemperatures = Draw(cross, {190, 210}, Rates(0.01, 1e3, 10));
  const Refusal rows[] = {
      {"too few points", Draw(cross, {200}, Rates(0.01, 1e3, 3)), Request(ViscosityModel::Cross),
       "3 points, too few to fit the 3 numbers eta0, n and lambda and estimate their errors: the fit needs 4"},
      {"one temperature with a shift", oneTemperature, Request(ViscosityModel::Cross, ShiftKind::Arrhenius),
       "one temperature only (200 degC); the arrhenius temperature shift needs data at two temperatures"},
      {"WLF at two temperatures", twoTemperatures, Request(ViscosityModel::Cross, ShiftKind::Wlf),
       "2 temperatures (190, 210 degC); the wlf temperature shift has 2 constants and needs data at 3"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.what);
    try {
      FitMelt(row.data, row.request);
      ADD_FAILURE() << "fitted";
    } catch (const RheometerDataError& error) {
      EXPECT_EQ(error.Line(), 0);
      EXPECT_NE(std::string(error.what()).find(row.says), std::string::npos) << error.what();
    }
  }
  // A bad request is invalid input, not bad data.
  FitRequest request = Request(ViscosityModel::Cross);
  request.referenceTemperature = -280;
  EXPECT_THROW(FitMelt(oneTemperature, request), InvalidInputError);
  request = Request(ViscosityModel::TruncatedPowerLaw);
  request.standardShearRate = 0;
  EXPECT_THROW(FitMelt(oneTemperature, request), InvalidInputError);
}

// Data that show one part of a curve cannot give the parameters of another:
// a Carreau-Yasuda fit of a power law has no plateau to find eta0 and
// lambda in, a truncated law on data all below its break has no slope.
TEST(MeltFitTest, ParametersTheDataDoNotDetermineAreNamed) {
  const RheometerData powerLaw =
      Draw(Melt(ViscosityModel::PowerLaw, {{"K", 8000}, {"n", 0.4}}), {200}, Rates(1, 1e4, 12));
  try {
    FitMelt(powerLaw, Request(ViscosityModel::CarreauYasuda));
    ADD_FAILURE() << "fitted";
  } catch (const FitError& error) {
    EXPECT_NE(std::string(error.what()).find("eta0"), std::string::npos) << error.what();
  }
  const RheometerData plateau =
      Draw(Melt(ViscosityModel::TruncatedPowerLaw, {{"eta0", 900}, {"gamma0", 100}, {"gammacr", 300}, {"n", 0.35}}),
           {200}, Rates(1, 100, 8));
  FitRequest request = Request(ViscosityModel::TruncatedPowerLaw);
  request.standardShearRate = 100;
  try {
    FitMelt(plateau, request);
    ADD_FAILURE() << "fitted";
  } catch (const FitError& error) {
    EXPECT_NE(std::string(error.what()).find("do not determine"), std::string::npos) << error.what();
  }
}

// The watch hears every evaluation, in order, as many as the fit counts;
// a stop asked for from it ends the fit at once, after no further report.
TEST(MeltFitTest, TheWatchHearsEveryEvaluationAndStopsTheFit) {
  const MeltDescription truth =
      Melt(ViscosityModel::CarreauYasuda, {{"eta0", 5000}, {"eta_inf", 0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}},
           ShiftKind::Arrhenius, {{"activation_energy", 45000}, {"reference_temperature", 190}});
  const RheometerData data = Draw(truth, {170, 190, 210}, Rates(0.1, 1e4, 15), 0.01);
  const FitRequest request = Request(ViscosityModel::CarreauYasuda);
  std::vector<FitProgress> heard;
  FitWatch watch;
  watch.progress = [&heard](const FitProgress& progress) { heard.push_back(progress); };
  const FitOutcome outcome = FitMelt(data, request, watch);
  ASSERT_EQ(static_cast<int>(heard.size()), outcome.evaluations);
  for (std::size_t k = 0; k < heard.size(); ++k) {
    EXPECT_EQ(heard[k].stage, FitProgress::Stage::Fitting);
    EXPECT_EQ(heard[k].evaluations, static_cast<int>(k) + 1);
    EXPECT_TRUE(heard[k].start >= 1 && heard[k].start <= heard[k].starts && heard[k].starts <= outcome.starts);
    if (k > 0) EXPECT_GE(heard[k].start, heard[k - 1].start);
  }
  EXPECT_EQ(heard.back().start, outcome.starts);

  // Stopped from the watch's own callback after N reports, wherever they fall.
  for (const int stopAfter : {1, 7, outcome.evaluations / 2, outcome.evaluations}) {
    SCOPED_TRACE(stopAfter);
    std::atomic<bool> stop{false};
    int reports = 0;
    watch.cancel = &stop;
    watch.progress = [&](const FitProgress&) {
      if (++reports == stopAfter) stop.store(true);
    };
    EXPECT_THROW(FitMelt(data, request, watch), CalculationCancelled);
    EXPECT_EQ(reports, stopAfter);
  }
  // The same fit unwatched gives the same melt: watching changes nothing.
  EXPECT_EQ(FitMelt(data, request).melt, outcome.melt);
}

TEST(MeltFitTest, FittedNamesFollowTheModelAndShift) {
  FitRequest request = Request(ViscosityModel::CarreauYasuda);
  EXPECT_EQ(FittedNames(request, 1), (std::vector<std::string>{"eta0", "lambda", "n", "a"}));
  EXPECT_EQ(FittedNames(request, 3), (std::vector<std::string>{"eta0", "lambda", "n", "a", "activation_energy"}));
  request.fitInfiniteShearViscosity = true;
  request.shift = ShiftKind::Wlf;
  EXPECT_EQ(FittedNames(request, 3), (std::vector<std::string>{"eta0", "eta_inf", "lambda", "n", "a", "C1", "C2"}));
}

}  // namespace
}  // namespace veltrano
