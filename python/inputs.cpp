// Inputs and options from Python's keywords, by the core's own rules, with
// Python's own: a number is an int or a float, never a bool or a text.
#include <cmath>
#include <string>

#include "model/errors.h"
#include "model/input_rules.h"
#include "model/melt_json.h"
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

std::string TypeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// A real number as a double; nothing when it is beyond a double's range.
std::optional<double> RealValue(const std::string& name, py::handle value) {
  // numbers.Real holds int, float and numpy's numbers; a bool is an int to
  // Python, but no die takes True for a length.
  const py::object real = py::module_::import("numbers").attr("Real");
  if (PyBool_Check(value.ptr()) || !py::isinstance(value, real)) {
    throw py::type_error(name + " must be a real number, not " + TypeName(value));
  }
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  return number;
}

}  // namespace

double RealNumber(const std::string& name, py::handle value) {
  const std::optional<double> number = RealValue(name, value);
  if (!number) Raise(InvalidInputType(), "Invalid input data! " + name + " is beyond the range of a double.");
  if (!std::isfinite(*number)) Raise(InvalidInputType(), "Invalid input data! " + name + " is not finite.");
  return *number;
}

ParameterSet InputsFrom(const py::dict& given) {
  ParameterSet params = DefaultParameters();
  for (const auto& [key, value] : given) {
    const std::string name = py::str(key);
    const int row = ParameterRow(name);
    if (row < 0) UnknownInput(name);
    params.*kParameters[row].field = RealNumber(name, value);
  }
  if (const std::optional<InputProblem> problem = CaseProblem(params)) Raise(InvalidInputType(), problem->message);
  return params;
}

std::vector<double> AxisValues(const std::string& name, py::handle values) {
  if (py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values) || !py::isinstance<py::iterable>(values)) {
    throw py::type_error("the values of " + name + " must be a sequence of numbers, not " + TypeName(values));
  }
  std::vector<double> numbers;
  for (py::handle value : values) numbers.push_back(RealNumber("a value of " + name, value));
  if (numbers.empty()) throw py::value_error("the values of " + name + " are empty");
  return numbers;
}

SolveOptions OptionsFrom(const std::string& method, py::handle tolerance) {
  SolveOptions options;
  const std::optional<Method> chosen = MethodFromName(method);
  if (!chosen) {
    std::string names;
    for (const MethodInfo& info : Methods()) names += (names.empty() ? "\"" : " or \"") + std::string(info.name) + "\"";
    throw py::value_error("method must be " + names + ", not \"" + method + "\"");
  }
  options.method = *chosen;
  if (!tolerance.is_none()) {
    const double value = RealValue("tolerance", tolerance).value_or(HUGE_VAL);
    if (const std::optional<std::string> problem = ToleranceProblem(*chosen, value)) throw py::value_error(*problem);
    options.tolerance = value;
  }
  return options;
}

void SetMelt(CaseInputs& inputs, const std::optional<std::string>& melt, py::handle temperature) {
  inputs.melt.reset();
  if (melt) inputs.melt = std::make_shared<const MeltDescription>(ParseMeltDescription(*melt));
  inputs.meltTemperature.reset();
  if (!temperature.is_none()) inputs.meltTemperature = RealNumber("melt_temperature", temperature);
}

CalculationCase StudyCase(const py::dict& inputs, const std::string& method, py::handle tolerance,
                          const std::optional<std::string>& melt, py::handle meltTemperature) {
  CalculationCase base;
  base.params = InputsFrom(inputs);
  base.solve = OptionsFrom(method, tolerance);
  SetMelt(base, melt, meltTemperature);
  if (const std::optional<std::string> problem = MethodProblem(base.solve.method, base)) throw MethodMismatch(*problem);
  return base;
}

}  // namespace veltrano::python
