#pragma once
// The pieces of the Python module that its register_*.cpp files share: the
// registration of each part, the exceptions, the inputs from keywords and a
// result held for Python. The core knows nothing of Python; this layer only
// converts.

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>

#include "calculation/solve.h"
#include "model/calculation_result.h"

namespace veltrano::python {

namespace py = pybind11;

void RegisterErrors(py::module_& m);
void RegisterResult(py::module_& m);
void RegisterSolve(py::module_& m);
void RegisterSweep(py::module_& m);
void RegisterTarget(py::module_& m);
void RegisterConstants(py::module_& m);

// The module's exception types (registered by RegisterErrors).
py::handle CalculationErrorType();
py::handle InvalidInputType();
py::handle NotConvergedType();

// Raises `type` with `message` in Python.
[[noreturn]] void Raise(py::handle type, const std::string& message);

// The inputs: the defaults, then the given ones by name. Raises TypeError
// for an unknown name, InvalidInput for a value no die can have.
ParameterSet InputsFrom(const py::dict& given);

// The method and tolerance, checked by the methods' own rules (ValueError).
SolveOptions OptionsFrom(const std::string& method, std::optional<double> tolerance);

// A result held for Python: the value, shared with its arrays.
struct PyResult {
  std::shared_ptr<const CalculationResult> value;
};

}  // namespace veltrano::python
