#include "model/method.h"

#include <array>
#include <cmath>

#include "model/arithmetic.h"

namespace veltrano {

namespace {

constexpr std::array<MethodInfo, 2> kMethods = {{
    {Method::Classic, "classic", "the report-exact method", std::nullopt},
    {Method::Precise, "precise", "the continuum model to a relative tolerance", ToleranceRange{1e-10, 1e-14, 1e-2}},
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
