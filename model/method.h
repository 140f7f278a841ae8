#pragma once
// The calculation methods and the rules every front end asks about them:
// their names and the tolerance each takes.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrano {

enum class Method { Classic, Precise, Thermal };

// The relative tolerance a method solves to, where it takes one.
struct ToleranceRange {
  double defaultValue;
  double smallest;
  double largest;
};

struct MethodInfo {
  Method method;
  std::string_view name;         // the command line's and JSON's name
  std::string_view description;  // for help texts
  std::optional<ToleranceRange> tolerance;
};

// Every method, the default first.
std::span<const MethodInfo> Methods();
const MethodInfo& InfoOf(Method method);

std::string_view MethodName(Method method);  // "classic", "precise", "thermal"
// "The precise method": how an error message names the method that met it.
std::string MethodSubject(Method method);
std::optional<Method> MethodFromName(std::string_view name);

// Why `tolerance` is not one `method` takes (naming the range), or nothing
// when it is. A method without a tolerance takes none at all.
std::optional<std::string> ToleranceProblem(Method method, double tolerance);

}  // namespace veltrano
