// The C++ side of the Python module: solves, sweeps and target solves on
// the core, with the interpreter lock released while they run.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <string>

#include "command/calculation_command.h"
#include "model/errors.h"
#include "report/result_data.h"
#include "study/sweep.h"
#include "study/target.h"

namespace py = pybind11;

namespace veltrano {
namespace {

struct InvalidInputTag {};
struct NotConvergedTag {};

// The inputs: the defaults, then the given ones by name.
ParameterSet InputsFrom(const py::dict& given, const py::handle& invalidInput) {
  ParameterSet params = DefaultParameters();
  for (const auto& [key, value] : given) {
    const std::string name = py::str(key);
    const int row = ParameterRow(name);
    if (row < 0)
      throw py::type_error("unknown input \"" + name +
                           "\"; the inputs are R R1 R2 R3 L1 L2 U Pin eta0 gamma0 gammacr n");
    double number = 0;
    try {
      number = py::cast<double>(value);
    } catch (const py::cast_error&) {
      PyErr_SetString(invalidInput.ptr(), ("Invalid input data! " + name + " is not a number.").c_str());
      throw py::error_already_set();
    }
    if (!std::isfinite(number)) {
      PyErr_SetString(invalidInput.ptr(), ("Invalid input data! " + name + " is not finite.").c_str());
      throw py::error_already_set();
    }
    params.*kParameters[row].field = number;
  }
  if (const std::optional<InputProblem> problem = GeometryProblem(params)) {
    PyErr_SetString(invalidInput.ptr(), problem->message.c_str());
    throw py::error_already_set();
  }
  return params;
}

SolveOptions OptionsFrom(const std::string& method, std::optional<double> tolerance) {
  SolveOptions options;
  const std::optional<Method> chosen = MethodFromName(method);
  if (!chosen) throw py::value_error("method must be \"classic\" or \"precise\", not \"" + method + "\"");
  options.method = *chosen;
  if (tolerance) {
    if (!(*tolerance >= 1e-14 && *tolerance <= 1e-2)) throw py::value_error("tolerance must lie in [1e-14, 1e-2]");
    options.tolerance = *tolerance;
  }
  return options;
}

// A result held for Python: the value and its arrays.
struct PyResult {
  std::shared_ptr<const CalculationResult> value;
};

py::array_t<double> Column(const CalculationResult& result, double Station::*field) {
  py::array_t<double> array(static_cast<py::ssize_t>(result.stations.size()));
  auto view = array.mutable_unchecked<1>();
  for (std::size_t k = 0; k < result.stations.size(); ++k) view(k) = result.stations[k].*field;
  return array;
}

}  // namespace
}  // namespace veltrano

PYBIND11_MODULE(_veltrano, m) {
  using namespace veltrano;
  m.doc() = "Veltrano's calculation core: pressure-type wire-coating dies.";

  static py::exception<CalculationError> calculationError(m, "CalculationError", PyExc_RuntimeError);
  static py::exception<NotConvergedTag> notConverged(m, "NotConverged", calculationError.ptr());
  static py::exception<InvalidInputTag> invalidInput(m, "InvalidInput", PyExc_ValueError);
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const CalculationError& e) {
      PyErr_SetString(calculationError.ptr(), e.what());
    }
  });

  py::class_<PyResult>(m, "Result", "The result of one calculation.")
      .def_property_readonly("method", [](const PyResult& r) { return std::string(MethodName(r.value->method)); })
      .def_property_readonly("converged", [](const PyResult& r) { return r.value->converged; })
      .def_property_readonly("passes", [](const PyResult& r) { return r.value->passes; })
      .def_property_readonly("tolerance", [](const PyResult& r) { return r.value->tolerance; })
      .def_property_readonly(
          "flow_rate", [](const PyResult& r) { return r.value->flowRate; }, "cm3/s")
      .def_property_readonly(
          "coating_thickness", [](const PyResult& r) { return r.value->coatingThickness; }, "cm")
      .def_property_readonly(
          "wire_tension", [](const PyResult& r) { return r.value->wireTension; }, "N")
      .def_property_readonly(
          "inlet_pressure", [](const PyResult& r) { return r.value->inletPressure; }, "Pa")
      .def_property_readonly("inputs",
                             [](const PyResult& r) {
                               py::dict inputs;
                               for (const ParameterInfo& info : kParameters) {
                                 inputs[py::str(std::string(info.name))] = r.value->inputs.*info.field;
                               }
                               return inputs;
                             })
      .def_property_readonly("stations",
                             [](const PyResult& r) {
                               const CalculationResult& result = *r.value;
                               py::dict stations;
                               stations["z"] = Column(result, &Station::z);
                               stations["rd"] = Column(result, &Station::rd);
                               stations["p"] = Column(result, &Station::p);
                               stations["dpdz"] = Column(result, &Station::dpdz);
                               py::array_t<double> u({static_cast<py::ssize_t>(result.stations.size()),
                                                      static_cast<py::ssize_t>(kStationPoints)});
                               auto view = u.mutable_unchecked<2>();
                               for (std::size_t k = 0; k < result.stations.size(); ++k) {
                                 for (int node = 0; node < kStationPoints; ++node)
                                   view(k, node) = result.stations[k].u[node];
                               }
                               stations["u"] = u;
                               stations["tau_wire"] = Column(result, &Station::tauWire);
                               stations["tau_wall"] = Column(result, &Station::tauWall);
                               return stations;
                             })
      .def(
          "to_json", [](const PyResult& r) { return ResultJson(*r.value); },
          "The result as the command line's --json writes it.")
      .def("__repr__", [](const PyResult& r) {
        return "<veltrano.Result " + std::string(MethodName(r.value->method)) +
               (r.value->converged ? " flow_rate=" + RoundTripText(r.value->flowRate) +
                                         " coating_thickness=" + RoundTripText(r.value->coatingThickness) +
                                         " wire_tension=" + RoundTripText(r.value->wireTension)
                                   : " not converged") +
               ">";
      });

  m.def(
      "_solve",
      [](const py::dict& inputs, const std::string& method, std::optional<double> tolerance) {
        const ParameterSet params = InputsFrom(inputs, invalidInput);
        const SolveOptions options = OptionsFrom(method, tolerance);
        auto result = std::make_shared<CalculationResult>();
        {
          py::gil_scoped_release release;
          SilentView view;
          *result = Solve(params, view, options);
        }
        return PyResult{result};
      },
      py::arg("inputs"), py::arg("method"), py::arg("tolerance"));

  m.def(
      "_profile",
      [](const PyResult& r, double z, int points) {
        const CalculationResult& result = *r.value;
        if (!result.field) throw py::value_error("profiles across the gap need a result of the precise method");
        if (points < 2 || points > 100000) throw py::value_error("points must lie in 2..100000");
        const double length = result.field->DieLength();
        if (!(z >= 0 && z <= length))
          throw py::value_error("z must lie in the die, 0.." + RoundTripText(length) + " cm");
        const double wire = result.inputs.WireRadius, bore = result.field->BoreRadius(z);
        py::array_t<double> r_(points), u(points), tau(points), rate(points), eta(points);
        auto rv = r_.mutable_unchecked<1>();
        auto uv = u.mutable_unchecked<1>();
        auto tv = tau.mutable_unchecked<1>();
        auto gv = rate.mutable_unchecked<1>();
        auto ev = eta.mutable_unchecked<1>();
        {
          py::gil_scoped_release release;
          for (int i = 0; i < points; ++i) {
            const double radius = i == points - 1 ? bore : wire + (bore - wire) * i / (points - 1);
            const LocalFlow flow = result.field->At(radius, z);
            rv(i) = radius;
            uv(i) = flow.u;
            tv(i) = flow.tau;
            gv(i) = flow.shearRate;
            ev(i) = flow.viscosity;
          }
        }
        py::dict profile;
        profile["r"] = r_;
        profile["u"] = u;
        profile["tau"] = tau;
        profile["shear_rate"] = rate;
        profile["viscosity"] = eta;
        return profile;
      },
      py::arg("result"), py::arg("z"), py::arg("points"));

  // Points [first, last) of a sweep over explicit values, as rows of
  // (status, flow_rate, coating_thickness, wire_tension, passes, error).
  m.def(
      "_sweep",
      [](const py::dict& inputs, const std::vector<std::pair<std::string, std::vector<double>>>& axes,
         const std::string& method, std::optional<double> tolerance, std::size_t first, std::size_t last, int jobs) {
        SweepSpec spec;
        spec.base = InputsFrom(inputs, invalidInput);
        spec.solve = OptionsFrom(method, tolerance);
        spec.jobs = jobs;
        for (const auto& [name, values] : axes) {
          const int row = ParameterRow(name);
          if (row < 0) throw py::type_error("unknown input \"" + name + "\"");
          spec.axes.push_back(SweepAxis{row, values});
        }
        std::vector<SweepPoint> points;
        {
          py::gil_scoped_release release;
          points = RunSweep(spec, first, last);
        }
        py::list rows;
        for (const SweepPoint& point : points) {
          rows.append(py::make_tuple(std::string(PointStatusName(point.status)), point.flowRate, point.coatingThickness,
                                     point.wireTension, point.passes, point.error));
        }
        return rows;
      },
      py::arg("inputs"), py::arg("axes"), py::arg("method"), py::arg("tolerance"), py::arg("first"), py::arg("last"),
      py::arg("jobs"));

  m.def(
      "_target",
      [](const py::dict& inputs, const std::string& quantity, double target, const std::string& name, double low,
         double high, const std::string& method, std::optional<double> tolerance) {
        TargetSpec spec;
        spec.base = InputsFrom(inputs, invalidInput);
        spec.solve = OptionsFrom(method, tolerance);
        spec.row = ParameterRow(name);
        if (spec.row < 0 || !IsTargetInput(spec.row)) {
          throw py::value_error("vary adjusts Pin, U, R3, R2, L1, L2 or R, not \"" + name + "\"");
        }
        spec.low = low;
        spec.high = high;
        spec.target = target;
        if (quantity == "coating_thickness") {
          spec.quantity = TargetQuantity::CoatingThickness;
        } else if (quantity == "flow_rate") {
          spec.quantity = TargetQuantity::FlowRate;
        } else {
          spec.quantity = TargetQuantity::WireTension;
        }
        TargetSolution solution;
        {
          py::gil_scoped_release release;
          solution = SolveTarget(spec);
        }
        return py::make_tuple(solution.value, PyResult{std::make_shared<CalculationResult>(solution.result)});
      },
      py::arg("inputs"), py::arg("quantity"), py::arg("target"), py::arg("name"), py::arg("low"), py::arg("high"),
      py::arg("method"), py::arg("tolerance"));

  py::list names;
  for (const ParameterInfo& info : kParameters) names.append(std::string(info.name));
  m.attr("INPUT_NAMES") = names;
  py::dict defaults;
  const ParameterSet standard = DefaultParameters();
  for (const ParameterInfo& info : kParameters) defaults[py::str(std::string(info.name))] = standard.*info.field;
  m.attr("DEFAULTS") = defaults;
#ifdef VELTRANO_VERSION
  m.attr("__version__") = VELTRANO_VERSION;
#endif
}
