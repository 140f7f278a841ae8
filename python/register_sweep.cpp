// _sweep: points [first, last) of a sweep over explicit values, solved with
// the interpreter lock released; Ctrl+C stops it between points (and inside
// a long one), and the points finished before it are kept.
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/result_quantity.h"
#include "model/result_warning.h"
#include "python/bindings.h"
#include "study/sweep.h"

namespace veltrano::python {

namespace {

// (rows, interruption): the points solved, in order, as a compact chunk
// (numbers, statuses, passes, warnings, errors) that pickles as a few
// objects rather than a tuple of Python objects per point, for process
// pools to send back cheaply:
// - numbers: bytes of native doubles, row after row, each row the varied
//   values and then every quantity of the table in its order;
// - statuses: one str per point, the same object for the same status;
// - passes: bytes of native 32-bit ints, one per point;
// - warnings (their kinds joined by ';') and errors: one str per point.
// The rows are a complete prefix when interrupted; the interruption is
// None, or the exception (KeyboardInterrupt) that stopped the sweep, for the
// caller to raise with the rows it kept.
py::tuple SweepPoints(const py::dict& inputs, const std::vector<std::pair<std::string, py::object>>& axes,
                      const std::string& method, py::handle tolerance, const std::optional<std::string>& melt,
                      py::handle meltTemperature, std::size_t first, std::size_t last, int jobs) {
  SweepPlan plan;
  plan.base = StudyCase(inputs, method, tolerance, melt, meltTemperature);
  plan.jobs = jobs;
  for (const auto& [name, values] : axes) {
    const int input = StudyInputIndex(name);
    if (input < 0 || !StudyInputs()[input].sweep) {
      throw py::value_error("unknown input \"" + name + "\"; a sweep varies " + StudyInputNames(false));
    }
    plan.axes.push_back(SweepAxis{input, AxisValues(name, values), std::nullopt});
  }
  std::vector<SweepPoint> points;
  bool interrupted = false;
  RunWatched(
      [&](const std::atomic<bool>* cancel) {
        plan.base.solve.cancel = cancel;
        StreamSweep(plan, first, last, [&](const SweepPoint& point) { points.push_back(point); });
      },
      interrupted);
  py::object interruption = py::none();
  if (interrupted) {
    // The pending KeyboardInterrupt, taken to be raised with the rows.
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr) PyException_SetTraceback(value, traceback);
    interruption = py::reinterpret_steal<py::object>(value);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
  }
  std::vector<double> numbers;
  numbers.reserve(points.size() * (plan.axes.size() + ResultQuantities().size()));
  std::vector<std::int32_t> passes;
  passes.reserve(points.size());
  const py::str statusNames[] = {py::str(std::string(PointStatusName(PointStatus::Converged))),
                                 py::str(std::string(PointStatusName(PointStatus::NotConverged))),
                                 py::str(std::string(PointStatusName(PointStatus::Error)))};
  py::list statuses, warnings, errors;
  for (const SweepPoint& point : points) {
    numbers.insert(numbers.end(), point.varied.begin(), point.varied.end());
    for (const ResultQuantityInfo& info : ResultQuantities()) numbers.push_back(point.Value(info.quantity));
    passes.push_back(point.passes);
    statuses.append(statusNames[static_cast<int>(point.status)]);
    warnings.append(py::str(WarningKindList(point.warnings)));
    errors.append(py::str(point.error));
  }
  const py::tuple rows = py::make_tuple(
      py::bytes(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(double)), statuses,
      py::bytes(reinterpret_cast<const char*>(passes.data()), passes.size() * sizeof(std::int32_t)), warnings, errors);
  return py::make_tuple(rows, interruption);
}

}  // namespace

void RegisterSweep(py::module_& m) {
  m.def(
      "_axis_values", [](const std::string& name, py::handle values) { return AxisValues(name, values); },
      py::arg("name"), py::arg("values"));
  m.def("_sweep", &SweepPoints, py::arg("inputs"), py::arg("axes"), py::arg("method"), py::arg("tolerance"),
        py::arg("melt"), py::arg("melt_temperature"), py::arg("first"), py::arg("last"), py::arg("jobs"));
}

}  // namespace veltrano::python
