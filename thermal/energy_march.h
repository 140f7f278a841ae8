#pragma once
// The energy equation of the melt in the gap, by finite volumes:
//
//   rho c_p [d(r u T)/dz + d(r v T)/dr] = k d/dr(r dT/dr) + r eta rate^2,
//
// axial conduction neglected. The cells are rings between lines of constant
// xi = (r - R) / (Rd(z) - R), so that they follow the bore, cut by stations
// z_0 < ... < z_M into slabs. Given each cell's axial volume flux at every
// station, the volume flux through a cell's moving inner and outer faces
// over a slab is what the change of the axial fluxes leaves (discrete
// continuity), so that a uniform temperature stays exactly uniform and the
// cells' balances add up to the die's exactly. Through the faces between
// cells, convection and conduction go together by the exponential scheme
// (central for a small face Peclet number, upwind for a large one), so
// that without sources no value leaves the range of the inlet's and the
// walls'; the conductances are those of rings, exact for radial conduction.
//
// The unknowns are the temperatures at the slab centres. A station carries
// each cell's temperature from upstream, extrapolated linearly from the two
// slabs before it (second order; BDF2 on a uniform grid, so stiff
// conduction in the slow cells by the wall damps instead of ringing). Where
// a cell flows backwards at a station the station takes its value from the
// two slabs downstream instead: the upwind direction of that face. A march
// from inlet to exit has those downstream values only from the sweep
// before, so with backflow the march alternates forward and backward sweeps
// until the field settles; every balance then holds again exactly.

#include <vector>

namespace veltrano::thermal {

// A boundary of the gap: held at a temperature, or adiabatic.
struct WallCondition {
  bool adiabatic = false;
  double temperature = 0;  // degC, unless adiabatic

  bool operator==(const WallCondition&) const = default;
};

// Where the melt flows backwards: the stations and the cells with a
// negative axial flux.
struct BackflowRegion {
  bool present = false;
  double zStart = 0, zEnd = 0;    // cm, the first and last such station
  double xiStart = 0, xiEnd = 0;  // the inner and outer face of the cells, in xi
};

struct EnergyProblem {
  double wireRadius = 0;           // R, cm
  std::vector<double> faces;       // the N + 1 cell faces in xi, 0 first, 1 last, increasing
  std::vector<double> z;           // the M + 1 stations, cm, increasing; M >= 1
  std::vector<double> boreRadius;  // Rd at each station, cm; linear between stations
  // Each cell's axial volume flux at each station, station-major ((M + 1) x N),
  // cm3/s; the fluxes of every station add up to the same flow rate.
  std::vector<double> flux;
  // The power dissipated in each cell of each slab, slab-major (M x N), W.
  std::vector<double> dissipation;
  double heatCapacity = 0;      // rho c_p, J/(cm3.K)
  double conductivity = 0;      // k, W/(cm.K)
  double inletTemperature = 0;  // of the melt that flows in at the inlet, degC
  WallCondition wire, wall;
  // With backflow: the sweeps stop when a forward and a backward sweep
  // change no value by more than this, K; 0 (or less than round-off) sweeps
  // until the field settles to round-off. The heat balance then closes to
  // within about rho c_p times the backflow's flux times this.
  double settle = 0;
};

struct EnergySolution {
  int cells = 0, slabs = 0;
  std::vector<double> centre;    // at the slab centres, slab-major (M x N), degC
  std::vector<double> station;   // carried through each station by each cell ((M + 1) x N), degC
  std::vector<double> wireHeat;  // per slab, out of the melt into the wire, W
  std::vector<double> wallHeat;  // per slab, out of the melt into the die, W
  double inflow = 0;             // rho c_p sum(flux T) at the inlet, W
  double outflow = 0;            // the same at the exit, W
  BackflowRegion backflow;
  int sweeps = 0;  // 1 without backflow

  double Centre(int slab, int cell) const { return centre[static_cast<std::size_t>(slab) * cells + cell]; }
  double Station(int station, int cell) const {
    return this->station[static_cast<std::size_t>(station) * cells + cell];
  }
};

// Cell faces in xi, graded toward both walls: xi = s - a sin(2 pi s) / (2 pi)
// at s = j / cells, so that the cells at the walls are (1 - a) times as wide
// as uniform ones and those in the middle (1 + a) times; 0 <= a < 1.
std::vector<double> GradedFaces(int cells, double grading);

// Marches the problem from the inlet to the exit. `start` (on the same grid)
// gives the backflow cells' downstream values for the first sweep; without
// it they start at the inlet temperature. Throws CalculationError when the
// problem is malformed or a slab's equations cannot be solved, and
// SearchLimitReached when the sweeps do not settle.
EnergySolution MarchEnergy(const EnergyProblem& problem, const EnergySolution* start = nullptr);

}  // namespace veltrano::thermal
