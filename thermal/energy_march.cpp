#include "thermal/energy_march.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "model/errors.h"

namespace veltrano::thermal {

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
// Forward and backward sweeps over a die with backflow. They converge
// geometrically, about fourfold per pair in the tests (some 47 sweeps to
// round-off from a uniform start), so the cap leaves a wide margin.
constexpr int kSweepCap = 400;

// Conductance of the ring between radii a < b over a length dz, W/K: exact
// for steady radial conduction, so that the scheme keeps the logarithmic
// profile of a ring without sources at any cell width.
double RingConductance(double conductivity, double dz, double a, double b) {
  return 2 * kPi * conductivity * dz / std::log(b / a);
}

void Require(bool ok, const char* what) {
  if (!ok) throw CalculationError(std::string("The energy march was given ") + what + ".");
}

// How a station's value in one cell depends on the slab values: `own` times
// the value of the slab being solved plus `known`, from other slabs or the
// inlet.
struct Carried {
  double own = 0;
  double known = 0;
};

class March {
 public:
  March(const EnergyProblem& p, EnergySolution& s)
      : p_(p), s_(s), n_(static_cast<int>(p.faces.size()) - 1), m_(static_cast<int>(p.z.size()) - 1) {}

  void Run();

 private:
  double Flux(int station, int cell) const { return p_.flux[Index(station, cell)]; }
  double& Value(int slab, int cell) { return s_.centre[Index(slab, cell)]; }
  double Value(int slab, int cell) const { return s_.centre[Index(slab, cell)]; }
  std::size_t Index(int row, int cell) const { return static_cast<std::size_t>(row) * n_ + cell; }
  double SlabCentre(int k) const { return 0.5 * (p_.z[k] + p_.z[k + 1]); }

  // The temperature a cell carries through a station, with the values of
  // slab `solved` as unknowns (a slab that does not take part gives own = 0).
  Carried StationValue(int station, int cell, int solved) const;
  // Each slab's conductances through its faces, the wire's and the wall's
  // half cells included; the same in every sweep.
  void Conductances();
  void SolveSlab(int k);
  double Sweep(bool forward);
  void Finish();

  const EnergyProblem& p_;
  EnergySolution& s_;
  int n_;  // cells
  int m_;  // slabs
  // Scratch for one slab's tridiagonal system.
  std::vector<double> a_, b_, c_, d_;
  std::vector<double> radial_;       // the volume through each face over the slab, cm3
  std::vector<double> before_;       // a slab's values before a sweep solves it again
  std::vector<double> conductance_;  // per slab, its N + 1 faces, W/K
};

Carried March::StationValue(int station, int cell, int solved) const {
  // A term of slab k: its value, as unknown or known.
  auto term = [&](int k, double weight, Carried& out) {
    if (k == solved) {
      out.own += weight;
    } else {
      out.known += weight * Value(k, cell);
    }
  };
  Carried out;
  if (Flux(station, cell) >= 0) {
    // From upstream: the line through the two slab centres before it.
    if (station == 0) {
      out.known = p_.inletTemperature;
    } else if (station == 1) {
      if (Flux(0, cell) >= 0) {
        // Through the inlet's value at z_0.
        const double beta = (p_.z[1] - SlabCentre(0)) / (SlabCentre(0) - p_.z[0]);
        term(0, 1 + beta, out);
        out.known -= beta * p_.inletTemperature;
      } else {
        term(0, 1, out);
      }
    } else {
      const int k = station - 1;
      const double beta = (p_.z[station] - SlabCentre(k)) / (SlabCentre(k) - SlabCentre(k - 1));
      term(k, 1 + beta, out);
      term(k - 1, -beta, out);
    }
  } else {
    // From downstream.
    const int k = station;
    if (k >= m_ - 1) {
      term(std::min(k, m_ - 1), 1, out);
    } else {
      const double beta = (SlabCentre(k) - p_.z[station]) / (SlabCentre(k + 1) - SlabCentre(k));
      term(k, 1 + beta, out);
      term(k + 1, -beta, out);
    }
  }
  return out;
}

void March::Conductances() {
  const double K = p_.conductivity, R = p_.wireRadius;
  conductance_.resize(static_cast<std::size_t>(m_) * (n_ + 1));
  for (int k = 0; k < m_; ++k) {
    const double dz = p_.z[k + 1] - p_.z[k];
    const double Rd = 0.5 * (p_.boreRadius[k] + p_.boreRadius[k + 1]);
    const double h = Rd - R;
    double* g = &conductance_[static_cast<std::size_t>(k) * (n_ + 1)];
    double inner = R;  // the centre (or the wall) inside the face
    for (int f = 0; f <= n_; ++f) {
      const double outer = f < n_ ? R + 0.5 * (p_.faces[f] + p_.faces[f + 1]) * h : Rd;
      g[f] = RingConductance(K, dz, inner, outer);
      inner = outer;
    }
  }
}

void March::SolveSlab(int k) {
  const double C = p_.heatCapacity;
  const double* g = &conductance_[static_cast<std::size_t>(k) * (n_ + 1)];
  // The volume through each face, out toward the bore, over the slab: what
  // the change of the axial fluxes leaves (discrete continuity), none
  // through the wire and the wall. Summed from the nearer wall, so that the
  // slow cells by the bore take their own flux's change and not the
  // round-off of the fast cells' sum (their temperature's noise, by an
  // adiabatic bore, was 40 times the rest); the sums' last bits meet in the
  // middle, where the cells are wide and fast.
  radial_[0] = 0;
  radial_[n_] = 0;
  const int middle = n_ / 2;
  for (int i = 0; i + 1 < middle; ++i) radial_[i + 1] = radial_[i] - (Flux(k + 1, i) - Flux(k, i));
  for (int i = n_ - 1; i >= middle && i > 0; --i) radial_[i] = radial_[i + 1] + (Flux(k + 1, i) - Flux(k, i));

  for (int i = 0; i < n_; ++i) {
    a_[i] = c_[i] = 0;
    b_[i] = 0;
    d_[i] = p_.dissipation[Index(k, i)];
  }
  for (int i = 0; i < n_; ++i) {
    // Axial convection through the two stations.
    const Carried out = StationValue(k + 1, i, k);
    const Carried in = StationValue(k, i, k);
    const double mOut = Flux(k + 1, i), mIn = Flux(k, i);
    b_[i] += C * (mOut * out.own - mIn * in.own);
    d_[i] -= C * (mOut * out.known - mIn * in.known);
  }
  // Convection and conduction through the faces between cells, together:
  // the heat through a face is alpha_in T_in - alpha_out T_out, by the
  // exponential scheme, exact for a ring without sources (in ln r the
  // convection-diffusion flux is constant), central for a small face
  // Peclet number P = rho c_p Phi / g and upwind for a large one, so that
  // the radial flow cannot carry values beyond those it comes from.
  for (int f = 1; f < n_; ++f) {
    const double F = C * radial_[f], D = g[f];
    const double P = std::fabs(F) / D;
    const double diffusion = P > 0 ? D * P / std::expm1(P) : D;
    const double alphaIn = diffusion + std::max(F, 0.0), alphaOut = diffusion + std::max(-F, 0.0);
    // Out of cell f - 1, into cell f.
    b_[f - 1] += alphaIn;
    c_[f - 1] -= alphaOut;
    b_[f] += alphaOut;
    a_[f] -= alphaIn;
  }
  // Conduction through the half cells by a held wire and wall.
  if (!p_.wire.adiabatic) {
    b_[0] += g[0];
    d_[0] += g[0] * p_.wire.temperature;
  }
  if (!p_.wall.adiabatic) {
    b_[n_ - 1] += g[n_];
    d_[n_ - 1] += g[n_] * p_.wall.temperature;
  }
  // The Thomas algorithm.
  for (int i = 1; i < n_; ++i) {
    const double factor = a_[i] / b_[i - 1];
    b_[i] -= factor * c_[i - 1];
    d_[i] -= factor * d_[i - 1];
  }
  for (int i = n_ - 1; i >= 0; --i) {
    const double value = (d_[i] - (i + 1 < n_ ? c_[i] * Value(k, i + 1) : 0.0)) / b_[i];
    if (!std::isfinite(value)) {
      throw CalculationError("The energy march could not solve the slab from z = " + std::to_string(p_.z[k]) +
                             " cm: its equations are singular.");
    }
    Value(k, i) = value;
  }
}

// One sweep over the slabs; the largest change of a value.
double March::Sweep(bool forward) {
  double change = 0;
  for (int j = 0; j < m_; ++j) {
    const int k = forward ? j : m_ - 1 - j;
    for (int i = 0; i < n_; ++i) before_[i] = Value(k, i);
    SolveSlab(k);
    for (int i = 0; i < n_; ++i) change = std::max(change, std::fabs(Value(k, i) - before_[i]));
  }
  return change;
}

void March::Finish() {
  const double C = p_.heatCapacity;
  s_.station.assign(static_cast<std::size_t>(m_ + 1) * n_, 0.0);
  for (int station = 0; station <= m_; ++station) {
    for (int i = 0; i < n_; ++i) {
      const Carried value = StationValue(station, i, -1);
      s_.station[Index(station, i)] = value.known;
    }
  }
  s_.inflow = s_.outflow = 0;
  for (int i = 0; i < n_; ++i) {
    s_.inflow += C * Flux(0, i) * s_.station[Index(0, i)];
    s_.outflow += C * Flux(m_, i) * s_.station[Index(m_, i)];
  }
  s_.wireHeat.assign(static_cast<std::size_t>(m_), 0.0);
  s_.wallHeat.assign(static_cast<std::size_t>(m_), 0.0);
  for (int k = 0; k < m_; ++k) {
    if (!p_.wire.adiabatic) {
      s_.wireHeat[k] = conductance_[static_cast<std::size_t>(k) * (n_ + 1)] * (Value(k, 0) - p_.wire.temperature);
    }
    if (!p_.wall.adiabatic) {
      s_.wallHeat[k] =
          conductance_[static_cast<std::size_t>(k) * (n_ + 1) + n_] * (Value(k, n_ - 1) - p_.wall.temperature);
    }
  }
}

void March::Run() {
  Require(n_ >= 1 && p_.faces.front() == 0 && p_.faces.back() == 1, "no cells from the wire to the wall");
  for (int f = 0; f < n_; ++f) Require(p_.faces[f] < p_.faces[f + 1], "cell faces out of order");
  Require(m_ >= 1, "fewer than two stations");
  for (int k = 0; k < m_; ++k) Require(p_.z[k] < p_.z[k + 1], "stations out of order");
  Require(p_.boreRadius.size() == p_.z.size(), "a bore radius for each station");
  Require(p_.flux.size() == static_cast<std::size_t>(m_ + 1) * n_, "a flux for each cell at each station");
  Require(p_.dissipation.size() == static_cast<std::size_t>(m_) * n_, "a dissipated power for each cell of each slab");
  Require(p_.heatCapacity > 0 && p_.conductivity > 0, "no positive heat capacity and conductivity");
  // The radial fluxes come from continuity and must vanish at the bore: a
  // station whose fluxes add up to another flow rate would make the melt
  // appear from nothing there.
  double inletRate = 0, scale = 0;
  for (int i = 0; i < n_; ++i) {
    inletRate += Flux(0, i);
    scale += std::fabs(Flux(0, i));
  }
  for (int station = 1; station <= m_; ++station) {
    double rate = 0;
    for (int i = 0; i < n_; ++i) rate += Flux(station, i);
    Require(std::fabs(rate - inletRate) <= 1e-10 * scale, "fluxes that add up to another flow rate at some station");
  }
  for (double r : p_.boreRadius) Require(r > p_.wireRadius && p_.wireRadius > 0, "a bore no wider than the wire");

  s_.cells = n_;
  s_.slabs = m_;
  a_.resize(n_);
  b_.resize(n_);
  c_.resize(n_);
  d_.resize(n_);
  radial_.resize(n_ + 1);
  before_.resize(n_);
  Conductances();
  if (s_.centre.size() != static_cast<std::size_t>(m_) * n_) {
    s_.centre.assign(static_cast<std::size_t>(m_) * n_, p_.inletTemperature);
  }

  // Where the melt flows backwards.
  BackflowRegion& region = s_.backflow;
  region = {};
  for (int station = 0; station <= m_; ++station) {
    for (int i = 0; i < n_; ++i) {
      if (Flux(station, i) >= 0) continue;
      if (!region.present) {
        region = {true, p_.z[station], p_.z[station], p_.faces[i], p_.faces[i + 1]};
      } else {
        region.zEnd = p_.z[station];
        region.xiStart = std::min(region.xiStart, p_.faces[i]);
        region.xiEnd = std::max(region.xiEnd, p_.faces[i + 1]);
      }
    }
  }

  double change = Sweep(true);
  s_.sweeps = 1;
  if (region.present) {
    // Until a forward and a backward sweep change no value by more than
    // the problem allows, or than a few units in the last place of the
    // field's range.
    double low = p_.inletTemperature, high = p_.inletTemperature;
    for (int pass = 0;; ++pass) {
      for (double v : s_.centre) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
      const double settled = std::max(p_.settle, 1e-13 * (high - low + std::fabs(high) + std::fabs(low)));
      if (change <= settled) break;
      if (s_.sweeps >= kSweepCap) {
        throw SearchLimitReached("The energy march's sweeps over the backflow did not settle within " +
                                 std::to_string(kSweepCap) + " sweeps.");
      }
      change = std::max(Sweep(false), Sweep(true));
      s_.sweeps += 2;
    }
  }
  Finish();
}

}  // namespace

std::vector<double> GradedFaces(int cells, double grading) {
  std::vector<double> faces(static_cast<std::size_t>(cells) + 1);
  for (int j = 0; j <= cells; ++j) {
    const double s = static_cast<double>(j) / cells;
    faces[j] = s - grading * std::sin(2 * kPi * s) / (2 * kPi);
  }
  faces.front() = 0;
  faces.back() = 1;
  return faces;
}

EnergySolution MarchEnergy(const EnergyProblem& problem, const EnergySolution* start) {
  // Marched in differences from the inlet temperature. With discrete
  // continuity a constant carries through the scheme exactly, so this is
  // the same scheme; but the convective terms rho c_p q T weigh the fluxes'
  // round-off (a few units in the last place of the flow rate) by T itself,
  // and a slow cell by an adiabatic bore, with little flux and little
  // conductance, turned that into its temperature's noise: 4e-10 K at
  // 200 degC, more than the coupling's bound at t = 1e-11, where the
  // difference from the inlet (a few kelvin there) weighs it far less.
  const double reference = problem.inletTemperature;
  EnergyProblem shifted = problem;
  shifted.inletTemperature = 0;
  if (!shifted.wire.adiabatic) shifted.wire.temperature -= reference;
  if (!shifted.wall.adiabatic) shifted.wall.temperature -= reference;
  EnergySolution solution;
  if (start != nullptr) {
    solution.centre = start->centre;
    for (double& T : solution.centre) T -= reference;
  }
  March(shifted, solution).Run();
  for (double& T : solution.centre) T += reference;
  for (double& T : solution.station) T += reference;
  // The heat carried through the inlet and the exit, of the temperatures
  // themselves.
  solution.inflow = solution.outflow = 0;
  const int n = solution.cells, m = solution.slabs;
  for (int i = 0; i < n; ++i) {
    solution.inflow += problem.heatCapacity * problem.flux[i] * solution.Station(0, i);
    solution.outflow +=
        problem.heatCapacity * problem.flux[static_cast<std::size_t>(m) * n + i] * solution.Station(m, i);
  }
  return solution;
}

}  // namespace veltrano::thermal
