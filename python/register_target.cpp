// _target: the value of one input for which a result meets its target, with
// the interpreter lock released while it runs.
#include <pybind11/stl.h>

#include <string>

#include "model/result_quantity.h"
#include "python/bindings.h"
#include "study/target.h"

namespace veltrano::python {

namespace {

py::tuple SolveTargetFor(const py::dict& inputs, const std::string& quantity, double target, const std::string& name,
                         double low, double high, const std::string& method, std::optional<double> tolerance) {
  TargetRequest request;
  request.base.params = InputsFrom(inputs);
  request.base.solve = OptionsFrom(method, tolerance);
  request.input = StudyInputIndex(name);
  if (request.input < 0 || !StudyInputs()[request.input].target) {
    throw py::value_error("vary adjusts " + StudyInputNames(true) + ", not \"" + name + "\"");
  }
  const std::optional<ResultQuantity> aimed = ResultQuantityFromName(quantity);
  if (!aimed) throw py::value_error("a target is one of " + ResultQuantityNames() + ", not \"" + quantity + "\"");
  request.quantity = *aimed;
  request.low = low;
  request.high = high;
  request.target = target;
  TargetSolution solution;
  {
    py::gil_scoped_release release;
    solution = SolveTarget(request);
  }
  return py::make_tuple(solution.value, PyResult{std::make_shared<CalculationResult>(solution.result)});
}

}  // namespace

void RegisterTarget(py::module_& m) {
  m.def("_target", &SolveTargetFor, py::arg("inputs"), py::arg("quantity"), py::arg("target"), py::arg("name"),
        py::arg("low"), py::arg("high"), py::arg("method"), py::arg("tolerance"));
}

}  // namespace veltrano::python
