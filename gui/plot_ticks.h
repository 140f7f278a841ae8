#pragma once
// Round tick values for the plots' axes and contour levels, and the texts a
// person reads on them, with the decimal symbol of the window. Plain values
// (QtCore only), so that they can be checked without a window.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace veltrano::gui {

// Multiples of one step of 1, 2 or 5 times a power of ten inside
// [low, high], about `count` of them and never fewer than two; empty when
// the range is empty or not finite.
QVector<double> NiceTicks(double low, double high, int count);

// Ticks of a logarithmic axis over [low, high], 0 < low < high: powers of
// ten over three decades or more (every n-th one beyond 2 `count` of them),
// 1, 2 and 5 times powers of ten over a narrower range, and round linear
// steps inside a range too narrow for either; never fewer than two.
QVector<double> LogTicks(double low, double high, int count);

// The ticks' labels, all in one notation: fixed with the decimals that the
// step needs (a logarithmic axis: each tick's own decimals), or scientific
// ("2.5e+06") for all when the values are too large or too small for fixed
// notation to stay short.
QStringList TickLabels(const QVector<double>& ticks, QChar decimalSymbol, bool logarithmic = false);

// A value for a person to read: `digits` significant digits, with the
// decimal symbol given.
QString DisplayNumber(double value, QChar decimalSymbol, int digits = 6);

}  // namespace veltrano::gui
