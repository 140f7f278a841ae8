#include "gui/plot_ticks.h"

#include <cmath>

namespace veltrano::gui {

QVector<double> NiceTicks(double low, double high, int count) {
  QVector<double> ticks;
  if (!(high > low) || count < 1) return ticks;
  const double raw = (high - low) / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) {
    ticks << (std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
  }
  return ticks;
}

}  // namespace veltrano::gui
