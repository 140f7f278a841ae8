// _solve and _profile: one calculation, and a precise result sampled across
// the gap, with the interpreter lock released while they run.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>

#include "python/bindings.h"
#include "report/result_data.h"

namespace veltrano::python {

namespace {

PyResult SolveCase(const py::dict& inputs, const std::string& method, std::optional<double> tolerance) {
  const ParameterSet params = InputsFrom(inputs);
  const SolveOptions options = OptionsFrom(method, tolerance);
  auto result = std::make_shared<CalculationResult>();
  {
    py::gil_scoped_release release;
    SilentView view;
    *result = Solve(params, view, options);
  }
  return PyResult{result};
}

py::dict Profile(const PyResult& r, double z, int points) {
  const CalculationResult& result = *r.value;
  if (!result.field) throw py::value_error("profiles across the gap need a result of the precise method");
  if (points < 2 || points > 100000) throw py::value_error("points must lie in 2..100000");
  const double length = result.field->DieLength();
  if (!(z >= 0 && z <= length)) throw py::value_error("z must lie in the die, 0.." + RoundTripText(length) + " cm");
  const double wire = result.inputs.WireRadius, bore = result.field->BoreRadius(z);
  py::array_t<double> radius(points), u(points), tau(points), rate(points), eta(points);
  auto rv = radius.mutable_unchecked<1>();
  auto uv = u.mutable_unchecked<1>();
  auto tv = tau.mutable_unchecked<1>();
  auto gv = rate.mutable_unchecked<1>();
  auto ev = eta.mutable_unchecked<1>();
  {
    py::gil_scoped_release release;
    for (int i = 0; i < points; ++i) {
      const double at = i == points - 1 ? bore : wire + (bore - wire) * i / (points - 1);
      const LocalFlow flow = result.field->At(at, z);
      rv(i) = at;
      uv(i) = flow.u;
      tv(i) = flow.tau;
      gv(i) = flow.shearRate;
      ev(i) = flow.viscosity;
    }
  }
  py::dict profile;
  profile["r"] = radius;
  profile["u"] = u;
  profile["tau"] = tau;
  profile["shear_rate"] = rate;
  profile["viscosity"] = eta;
  return profile;
}

}  // namespace

void RegisterSolve(py::module_& m) {
  m.def("_solve", &SolveCase, py::arg("inputs"), py::arg("method"), py::arg("tolerance"));
  m.def("_profile", &Profile, py::arg("result"), py::arg("z"), py::arg("points"));
}

}  // namespace veltrano::python
