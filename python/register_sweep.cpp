// _sweep: points [first, last) of a sweep over explicit values, with the
// interpreter lock released while they run.
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "python/bindings.h"
#include "study/sweep.h"

namespace veltrano::python {

namespace {

// Rows of (status, flow_rate, coating_thickness, wire_tension, passes, error).
py::list SweepPoints(const py::dict& inputs, const std::vector<std::pair<std::string, std::vector<double>>>& axes,
                     const std::string& method, std::optional<double> tolerance, std::size_t first, std::size_t last,
                     int jobs) {
  SweepPlan plan;
  plan.base.params = InputsFrom(inputs);
  plan.base.solve = OptionsFrom(method, tolerance);
  plan.jobs = jobs;
  for (const auto& [name, values] : axes) {
    const int input = StudyInputIndex(name);
    if (input < 0 || !StudyInputs()[input].sweep) {
      throw py::value_error("unknown input \"" + name + "\"; a sweep varies " + StudyInputNames(false));
    }
    plan.axes.push_back(SweepAxis{input, values});
  }
  std::vector<SweepPoint> points;
  {
    py::gil_scoped_release release;
    points = RunSweep(plan, first, last);
  }
  py::list rows;
  for (const SweepPoint& point : points) {
    rows.append(py::make_tuple(std::string(PointStatusName(point.status)), point.flowRate, point.coatingThickness,
                               point.wireTension, point.passes, point.error));
  }
  return rows;
}

}  // namespace

void RegisterSweep(py::module_& m) {
  m.def("_sweep", &SweepPoints, py::arg("inputs"), py::arg("axes"), py::arg("method"), py::arg("tolerance"),
        py::arg("first"), py::arg("last"), py::arg("jobs"));
}

}  // namespace veltrano::python
