#include "model/method.h"

#include <array>
#include <cmath>

#include "model/arithmetic.h"

namespace veltrano {

namespace {

// The precise method settles its flow rate to a tenth of the tolerance; at
// 1e-14 that is a few units in the last place of a double, which some dies
// wander about for ever, while every die tried settles at 1e-13.
// The thermal method's tolerance bounds its flow and the settling of the
// coupling between flow and heat; the temperature field also carries the
// error of its grid, so that a default tighter than 1e-8 buys nothing.
constexpr std::array<MethodInfo, 3> kMethods = {{
    {Method::Classic, "classic", "the report-exact method", std::nullopt},
    {Method::Precise, "precise", "the continuum model to a relative tolerance", ToleranceRange{1e-10, 1e-13, 1e-2}},
    {Method::Thermal, "thermal", "the continuum model with the heat in the melt", ToleranceRange{1e-8, 1e-12, 1e-2}},
}};

}  // namespace

std::span<const MethodInfo> Methods() { return kMethods; }

const MethodInfo& InfoOf(Method method) {
  for (const MethodInfo& info : kMethods) {
    if (info.method == method) return info;
  }
  return kMethods.front();
}

std::string_view MethodName(Method method) { return InfoOf(method).name; }

std::string MethodSubject(Method method) { return "The " + std::string(MethodName(method)) + " method"; }

std::optional<Method> MethodFromName(std::string_view name) {
  for (const MethodInfo& info : kMethods) {
    if (info.name == name) return info.method;
  }
  return std::nullopt;
}

std::optional<std::string> ToleranceProblem(Method method, double tolerance) {
  const MethodInfo& info = InfoOf(method);
  if (!info.tolerance) return "The " + std::string(info.name) + " method takes no tolerance.";
  if (!(tolerance >= info.tolerance->smallest && tolerance <= info.tolerance->largest)) {
    return "The " + std::string(info.name) + " method's tolerance " + SixDigitText(tolerance) + " must lie between " +
           SixDigitText(info.tolerance->smallest) + " and " + SixDigitText(info.tolerance->largest) + ".";
  }
  return std::nullopt;
}

}  // namespace veltrano
