#include "gui/flow_profiles.h"

#include <algorithm>
#include <cmath>

#include "classic/viscosity.h"
#include "model/station_temperatures.h"
#include "report/result_data.h"

namespace veltrano::gui {

bool SameInputs(const ParameterSet& a, const ParameterSet& b) {
  for (const ParameterInfo& info : kParameters) {
    if (a.*info.field != b.*info.field) return false;
  }
  return true;
}

AlongDie AlongDieOf(const CalculationResult& result) {
  AlongDie along;
  for (const Station& station : result.stations) {
    along.pressure.append({station.z, station.p / 1000.0});
    along.gradient.append({station.z, station.dpdz / 1000.0});
    along.bore.append({station.z, station.rd});
  }
  return along;
}

int NearestStation(const CalculationResult& result, double z) {
  if (result.stations.empty()) return -1;
  const auto it = std::lower_bound(result.stations.begin(), result.stations.end(), z,
                                   [](const Station& station, double value) { return station.z < value; });
  if (it == result.stations.end()) return int(result.stations.size()) - 1;
  if (it == result.stations.begin()) return 0;
  return (it->z - z) < (z - std::prev(it)->z) ? int(it - result.stations.begin())
                                              : int(it - result.stations.begin()) - 1;
}

namespace {

// The shear rate at which the law gives `stress`: the inverse of
// stress = rate * eta(rate), in closed form for the truncated power law.
double RateForStress(double stress, const ParameterSet& melt) {
  const double plateau = melt.Eta0 * std::pow(melt.GammaCr / melt.Gamma0, melt.PowerIndex - 1);
  const double magnitude = std::fabs(stress);
  const double rate =
      magnitude <= plateau * melt.GammaCr
          ? magnitude / plateau
          : std::pow(magnitude * std::pow(melt.Gamma0, melt.PowerIndex - 1) / melt.Eta0, 1 / melt.PowerIndex);
  return std::copysign(rate, stress);
}

// z inside the temperature field's die: the last station may lie a rounding
// past its end.
double FieldZ(const CalculationResult& result, double z) {
  return std::clamp(z, 0.0, result.inputs.DieLength1 + result.inputs.DieLength2);
}

}  // namespace

bool HasTemperatureField(const CalculationResult& result) { return result.thermal && result.thermal->field; }

TemperatureNodes TemperatureNodesOf(const CalculationResult& result) {
  StationTemperatures field = StationTemperaturesOf(result);
  TemperatureNodes nodes;
  if (field.z.empty()) return nodes;
  for (int j = 0; j < kStationPoints; ++j) nodes.gap.push_back(double(j) / (kStationPoints - 1));
  nodes.z = std::move(field.z);
  nodes.r = std::move(field.r);
  nodes.temperature = std::move(field.temperature);
  return nodes;
}

QString TemperatureCsv(const TemperatureNodes& nodes) {
  auto exact = [](double value) { return QString::fromStdString(RoundTripText(value)); };
  QString csv = QStringLiteral("z (cm),r (cm),gap,T (degC)\n");
  const std::size_t across = nodes.gap.size();
  for (std::size_t k = 0; k < nodes.z.size(); ++k) {
    for (std::size_t j = 0; j < across; ++j) {
      const std::size_t node = k * across + j;
      csv += QStringLiteral("%1,%2,%3,%4\n")
                 .arg(exact(nodes.z[k]), exact(nodes.r[node]), exact(nodes.gap[j]), exact(nodes.temperature[node]));
    }
  }
  return csv;
}

AcrossGap AcrossGapOf(const CalculationResult& result, double z, int samples) {
  AcrossGap across;
  const ParameterSet& in = result.inputs;
  const double R = in.WireRadius;
  if (result.field) {
    const double bore = result.field->BoreRadius(z);
    for (int k = 0; k < samples; ++k) {
      const double r = R + (bore - R) * k / (samples - 1);
      const LocalFlow flow = result.field->At(r, z);
      across.velocity.append({r, flow.u});
      across.shearRate.append({r, flow.shearRate});
      across.viscosity.append({r, flow.viscosity});
      if (HasTemperatureField(result)) across.temperature.append({r, result.thermal->field->At(r, FieldZ(result, z))});
    }
    return across;
  }
  const int index = NearestStation(result, z);
  if (index < 0) return across;
  const Station& station = result.stations[std::size_t(index)];
  // The stress of an annulus is a r + b / r; the station's wire and wall
  // stresses fix a and b. The node's rate and viscosity then follow from the
  // law, as the classic march found them (to its search's 1e-4). A
  // difference of u would lag half an interval (the march integrates each
  // interval with its inner node's rate) and leave the wall node without one.
  const double Rd = station.rd;
  const double a = (station.tauWall * Rd - station.tauWire * R) / (Rd * Rd - R * R);
  const double b = station.tauWire * R - a * R * R;
  for (int i = 0; i < kStationPoints; ++i) {
    const double r = R + (Rd - R) * i / (kStationPoints - 1);
    const double rate = RateForStress(a * r + b / r, in);
    across.velocity.append({r, station.u[std::size_t(i)]});
    across.shearRate.append({r, rate});
    across.viscosity.append({r, ViscosityAt(rate, in.Gamma0, in.Eta0, in.GammaCr, in.PowerIndex)});
  }
  return across;
}

void VelocityRange(const CalculationResult& result, double& uMin, double& uMax) {
  uMin = 0;
  uMax = result.inputs.WireSpeed;
  for (const Station& station : result.stations) {
    for (double u : station.u) {
      uMin = std::min(uMin, u);
      uMax = std::max(uMax, u);
    }
  }
  if (!(uMax > uMin)) uMax = uMin + 1;
}

QRgb MapColour(double fraction) {
  // Viridis at six stops: even in lightness, readable in grey and by most
  // colour-blind eyes.
  static constexpr int kStops[6][3] = {{68, 1, 84},    {65, 68, 135},  {42, 120, 142},
                                       {34, 168, 132}, {122, 209, 81}, {253, 231, 37}};
  const double x = std::clamp(fraction, 0.0, 1.0) * 5;
  const int k = std::min(int(x), 4);
  const double t = x - k;
  auto mix = [&](int c) { return int(std::lround(kStops[k][c] + (kStops[k + 1][c] - kStops[k][c]) * t)); };
  return qRgb(mix(0), mix(1), mix(2));
}

namespace {

// u at fraction f (0 wire, 1 wall) of a station's gap.
double NodeVelocity(const Station& station, double f) {
  const double x = std::clamp(f, 0.0, 1.0) * (kStationPoints - 1);
  const int i = std::min(int(x), kStationPoints - 2);
  const double t = x - i;
  return station.u[std::size_t(i)] * (1 - t) + station.u[std::size_t(i) + 1] * t;
}

}  // namespace

QImage VelocityImage(const CalculationResult& result, QSize size, double rMax, double uMin, double uMax) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const auto& stations = result.stations;
  if (stations.size() < 2 || size.isEmpty()) return image;
  const double R = result.inputs.WireRadius;
  const double length = stations.back().z;
  for (int x = 0; x < size.width(); ++x) {
    const double z = length * (x + 0.5) / size.width();
    // The two stations around z, and the weight of the second.
    const auto next = std::upper_bound(stations.begin(), stations.end(), z,
                                       [](double value, const Station& station) { return value < station.z; });
    const std::size_t k1 = std::clamp<std::size_t>(std::size_t(next - stations.begin()), 1, stations.size() - 1);
    const Station& s0 = stations[k1 - 1];
    const Station& s1 = stations[k1];
    const double t = std::clamp((z - s0.z) / (s1.z - s0.z), 0.0, 1.0);
    const double bore = s0.rd * (1 - t) + s1.rd * t;
    for (int y = 0; y < size.height(); ++y) {
      const double r = rMax * (1 - (y + 0.5) / size.height());
      if (r < R || r > bore) continue;
      const double u = NodeVelocity(s0, (r - R) / (s0.rd - R)) * (1 - t) + NodeVelocity(s1, (r - R) / (s1.rd - R)) * t;
      image.setPixel(x, y, MapColour((u - uMin) / (uMax - uMin)));
    }
  }
  return image;
}

}  // namespace veltrano::gui
