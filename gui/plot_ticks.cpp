#include "gui/plot_ticks.h"

#include <algorithm>
#include <cmath>

namespace veltrano::gui {

namespace {

// m times ten to the power p, as the nearest double to that decimal: a
// division for negative powers, so that 3 x 0.1 gives 0.3, not 0.30000000000000004.
double Decimal(double m, int p) { return p >= 0 ? m * std::pow(10.0, p) : m / std::pow(10.0, -p); }

// The step of index i in the sequence ... 0.5, 1, 2, 5, 10, 20 ...: its
// factor and power of ten.
struct Step {
  double factor;
  int power;
};
Step StepAt(int index) {
  static constexpr double kFactors[3] = {1, 2, 5};
  const int power = index >= 0 ? index / 3 : -((-index + 2) / 3);
  return {kFactors[index - 3 * power], power};
}

QVector<double> Multiples(double low, double high, Step step) {
  QVector<double> ticks;
  const double size = Decimal(step.factor, step.power);
  const double first = std::ceil(low / size - 1e-9), last = std::floor(high / size + 1e-9);
  // A range that its own width cannot resolve has no round ticks to offer.
  if (!(last - first < 1e4)) return ticks;
  for (double k = first; k <= last; ++k) {
    const double tick = Decimal(k * step.factor, step.power);
    ticks << (tick == 0 ? 0.0 : tick);
  }
  return ticks;
}

// Decimals that write `value` exactly enough (to 1e-9 of it), at most `cap`.
int DecimalsOf(double value, int cap) {
  if (value == 0 || !std::isfinite(value)) return 0;
  for (int d = 0; d < cap; ++d) {
    const double scaled = Decimal(value, d);
    if (std::fabs(std::round(scaled) - scaled) <= 1e-9 * std::fabs(scaled)) return d;
  }
  return cap;
}

// Fixed notation as long as it stays short: at most four decimals and fewer
// than eight digits before the point.
constexpr int kFixedDecimals = 4;
constexpr double kFixedLimit = 1e7;

}  // namespace

QVector<double> NiceTicks(double low, double high, int count) {
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || count < 1) return {};
  const double raw = (high - low) / count;
  int index = 3 * int(std::floor(std::log10(raw)));
  while (Decimal(StepAt(index).factor, StepAt(index).power) < raw * (1 - 1e-12)) ++index;
  QVector<double> ticks = Multiples(low, high, StepAt(index));
  // A step wider than half the range leaves one tick or none: a finer one.
  for (int finer = 0; ticks.size() < 2 && finer < 6; ++finer) ticks = Multiples(low, high, StepAt(--index));
  if (ticks.size() < 2) return {low, high};
  return ticks;
}

QVector<double> LogTicks(double low, double high, int count) {
  if (!std::isfinite(low) || !std::isfinite(high) || !(low > 0) || !(high > low)) return {};
  count = std::max(count, 2);
  const int first = int(std::ceil(std::log10(low) - 1e-9)), last = int(std::floor(std::log10(high) + 1e-9));
  const int decades = last - first + 1;
  QVector<double> ticks;
  if (decades >= 3) {
    // Every stride-th power, the multiples of the stride, so that zooming
    // keeps the same powers.
    const int stride0 = decades <= 2 * count ? 1 : (decades + count - 1) / count;
    for (int stride = stride0; stride >= 1 && ticks.size() < 2; --stride) {
      ticks.clear();
      for (int k = first; k <= last; ++k) {
        if (k % stride == 0) ticks << Decimal(1, k);
      }
    }
    return ticks;
  }
  for (int k = first - 1; k <= last; ++k) {
    for (double m : {1.0, 2.0, 5.0}) {
      const double tick = Decimal(m, k);
      if (tick >= low * (1 - 1e-12) && tick <= high * (1 + 1e-12)) ticks << tick;
    }
  }
  if (ticks.size() >= 2) return ticks;
  return NiceTicks(low, high, count);
}

QStringList TickLabels(const QVector<double>& ticks, QChar decimalSymbol, bool logarithmic) {
  double largest = 0;
  int decimals = 0;
  for (double tick : ticks) {
    largest = std::max(largest, std::fabs(tick));
    decimals = std::max(decimals, DecimalsOf(tick, kFixedDecimals + 1));
  }
  QStringList labels;
  if (decimals <= kFixedDecimals && largest < kFixedLimit) {
    for (double tick : ticks) {
      labels << QString::number(tick, 'f', logarithmic ? DecimalsOf(tick, kFixedDecimals) : decimals);
    }
  } else {
    // One mantissa format: the decimals that the most demanding tick needs.
    int mantissa = 0;
    for (double tick : ticks) {
      if (tick == 0) continue;
      const int exponent = int(std::floor(std::log10(std::fabs(tick))));
      mantissa = std::max(mantissa, DecimalsOf(Decimal(tick, -exponent), 6));
    }
    for (double tick : ticks) labels << QString::number(tick, 'e', mantissa);
  }
  for (QString& label : labels) label.replace(QLatin1Char('.'), decimalSymbol);
  return labels;
}

QString DisplayNumber(double value, QChar decimalSymbol, int digits) {
  return QString::number(value, 'g', digits).replace(QLatin1Char('.'), decimalSymbol);
}

}  // namespace veltrano::gui
