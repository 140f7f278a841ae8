#pragma once
// The curves the profiles window draws, taken from a result: along the die,
// across the gap at one station, and the velocity field as a colour map.
// Plain data, so that the window only draws.

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>
#include <vector>

#include "model/calculation_result.h"

namespace veltrano::gui {

// The results of both methods on the same inputs, or one of them.
struct ResultPair {
  std::shared_ptr<const CalculationResult> latest;  // the one the window follows
  std::shared_ptr<const CalculationResult> other;   // the other method's, on the same inputs, or none
};

bool SameInputs(const ParameterSet& a, const ParameterSet& b);

// Along the die: one point per station (z in cm).
struct AlongDie {
  QVector<QPointF> pressure;  // kPa
  QVector<QPointF> gradient;  // kPa/cm
  QVector<QPointF> bore;      // cm
};
AlongDie AlongDieOf(const CalculationResult& result);

// Across the gap at axial position z (r in cm).
struct AcrossGap {
  QVector<QPointF> velocity;     // cm/s
  QVector<QPointF> shearRate;    // du/dr, 1/s
  QVector<QPointF> viscosity;    // Pa.s
  QVector<QPointF> temperature;  // degC, the thermal method's only (else empty)
};
// A classic result gives the 21 nodes of its station nearest to z; a
// precise or thermal one `samples` points sampled from its fields at z.
AcrossGap AcrossGapOf(const CalculationResult& result, double z, int samples = 81);

// The thermal method's temperature over the die section, at the stations'
// 21 nodes: z the stations' (cm), the gap as a fraction from the wire (0)
// to the bore (1), r (cm) and T (degC) at each node, the station varying
// slowest. Empty for a result without a temperature field.
struct TemperatureNodes {
  std::vector<double> z, gap;
  std::vector<double> r, temperature;  // z.size() * gap.size(), at k * gap.size() + j
};
TemperatureNodes TemperatureNodesOf(const CalculationResult& result);
// Whether a result carries a temperature field to draw.
bool HasTemperatureField(const CalculationResult& result);
// The nodes as CSV: a header "z (cm),r (cm),gap,T (degC)", then a row a
// node, numbers with "." in their shortest exact form.
QString TemperatureCsv(const TemperatureNodes& nodes);

// The station of `result` nearest to z.
int NearestStation(const CalculationResult& result, double z);

// u(r, z) of the gap as a picture: columns z from 0 to the die's length,
// rows r from `rMax` (top) to 0; the wire and the die body transparent.
// Interpolated linearly between stations and nodes.
QImage VelocityImage(const CalculationResult& result, QSize size, double rMax, double uMin, double uMax);
// The range of u over all stations.
void VelocityRange(const CalculationResult& result, double& uMin, double& uMax);
// The colour of a fraction 0..1 of the colour map.
QRgb MapColour(double fraction);

}  // namespace veltrano::gui
