#pragma once
// Round tick values for the plots' axes and contour levels.

#include <QVector>

namespace veltrano::gui {

// Steps of 1, 2, 2.5 or 5 times a power of ten, about `count` of them over
// [low, high]; empty when the range is empty.
QVector<double> NiceTicks(double low, double high, int count);

}  // namespace veltrano::gui
