// Speed of a calculation and of its innermost searches. Each benchmark
// reports the viscosity evaluations it made per iteration and the time per
// evaluation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "calculation/station_table.h"
#include "classic/classic_method.h"
#include "classic/searches.h"
#include "classic/viscosity.h"
#include "classic/viscosity_law.h"
#include "command/calculation_command.h"
#include "study/sweep.h"

namespace veltrano {
namespace {

void ReportEvaluations(benchmark::State& state, std::uint64_t calls) {
  const double perIteration = static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["viscosity_calls"] = perIteration;
  // Seconds per evaluation: the iteration time divided by the evaluations.
  state.counters["time_per_call"] =
      benchmark::Counter(perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunWholeCalculation(benchmark::State& state, const ParameterTexts& texts, CalculationOutcome expected) {
  const std::string report =
      (std::filesystem::temp_directory_path() / ("veltrano-bench-" + std::to_string(::getpid()) + ".txt")).string();
  CalculationSession session;
  CalculationRequest request;
  request.inputTexts = texts;
  request.reportName = report;
  SilentHost host;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    const CalculationOutcome outcome = RunCalculation(session, request, host);
    calls += session.Result->viscosityEvaluations;
    if (outcome != expected) state.SkipWithError("unexpected outcome");
  }
  std::filesystem::remove(report);
  ReportEvaluations(state, calls);
  // How close the searches came to their caps, in one more run.
  ClassicContext context(session.Parameters);
  auto solver = std::make_unique<SolverState>();
  RunClassicStages(context, *solver, host);
  const SearchUsage& usage = context.Usage();
  state.counters["max_shear_rate_updates"] = usage.shearRateUpdates;
  state.counters["max_stress_constant_trials"] = usage.stressConstantEvaluations;
  state.counters["max_gradient_trials"] = usage.gradientTrials;
  state.counters["max_station_trials"] = usage.stationTrials;
}

void BM_DefaultCalculation(benchmark::State& state) {
  RunWholeCalculation(state, DefaultParameterTexts(), CalculationOutcome::Completed);
}
BENCHMARK(BM_DefaultCalculation)->Unit(benchmark::kMillisecond);

// The default die by the classic method, the solve alone (no report), to
// set beside the precise one.
void BM_ClassicDefaultSolve(benchmark::State& state) {
  SilentView view;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    const CalculationResult result = Solve(DefaultParameters(), view);
    calls += result.viscosityEvaluations;
    benchmark::DoNotOptimize(result.flowRate);
  }
  ReportEvaluations(state, calls);
}
BENCHMARK(BM_ClassicDefaultSolve)->Unit(benchmark::kMillisecond);

// The default die by the precise method at its default tolerance: the
// results (flow rate, coating, tension), as a sweep or target point needs them.
void BM_PreciseDefault(benchmark::State& state) {
  SolveOptions options;
  options.method = Method::Precise;
  SilentView view;
  std::uint64_t calls = 0;
  int passes = 0;
  for (auto _ : state) {
    const CalculationResult result = Solve(DefaultParameters(), view, options);
    calls += result.viscosityEvaluations;
    passes = result.passes;
    benchmark::DoNotOptimize(result.flowRate);
  }
  ReportEvaluations(state, calls);
  state.counters["passes"] = passes;
}
BENCHMARK(BM_PreciseDefault)->Unit(benchmark::kMillisecond);

// The same with its station table, as a report, JSON, CSV or the profiles
// ask for it.
void BM_PreciseDefaultWithStations(benchmark::State& state) {
  SolveOptions options;
  options.method = Method::Precise;
  SilentView view;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    CalculationResult result = Solve(DefaultParameters(), view, options);
    AddStationTable(result, view, options);
    calls += result.viscosityEvaluations;
    benchmark::DoNotOptimize(result.stations.back().p);
  }
  ReportEvaluations(state, calls);
}
BENCHMARK(BM_PreciseDefaultWithStations)->Unit(benchmark::kMillisecond);

// The default die with the Carreau-Yasuda melt of docs/melts.md's example
// at its reference temperature, by the precise method at its default
// tolerance: to set beside BM_PreciseDefault (the truncated law).
void BM_PreciseCarreauYasuda(benchmark::State& state) {
  auto melt = std::make_shared<MeltDescription>();
  melt->name = "LDPE, example grade";
  melt->model = ViscosityModel::CarreauYasuda;
  melt->parameters = {{"eta0", 5000.0}, {"eta_inf", 0.0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}};
  melt->shift.kind = ShiftKind::Arrhenius;
  melt->shift.values = {{"activation_energy", 45000.0}, {"reference_temperature", 200.0}};
  const CaseInputs inputs(DefaultParameters(), melt);
  SolveOptions options;
  options.method = Method::Precise;
  SilentView view;
  std::uint64_t calls = 0;
  int passes = 0;
  for (auto _ : state) {
    const CalculationResult result = Solve(inputs, view, options);
    calls += result.viscosityEvaluations;
    passes = result.passes;
    benchmark::DoNotOptimize(result.flowRate);
  }
  ReportEvaluations(state, calls);
  state.counters["passes"] = passes;
}
BENCHMARK(BM_PreciseCarreauYasuda)->Unit(benchmark::kMillisecond);

// The default die at 2000 cm/s with that melt and LDPE-like thermal
// properties, by the precise method (arg 0) and the thermal method (arg 1),
// each at its default tolerance: the thermal method's goal is 25 times
// the precise method's time.
void BM_HeatedCarreauYasuda2000(benchmark::State& state) {
  auto melt = std::make_shared<MeltDescription>();
  melt->name = "LDPE, example grade";
  melt->model = ViscosityModel::CarreauYasuda;
  melt->parameters = {{"eta0", 5000.0}, {"eta_inf", 0.0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}};
  melt->shift.kind = ShiftKind::Arrhenius;
  melt->shift.values = {{"activation_energy", 45000.0}, {"reference_temperature", 200.0}};
  melt->density = 760;
  melt->heatCapacity = 2500;
  melt->thermalConductivity = 0.25;
  ParameterSet die = DefaultParameters();
  die.WireSpeed = 2000;
  const CaseInputs inputs(die, melt);
  SolveOptions options;
  options.method = state.range(0) == 0 ? Method::Precise : Method::Thermal;
  SilentView view;
  std::uint64_t calls = 0;
  int passes = 0;
  for (auto _ : state) {
    const CalculationResult result = Solve(inputs, view, options);
    calls += result.viscosityEvaluations;
    passes = result.passes;
    benchmark::DoNotOptimize(result.flowRate);
  }
  ReportEvaluations(state, calls);
  state.counters["passes"] = passes;
}
BENCHMARK(BM_HeatedCarreauYasuda2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 20 x 20 precise sweep of wire speed and inlet pressure around the
// default die, on 1 and 2 threads.
void BM_PreciseSweep20x20(benchmark::State& state) {
  SweepPlan spec;
  spec.base.params = DefaultParameters();
  spec.axes = {ParseSweepAxis("U=1000:3000:20"), ParseSweepAxis("Pin=5e4:2e5:20")};
  spec.base.solve.method = Method::Precise;
  spec.jobs = static_cast<int>(state.range(0));
  std::size_t converged = 0;
  for (auto _ : state) {
    const std::vector<SweepPoint> points = RunSweep(spec, 0, SweepPointCount(spec));
    converged = static_cast<std::size_t>(std::count_if(
        points.begin(), points.end(), [](const SweepPoint& p) { return p.status == PointStatus::Converged; }));
  }
  state.counters["converged_points"] = static_cast<double>(converged);
}
BENCHMARK(BM_PreciseSweep20x20)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// All 299 passes, ending in "Sorry, this case does not converge!".
void BM_NonConvergingCalculation(benchmark::State& state) {
  ParameterTexts texts = DefaultParameterTexts();
  texts[7] = "1e6";
  RunWholeCalculation(state, texts, CalculationOutcome::NotConverged);
}
BENCHMARK(BM_NonConvergingCalculation)->Unit(benchmark::kMillisecond)->Iterations(1);

// One viscosity evaluation above the critical rate, the default melt at the
// power-law index n = Arg / 100, over shear rates spread evenly on a log
// scale from 20 to 2e5 1/s (the default die's range) in random order.
void BM_ViscosityLawAt(benchmark::State& state) {
  ParameterSet params = DefaultParameters();
  params.PowerIndex = static_cast<double>(state.range(0)) / 100.0;
  ViscosityLaw law(params);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> decade(std::log10(20.0), std::log10(2e5));
  std::vector<double> rates(4096);
  for (double& rate : rates) rate = std::pow(10.0, decade(random));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(law.At(rates[next]));
    next = (next + 1) & (rates.size() - 1);
  }
  ReportEvaluations(state, law.Calls());
}
BENCHMARK(BM_ViscosityLawAt)->Arg(30)->Arg(45)->Arg(50)->Arg(60)->Arg(80);

void BM_ShearRateForStress(benchmark::State& state) {
  ClassicContext context(DefaultParameters());
  double viscosity = 0, shearRate = 0;
  for (auto _ : state) {
    ShearRateForStress(3000, context, viscosity, shearRate);
    benchmark::DoNotOptimize(viscosity);
    benchmark::DoNotOptimize(shearRate);
  }
  ReportEvaluations(state, context.ViscosityCalls());
}
BENCHMARK(BM_ShearRateForStress);

// R = 0.05 cm, kappa = 3, U = 2000 cm/s, G = 0 from C1 = 1e5 Pa.cm in steps of 1.1e4.
void BM_SolveStressConstant(benchmark::State& state) {
  // The fault flags are sticky: what the benchmarks before left raised is not
  // this search's.
  ClearArithmeticFaults();
  ClassicContext context(DefaultParameters());
  SectionNodes nodes;
  for (auto _ : state) {
    double c1 = 1e5;
    SolveStressConstant(0.05, 2000, 3, 0, c1, nodes, 1.1e4, context);
    benchmark::DoNotOptimize(c1);
  }
  ReportEvaluations(state, context.ViscosityCalls());
}
BENCHMARK(BM_SolveStressConstant)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano

BENCHMARK_MAIN();
