// _sweep: points [first, last) of a sweep over explicit values, solved with
// the interpreter lock released; Ctrl+C stops it between points (and inside
// a long one), and the points finished before it are kept.
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "model/result_quantity.h"
#include "model/result_warning.h"
#include "python/bindings.h"
#include "study/sweep.h"

namespace veltrano::python {

namespace {

// (rows, interruption): rows of (the varied values..., status, every
// quantity of the table in its order, passes, warnings (their kinds joined
// by ';'), error), a complete prefix when interrupted; the
// interruption is None, or the exception (KeyboardInterrupt) that stopped
// the sweep, for the caller to raise with the rows it kept.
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
  py::list rows;
  for (const SweepPoint& point : points) {
    py::list row;
    for (double value : point.varied) row.append(value);
    row.append(py::str(std::string(PointStatusName(point.status))));
    for (const ResultQuantityInfo& info : ResultQuantities()) row.append(point.Value(info.quantity));
    row.append(point.passes);
    row.append(py::str(WarningKindList(point.warnings)));
    row.append(py::str(point.error));
    rows.append(py::tuple(row));
  }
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
