// The classic law's fast power against the long double formula, on any four
// doubles: the rate x, the index n, eta0 and gamma0.
//
// Input: the four doubles' little-endian bits, in that order; shorter inputs
// are padded with zero bytes.
//
// Checks: whenever the fast power gives a value, the formula gives the same
// double and raises no fault.

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classic/fast_power.h"
#include "classic/viscosity.h"
#include "fuzz/fuzz_check.h"
#include "model/arithmetic.h"

namespace {

double Take(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
  unsigned char bytes[sizeof(double)] = {};
  for (std::size_t i = 0; i < sizeof(double); ++i, ++pos) bytes[i] = pos < size ? data[pos] : 0;
  double result;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  const double x = Take(data, size, pos);
  const double n = Take(data, size, pos);
  const double eta0 = Take(data, size, pos);
  const double gamma0 = Take(data, size, pos);
  char context[200];
  std::snprintf(context, sizeof context, "x %a n %a eta0 %a gamma0 %a", x, n, eta0, gamma0);
  fuzz::Context() = context;

  const veltrano::FastPower power(eta0, gamma0, static_cast<veltrano::Real>(n) - 1.0L);
  double fast = 0;
  if (!power.TryAt(x, fast)) return 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  // A critical rate of zero: x > 0 always lies above it, where the power applies.
  const double formula = veltrano::ViscosityAt(x, gamma0, eta0, 0, n);
  FUZZ_CHECK(std::fetestexcept(veltrano::kFaultFlags) == 0);
  FUZZ_CHECK(std::memcmp(&fast, &formula, sizeof fast) == 0);
  return 0;
}
