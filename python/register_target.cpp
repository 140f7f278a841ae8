// _target: the value of one input for which a result meets its target,
// solved with the interpreter lock released; Ctrl+C stops it.
#include <pybind11/stl.h>

#include <string>

#include "model/result_quantity.h"
#include "python/bindings.h"
#include "study/target.h"

namespace veltrano::python {

namespace {

// (value, result, others, unsolved): the value nearest the present one, its
// calculation, the other values that meet the target, and the parts of the
// range that could not be calculated as (from, to, reason).
py::tuple SolveTargetFor(const py::dict& inputs, const std::string& quantity, py::handle target,
                         const std::string& name, py::handle low, py::handle high, const std::string& method,
                         py::handle tolerance, const std::optional<std::string>& melt, py::handle meltTemperature) {
  TargetRequest request;
  request.base = StudyCase(inputs, method, tolerance, melt, meltTemperature);
  request.input = StudyInputIndex(name);
  if (request.input < 0 || !StudyInputs()[request.input].target) {
    throw py::value_error("vary adjusts " + StudyInputNames(true) + ", not \"" + name + "\"");
  }
  const std::optional<ResultQuantity> aimed = ResultQuantityFromName(quantity);
  if (!aimed || !InfoOf(*aimed).target) {
    throw py::value_error("a target is one of " + ResultQuantityNames(true) + ", not \"" + quantity + "\"");
  }
  request.quantity = *aimed;
  request.low = RealNumber("the low end of " + name, low);
  request.high = RealNumber("the high end of " + name, high);
  if (!(request.low < request.high)) throw py::value_error("the range of " + name + " needs low < high");
  request.target = RealNumber(quantity, target);
  TargetSolution solution;
  bool interrupted = false;
  RunWatched(
      [&](const std::atomic<bool>* cancel) {
        request.base.solve.cancel = cancel;
        solution = SolveTarget(request);
      },
      interrupted);
  if (interrupted) throw py::error_already_set();
  py::list unsolved;
  for (const UnsolvedPart& part : solution.unsolved) unsolved.append(py::make_tuple(part.from, part.to, part.reason));
  return py::make_tuple(solution.value, PyResult{std::make_shared<CalculationResult>(solution.result), nullptr},
                        solution.others, unsolved);
}

}  // namespace

void RegisterTarget(py::module_& m) {
  m.def("_target", &SolveTargetFor, py::arg("inputs"), py::arg("quantity"), py::arg("target"), py::arg("name"),
        py::arg("low"), py::arg("high"), py::arg("method"), py::arg("tolerance"), py::arg("melt"),
        py::arg("melt_temperature"));
}

}  // namespace veltrano::python
