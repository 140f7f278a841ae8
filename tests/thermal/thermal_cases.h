// Melts with thermal properties and the thermal method's runs, shared by
// its quick and slow tests.
#pragma once

#include <memory>
#include <utility>

#include "calculation/solve.h"
#include "model/calculation_context.h"
#include "tests/precise/test_melt.h"
#include "thermal/thermal_method.h"

namespace veltrano::testing {

// A melt with LDPE-like thermal properties.
inline std::shared_ptr<const MeltDescription> HeatedMelt(ViscosityModel model, NamedValues parameters,
                                                         TemperatureShift shift = {}) {
  auto melt = std::make_shared<MeltDescription>(*TestMelt(model, std::move(parameters), std::move(shift)));
  melt->density = 760;
  melt->heatCapacity = 2500;
  melt->thermalConductivity = 0.25;
  return melt;
}

inline TemperatureShift Arrhenius(double activationEnergy) {
  return {ShiftKind::Arrhenius, {{"activation_energy", activationEnergy}, {"reference_temperature", 200.0}}};
}

inline std::shared_ptr<const MeltDescription> CarreauLdpe(TemperatureShift shift = Arrhenius(45000)) {
  return HeatedMelt(ViscosityModel::CarreauYasuda,
                    {{"eta0", 5000.0}, {"eta_inf", 0.0}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}}, std::move(shift));
}

inline CalculationResult SolveWith(const CaseInputs& inputs, Method method, double tolerance) {
  SilentView view;
  SolveOptions options;
  options.method = method;
  options.tolerance = tolerance;
  return Solve(inputs, view, options);
}

inline CalculationResult Thermal(const CaseInputs& inputs, const ThermalGrid& grid, double tolerance = 1e-8) {
  SilentView view;
  CalculationContext context(inputs);
  context.SetTolerance(tolerance);
  return SolveThermal(context, view, grid);
}

// Pin Q + U F, W: the power the pressure and the wire put into the melt.
inline double MechanicalPower(const CalculationResult& r) {
  return r.inputs.InletPressure * r.flowRate * 1e-6 + r.inputs.WireSpeed * 1e-2 * r.wireTension;
}

// rho c_p Q (T_out - T_in), W.
inline double CarriedHeat(const CalculationResult& r) {
  const MeltDescription& melt = *r.melt;
  return *melt.density * *melt.heatCapacity * 1e-6 * r.flowRate *
         (r.thermal->outletMeanTemperature - r.thermal->inletTemperature);
}

}  // namespace veltrano::testing
