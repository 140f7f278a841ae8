// _solve and _profile: one calculation, and a precise result sampled across
// the gap, with the interpreter lock released while they run.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "command/materials.h"
#include "model/melt_json.h"
#include "model/method.h"
#include "python/bindings.h"
#include "report/result_data.h"

namespace veltrano::python {

namespace {

// melt: a description's JSON text, checked here (InvalidInput naming the
// field); none: the truncated power law of the inputs' melt constants.
// A wall of the thermal method: None (the melt temperature), a number of
// degC or "adiabatic".
std::optional<BoundaryTemperature> WallFrom(const char* name, py::handle value) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    if (text == "adiabatic") return BoundaryTemperature{true, 0};
    throw py::value_error(std::string(name) + " must be a temperature in degC or \"adiabatic\", not \"" + text + "\"");
  }
  return BoundaryTemperature{false, RealNumber(name, value)};
}

PyResult SolveCase(const py::dict& inputs, const std::string& method, py::handle tolerance,
                   const std::optional<std::string>& melt, py::handle meltTemperature, py::handle dieTemperature,
                   py::handle wireTemperature) {
  CaseInputs caseInputs(InputsFrom(inputs));
  SolveOptions options = OptionsFrom(method, tolerance);
  SetMelt(caseInputs, melt, meltTemperature);
  caseInputs.dieTemperature = WallFrom("die_temperature", dieTemperature);
  caseInputs.wireTemperature = WallFrom("wire_temperature", wireTemperature);
  auto result = std::make_shared<CalculationResult>();
  bool interrupted = false;
  RunWatched(
      [&](const std::atomic<bool>* cancel) {
        options.cancel = cancel;
        SilentView view;
        *result = Solve(caseInputs, view, options);
      },
      interrupted);
  if (interrupted) throw py::error_already_set();
  return PyResult{result, nullptr};
}

// The library as (key, description JSON) pairs; empty when not installed.
std::vector<std::pair<std::string, std::string>> MaterialList() {
  std::vector<std::pair<std::string, std::string>> list;
  if (const std::optional<std::filesystem::path> folder = MaterialsFolder()) {
    for (const Material& material : LoadMaterials(*folder)) {
      list.emplace_back(material.key, MeltDescriptionText(material.melt));
    }
  }
  return list;
}

py::dict Profile(const PyResult& r, py::handle zValue, py::handle pointsValue) {
  const CalculationResult& result = *r.value;
  if (result.method == Method::Classic) {
    throw py::value_error("profiles across the gap need a result of the precise or thermal method, not the " +
                          std::string(MethodName(result.method)) + " method");
  }
  if (!result.converged) {
    throw py::value_error("this " + std::string(MethodName(result.method)) +
                          " result did not converge, so it has no flow to sample: " + result.failure);
  }
  if (!py::isinstance<py::int_>(pointsValue) || PyBool_Check(pointsValue.ptr())) {
    throw py::type_error("points must be an int, not " +
                         std::string(py::str(py::type::handle_of(pointsValue).attr("__name__"))));
  }
  const long long points = pointsValue.cast<long long>();
  if (points < 2 || points > 100000) throw py::value_error("points must lie in 2..100000");
  const double z = RealNumber("z", zValue);
  const FlowField& field = *r.Field();
  const double length = field.DieLength();
  if (!(z >= 0 && z <= length)) throw py::value_error("z must lie in the die, 0.." + RoundTripText(length) + " cm");
  const double wire = result.inputs.WireRadius, bore = field.BoreRadius(z);
  const auto count = static_cast<py::ssize_t>(points);
  py::array_t<double> radius(count), u(count), tau(count), rate(count), eta(count), temperature(count);
  const TemperatureField* heat = result.thermal ? result.thermal->field.get() : nullptr;
  auto hv = temperature.mutable_unchecked<1>();
  auto rv = radius.mutable_unchecked<1>();
  auto uv = u.mutable_unchecked<1>();
  auto tv = tau.mutable_unchecked<1>();
  auto gv = rate.mutable_unchecked<1>();
  auto ev = eta.mutable_unchecked<1>();
  {
    py::gil_scoped_release release;
    for (py::ssize_t i = 0; i < points; ++i) {
      const double at = i == points - 1 ? bore : wire + (bore - wire) * static_cast<double>(i) / (points - 1);
      const LocalFlow flow = field.At(at, z);
      rv(i) = at;
      uv(i) = flow.u;
      tv(i) = flow.tau;
      gv(i) = flow.shearRate;
      ev(i) = flow.viscosity;
      if (heat != nullptr) hv(i) = heat->At(at, z);
    }
  }
  py::dict profile;
  profile["r"] = radius;
  profile["u"] = u;
  profile["tau"] = tau;
  profile["shear_rate"] = rate;
  profile["viscosity"] = eta;
  if (heat != nullptr) profile["temperature"] = temperature;
  return profile;
}

}  // namespace

void RegisterSolve(py::module_& m) {
  m.def("_solve", &SolveCase, py::arg("inputs"), py::arg("method"), py::arg("tolerance"), py::arg("melt") = py::none(),
        py::arg("melt_temperature") = py::none(), py::arg("die_temperature") = py::none(),
        py::arg("wire_temperature") = py::none());
  // A description checked and written back in its fixed form.
  m.def("_melt_json", [](const std::string& text) { return MeltDescriptionText(ParseMeltDescription(text)); });
  m.def("_materials", &MaterialList);
  m.def("_profile", &Profile, py::arg("result"), py::arg("z"), py::arg("points"));
}

}  // namespace veltrano::python
