#pragma once
// The outcome of one calculation as a value: what a report, a plot, a sweep
// or a program needs, whichever method produced it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/case_inputs.h"
#include "model/melt.h"
#include "model/method.h"
#include "model/parameters.h"
#include "model/result_warning.h"

namespace veltrano {

// One station of the axial table, z = k * kStationSpacing from the inlet.
// The station table's spacing: station k lies at z = k * kStationSpacing cm
// from the inlet, for every method.
inline constexpr long double kStationSpacing = 0.005L;  // cm

// Values at the 21 equally spaced points of a station, wire to wall.
inline constexpr int kStationPoints = 21;
using StationProfile = std::array<double, kStationPoints>;

struct Station {
  double z = 0;        // cm
  double rd = 0;       // die bore radius, cm
  double p = 0;        // pressure relative to the exit, Pa
  double dpdz = 0;     // pressure gradient, Pa/cm
  StationProfile u{};  // axial velocity at 21 equally spaced nodes, wire to wall, cm/s
  double tauWire = 0;  // shear stress at the wire, Pa
  double tauWall = 0;  // shear stress at the die wall, Pa
  // The thermal method's: at the wire, the flow-weighted mean, at the wall, degC.
  std::optional<std::array<double, 3>> temperatures;
};

// The melt at one point (r, z) of the gap.
struct LocalFlow {
  double u = 0;          // axial velocity, cm/s
  double tau = 0;        // shear stress, Pa
  double shearRate = 0;  // du/dr, 1/s
  double viscosity = 0;  // Pa.s
};

// A solution that can be sampled anywhere in the gap (the precise method's).
class FlowField {
 public:
  virtual ~FlowField() = default;
  virtual double DieLength() const = 0;                 // cm
  virtual double BoreRadius(double z) const = 0;        // cm
  virtual double Pressure(double z) const = 0;          // Pa
  virtual double PressureGradient(double z) const = 0;  // Pa/cm
  // r from the wire radius to BoreRadius(z).
  virtual LocalFlow At(double r, double z) const = 0;
  // The row of the station table at z (0 to a little past DieLength(), where
  // the last station's rounding may put it), adding the law evaluations made
  // to `evaluations`.
  virtual Station StationAt(double z, std::uint64_t& evaluations) const = 0;
};

// The temperature of the melt anywhere in the gap (the thermal method's).
class TemperatureField {
 public:
  virtual ~TemperatureField() = default;
  // degC; r from the wire radius to the bore radius at z, z in the die.
  virtual double At(double r, double z) const = 0;
  // The flow-weighted mean across the gap at z, degC: at the exit the
  // result's outletMeanTemperature.
  virtual double MeanAt(double z) const = 0;
};

// What the thermal method adds to the results. Temperatures in degC, powers
// in W, heat flows positive out of the melt.
struct ThermalResults {
  BoundaryTemperature die, wire;  // as calculated, defaults filled in
  double inletTemperature = 0;
  double outletMeanTemperature = 0;  // flow-weighted, at the exit
  double maxTemperature = 0;
  double maxTemperatureZ = 0;  // cm from the inlet
  double maxTemperatureR = 0;  // cm from the axis
  double dieHeatFlow = 0;      // into the die wall
  double wireHeatFlow = 0;     // into the wire
  double dissipatedPower = 0;
  double brinkmanNumber = 0;
  double graetzNumber = 0;
  int couplingIterations = 0;
  int cells = 0, slabs = 0;  // of the energy grid
  // Where the melt flows backwards, if anywhere.
  bool backflow = false;
  double backflowZStart = 0, backflowZEnd = 0;      // cm
  double backflowGapStart = 0, backflowGapEnd = 0;  // across the gap, 0 at the wire, 1 at the bore
  std::shared_ptr<const TemperatureField> field;
};

struct CalculationResult {
  ParameterSet inputs;  // with a truncated-power-law melt's constants as its four melt constants
  std::shared_ptr<const MeltDescription> melt;  // the melt calculated
  std::optional<double> meltTemperature;        // degC; none for a law without a temperature shift
  Method method = Method::Classic;
  bool converged = false;
  std::string failure;   // why not, when not converged
  int passes = 0;        // passes of the classic iteration; the precise method's outer iterations
  double tolerance = 0;  // the precise method's relative tolerance; 0 for classic

  // The results, valid when converged.
  double flowRate = 0;          // cm3/s
  double coatingThickness = 0;  // cm
  double wireTension = 0;       // N
  double inletPressure = 0;     // Pa, as computed

  // The pressure and shear the die must bear and the melt's limits are
  // judged by, valid when converged; each method computes them once, from
  // its own solution, without the station table. "Wall" is the die wall,
  // never the wire. Stresses and rates are magnitudes: the station table
  // keeps their signs (tau = G r / 2 - C1 / r, du/dr with u the axial
  // velocity).
  double peakPressure = 0;         // Pa, the largest pressure along the die, relative to the exit
  double maxShearRate = 0;         // 1/s, the largest |du/dr| anywhere in the melt
  double exitWallShearStress = 0;  // Pa, |tau| at the die wall at the exit, where melt fracture starts
  double maxWallShearStress = 0;   // Pa, the largest |tau| at the die wall along the die
  // cm from the inlet, where that largest wall stress is; along a straight
  // stretch, whose wall stress is the same all along, some place in it.
  double maxWallShearStressZ = 0;

  // What the user should know of the flow (a melt limit passed); empty
  // when nothing, or when not converged.
  std::vector<ResultWarning> warnings;

  // Index k: station k, 0 the inlet, back the exit. The classic method
  // fills it as it marches; the precise method leaves it to AddStationTable
  // (calculation/station_table.h), which samples it from the field.
  std::vector<Station> stations;
  std::shared_ptr<const FlowField> field;  // the precise and thermal methods
  std::optional<ThermalResults> thermal;   // the thermal method only

  std::uint64_t viscosityEvaluations = 0;
};

// The result of a method that found no solution, saying why.
inline CalculationResult UnconvergedResult(const ParameterSet& inputs, Method method, double tolerance,
                                           std::string failure, int passes) {
  CalculationResult result;
  result.inputs = inputs;
  result.method = method;
  result.tolerance = tolerance;
  result.converged = false;
  result.failure = std::move(failure);
  result.passes = passes;
  return result;
}

}  // namespace veltrano
