// Speed of the thermal method's energy march alone, on the fully developed
// annular flow of the tests: the grid sizes the method uses, in forward
// flow and with backflow by the bore (which needs forward and backward
// sweeps until the field settles).
#include <benchmark/benchmark.h>

#include <cstddef>

#include "tests/thermal/annular_heating.h"
#include "thermal/energy_march.h"

namespace veltrano::thermal {
namespace {

EnergyProblem AnnulusProblem(int cells, int slabs, double gradient) {
  const AnnularHeating flow{0.1, 0.2, 5.0, gradient, 1e5, 0.01, 200.0};
  const double h = flow.Rd - flow.R, length = 10.0;
  EnergyProblem p;
  p.wireRadius = flow.R;
  p.faces = GradedFaces(cells, 0.8);
  for (int k = 0; k <= slabs; ++k) p.z.push_back(length * k / slabs);
  p.boreRadius.assign(p.z.size(), flow.Rd);
  p.heatCapacity = 2.0;
  p.conductivity = flow.k;
  p.inletTemperature = 190;
  p.wire = p.wall = {false, flow.wall};
  for (int k = 0; k <= slabs; ++k) {
    for (int i = 0; i < cells; ++i)
      p.flux.push_back(flow.CellFlux(flow.R + p.faces[i] * h, flow.R + p.faces[i + 1] * h));
  }
  for (int k = 0; k < slabs; ++k) {
    for (int i = 0; i < cells; ++i) {
      p.dissipation.push_back(length / slabs *
                              flow.CellDissipation(flow.R + p.faces[i] * h, flow.R + p.faces[i + 1] * h));
    }
  }
  return p;
}

// Arguments: cells, slabs, 1 for an adverse gradient with backflow, and
// the sweeps' settling in microkelvin (0: to round-off).
void BM_EnergyMarch(benchmark::State& state) {
  EnergyProblem p = AnnulusProblem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                   state.range(2) != 0 ? 2e8 : -1e8);
  p.settle = static_cast<double>(state.range(3)) * 1e-6;
  int sweeps = 0;
  for (auto _ : state) {
    const EnergySolution s = MarchEnergy(p);
    sweeps = s.sweeps;
    benchmark::DoNotOptimize(s.outflow);
  }
  state.counters["sweeps"] = sweeps;
  state.counters["cells_per_second"] = benchmark::Counter(static_cast<double>(state.range(0) * state.range(1) * sweeps),
                                                          benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EnergyMarch)
    ->Args({20, 200, 0, 0})
    ->Args({40, 400, 0, 0})
    ->Args({40, 400, 1, 0})
    ->Args({40, 400, 1, 1})
    ->Args({40, 400, 1, 1000})
    ->Args({80, 800, 0, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano::thermal
