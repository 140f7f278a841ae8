// Inputs and options from Python's keywords, by the core's own rules.
#include <cmath>
#include <string>

#include "model/input_rules.h"
#include "model/method.h"
#include "model/parameters.h"
#include "python/bindings.h"

namespace veltrano::python {

namespace {

[[noreturn]] void UnknownInput(const std::string& name) {
  std::string names;
  for (const ParameterInfo& info : kParameters) names += " " + std::string(info.name);
  throw py::type_error("unknown input \"" + name + "\"; the inputs are" + names);
}

}  // namespace

ParameterSet InputsFrom(const py::dict& given) {
  ParameterSet params = DefaultParameters();
  for (const auto& [key, value] : given) {
    const std::string name = py::str(key);
    const int row = ParameterRow(name);
    if (row < 0) UnknownInput(name);
    double number = 0;
    try {
      number = py::cast<double>(value);
    } catch (const py::cast_error&) {
      Raise(InvalidInputType(), "Invalid input data! " + name + " is not a number.");
    }
    if (!std::isfinite(number)) Raise(InvalidInputType(), "Invalid input data! " + name + " is not finite.");
    params.*kParameters[row].field = number;
  }
  if (const std::optional<InputProblem> problem = CaseProblem(params)) Raise(InvalidInputType(), problem->message);
  return params;
}

SolveOptions OptionsFrom(const std::string& method, std::optional<double> tolerance) {
  SolveOptions options;
  const std::optional<Method> chosen = MethodFromName(method);
  if (!chosen) {
    std::string names;
    for (const MethodInfo& info : Methods()) names += (names.empty() ? "\"" : " or \"") + std::string(info.name) + "\"";
    throw py::value_error("method must be " + names + ", not \"" + method + "\"");
  }
  options.method = *chosen;
  if (tolerance) {
    if (const std::optional<std::string> problem = ToleranceProblem(*chosen, *tolerance))
      throw py::value_error(*problem);
    options.tolerance = *tolerance;
  }
  return options;
}

}  // namespace veltrano::python
