#pragma once
// The pieces of the Python module that its register_*.cpp files share: the
// registration of each part, the exceptions, the inputs from keywords and a
// result held for Python. The core knows nothing of Python; this layer only
// converts.

#include <pybind11/pybind11.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
void RegisterFit(py::module_& m);
void RegisterMelt(py::module_& m);

// The module's exception types (registered by RegisterErrors).
py::handle CalculationErrorType();
py::handle InvalidInputType();
py::handle NotConvergedType();

// Raises `type` with `message` in Python.
[[noreturn]] void Raise(py::handle type, const std::string& message);

// A real number from Python: an int or a float (numpy's too), not a bool
// or a text. TypeError for another type, InvalidInput for a number beyond
// the range of a double or not finite.
double RealNumber(const std::string& name, py::handle value);

// The inputs: the defaults, then the given ones by name. Raises TypeError
// for an unknown name or a value that is not a real number, InvalidInput
// for a value no die can have.
ParameterSet InputsFrom(const py::dict& given);

// The values of one axis of a sweep: a sequence of real numbers (not a
// text, whose characters would be swept).
std::vector<double> AxisValues(const std::string& name, py::handle values);

// Runs `work` with the interpreter lock released so that Ctrl+C can stop
// it: when Python's SIGINT handler raises (KeyboardInterrupt), the work's
// cancel flag is set and the work awaited, `interrupted` is set and the
// Python error is left pending. The work's own exceptions reach the caller.
// With Python's default handler on the main thread the work runs on this
// thread under a SIGINT handler of its own; otherwise on a worker thread
// while this one runs Python's handlers every 50 ms.
void RunWatched(const std::function<void(const std::atomic<bool>* cancel)>& work, bool& interrupted);

// The method and tolerance (None for the method's own), checked by the
// methods' own rules (ValueError).
SolveOptions OptionsFrom(const std::string& method, py::handle tolerance);

// The melt of a case: a description's JSON text, checked (InvalidInput
// naming the field), or none for the truncated power law of the inputs'
// melt constants; and its temperature in degC (None: the reference).
void SetMelt(CaseInputs& inputs, const std::optional<std::string>& melt, py::handle temperature);

// A study's base case: the inputs, the method and the melt, refused before
// any point runs (CalculationError, the command line's wording) when the
// method cannot calculate that melt.
CalculationCase StudyCase(const py::dict& inputs, const std::string& method, py::handle tolerance,
                          const std::optional<std::string>& melt, py::handle meltTemperature);

// A result held for Python: the value, shared with its arrays. A precise
// result read back from its pickle has no flow field until a profile asks
// for it; the field is then solved afresh (the method is deterministic).
struct PyResult {
  std::shared_ptr<const CalculationResult> value;
  mutable std::shared_ptr<const FlowField> field;

  const FlowField* Field() const;
};

}  // namespace veltrano::python
