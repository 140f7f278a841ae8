#pragma once
// Axial arrays indexed by station number -2..2000, so the code can write
// Pressure[k - 1] as the formulas do.

#include <array>
#include <cassert>

#include "classic/section_nodes.h"

namespace veltrano {

inline constexpr int kFirstStation = -2;
inline constexpr int kLastStation = 2000;
inline constexpr int kStationCount = kLastStation - kFirstStation + 1;
// The grid's capacity: at most this many steps of 0.005 cm.
inline constexpr int kMaxStepCount = kLastStation;

template <typename T>
class StationArray {
 public:
  T& operator[](int station) {
    assert(station >= kFirstStation && station <= kLastStation);
    return data_[station - kFirstStation];
  }
  const T& operator[](int station) const {
    assert(station >= kFirstStation && station <= kLastStation);
    return data_[station - kFirstStation];
  }
  void Fill(const T& value) { data_.fill(value); }

 private:
  std::array<T, kStationCount> data_{};
};

using StationValues = StationArray<double>;
// Per station, the 21 node values of one profile.
using StationField = StationArray<NodeArray>;

}  // namespace veltrano
