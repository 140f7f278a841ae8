// Melt descriptions made in a test, and the relative difference the tests
// of the precise method on real melts compare by.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "model/melt.h"

namespace veltrano::testing {

inline double Relative(double value, double expected) { return std::fabs(value - expected) / std::fabs(expected); }

// A description of the model's law with these parameters, checked by the
// description's own rules.
inline std::shared_ptr<const MeltDescription> TestMelt(ViscosityModel model, NamedValues parameters,
                                                       TemperatureShift shift = {}) {
  auto melt = std::make_shared<MeltDescription>();
  melt->name = "test melt";
  melt->model = model;
  melt->parameters = std::move(parameters);
  melt->shift = std::move(shift);
  EXPECT_FALSE(MeltDescriptionProblem(*melt));
  return melt;
}

}  // namespace veltrano::testing
