#pragma once
// What a viscosity law inverted gives at one stress.

namespace veltrano {

// The shear rate at one stress and its derivative with respect to the stress.
struct ShearResponse {
  double rate = 0;   // du/dr, 1/s, signed like the stress
  double slope = 0;  // d rate / d stress, 1/(Pa.s)
};

}  // namespace veltrano
