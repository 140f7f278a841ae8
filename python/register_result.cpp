// veltrano.Result: one calculation's result, its numbers and station table.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "calculation/station_table.h"
#include "model/errors.h"
#include "model/method.h"
#include "model/parameters.h"
#include "model/result_warning.h"
#include "model/station_temperatures.h"
#include "python/bindings.h"
#include "report/result_data.h"

namespace veltrano::python {

namespace {

py::array_t<double> Column(const CalculationResult& result, double Station::*field) {
  py::array_t<double> array(static_cast<py::ssize_t>(result.stations.size()));
  auto view = array.mutable_unchecked<1>();
  for (std::size_t k = 0; k < result.stations.size(); ++k) view(k) = result.stations[k].*field;
  return array;
}

py::dict Stations(const CalculationResult& result) {
  py::dict stations;
  stations["z"] = Column(result, &Station::z);
  stations["rd"] = Column(result, &Station::rd);
  stations["p"] = Column(result, &Station::p);
  stations["dpdz"] = Column(result, &Station::dpdz);
  py::array_t<double> u({static_cast<py::ssize_t>(result.stations.size()), static_cast<py::ssize_t>(kStationPoints)});
  auto view = u.mutable_unchecked<2>();
  for (std::size_t k = 0; k < result.stations.size(); ++k) {
    for (int node = 0; node < kStationPoints; ++node) view(k, node) = result.stations[k].u[node];
  }
  stations["u"] = u;
  stations["tau_wire"] = Column(result, &Station::tauWire);
  stations["tau_wall"] = Column(result, &Station::tauWall);
  if (!result.stations.empty() && result.stations.front().temperatures) {
    const char* names[] = {"t_wire", "t_mean", "t_wall"};
    for (int k = 0; k < 3; ++k) {
      py::array_t<double> column(static_cast<py::ssize_t>(result.stations.size()));
      auto values = column.mutable_unchecked<1>();
      for (std::size_t j = 0; j < result.stations.size(); ++j) {
        values(j) = result.stations[j].temperatures ? (*result.stations[j].temperatures)[k] : 0.0;
      }
      stations[names[k]] = column;
    }
  }
  return stations;
}

// The thermal method's numbers by their JSON names; None for other methods.
py::object Thermal(const CalculationResult& result) {
  if (!result.thermal) return py::none();
  const ThermalResults& heat = *result.thermal;
  py::dict values;
  values["outlet_mean_temperature"] = heat.outletMeanTemperature;
  values["max_temperature"] = heat.maxTemperature;
  values["max_temperature_z"] = heat.maxTemperatureZ;
  values["max_temperature_r"] = heat.maxTemperatureR;
  values["die_heat_flow"] = heat.dieHeatFlow;
  values["wire_heat_flow"] = heat.wireHeatFlow;
  values["dissipated_power"] = heat.dissipatedPower;
  values["brinkman_number"] = heat.brinkmanNumber;
  values["graetz_number"] = heat.graetzNumber;
  values["inlet_temperature"] = heat.inletTemperature;
  values["backflow"] = heat.backflow ? py::object(py::make_tuple(heat.backflowZStart, heat.backflowZEnd,
                                                                 heat.backflowGapStart, heat.backflowGapEnd))
                                     : py::object(py::none());
  return values;
}

// The temperature field at the stations' 21 nodes: z (stations), r and T
// (stations x 21); None without one.
py::object TemperatureFieldArrays(const CalculationResult& result) {
  if (!result.thermal || !result.thermal->field) return py::none();
  const StationTemperatures nodes = StationTemperaturesOf(result);
  const auto rows = static_cast<py::ssize_t>(nodes.z.size());
  py::array_t<double> z(rows), r({rows, static_cast<py::ssize_t>(kStationPoints)}),
      t({rows, static_cast<py::ssize_t>(kStationPoints)});
  std::copy(nodes.z.begin(), nodes.z.end(), z.mutable_data());
  std::copy(nodes.r.begin(), nodes.r.end(), r.mutable_data());
  std::copy(nodes.temperature.begin(), nodes.temperature.end(), t.mutable_data());
  py::dict field;
  field["z"] = z;
  field["r"] = r;
  field["T"] = t;
  return field;
}

// The result with its station table, sampled on first use: the precise
// method leaves it out of the solve. Held by the caller, so that another
// thread's first use cannot free it.
std::shared_ptr<const CalculationResult> WithStations(PyResult& r) {
  if (StationTableMissing(*r.value)) {
    auto complete = std::make_shared<CalculationResult>(*r.value);
    {
      py::gil_scoped_release release;
      SilentView view;
      AddStationTable(*complete, view);
    }
    r.value = std::move(complete);
  }
  return r.value;
}

std::string Repr(const CalculationResult& result) {
  return "<veltrano.Result " + std::string(MethodName(result.method)) +
         (result.converged ? " flow_rate=" + RoundTripText(result.flowRate) +
                                 " coating_thickness=" + RoundTripText(result.coatingThickness) +
                                 " wire_tension=" + RoundTripText(result.wireTension)
                           : " not converged") +
         ">";
}

// A result read back from its pickle: the JSON document, which holds every
// number of the result value.
PyResult FromState(const py::tuple& state) {
  if (state.size() != 1) throw py::value_error("not the state of a veltrano.Result");
  try {
    return PyResult{std::make_shared<const CalculationResult>(ResultFromJson(state[0].cast<std::string>())), nullptr};
  } catch (const std::invalid_argument& error) {
    throw py::value_error(std::string("not the state of a veltrano.Result: ") + error.what());
  }
}

}  // namespace

const FlowField* PyResult::Field() const {
  if (value->field) return value->field.get();
  if (!field && value->method == Method::Precise && value->converged) {
    SolveOptions options;
    options.method = Method::Precise;
    options.tolerance = value->tolerance;
    SilentView view;
    CalculationResult again = Solve(value->inputs, view, options);
    // The same inputs give the same solution, bit for bit.
    if (again.flowRate != value->flowRate) throw CalculationError("The precise solution could not be rebuilt.");
    field = std::move(again.field);
  }
  return field.get();
}

void RegisterResult(py::module_& m) {
  py::class_<PyResult>(m, "Result", "The result of one calculation.")
      .def_property_readonly("method", [](const PyResult& r) { return std::string(MethodName(r.value->method)); })
      .def_property_readonly("converged", [](const PyResult& r) { return r.value->converged; })
      .def_property_readonly(
          "error", [](const PyResult& r) { return r.value->failure; }, "why it did not converge; empty when it did")
      .def_property_readonly("passes", [](const PyResult& r) { return r.value->passes; })
      .def_property_readonly("tolerance", [](const PyResult& r) { return r.value->tolerance; })
      .def_property_readonly(
          "flow_rate", [](const PyResult& r) { return r.value->flowRate; }, "cm3/s")
      .def_property_readonly(
          "coating_thickness", [](const PyResult& r) { return r.value->coatingThickness; }, "cm")
      .def_property_readonly(
          "wire_tension", [](const PyResult& r) { return r.value->wireTension; },
          "N, positive when the melt holds the wire back")
      .def_property_readonly(
          "inlet_pressure", [](const PyResult& r) { return r.value->inletPressure; }, "Pa")
      .def_property_readonly(
          "peak_pressure", [](const PyResult& r) { return r.value->peakPressure; },
          "Pa, the largest pressure along the die, relative to the exit")
      .def_property_readonly(
          "max_shear_rate", [](const PyResult& r) { return r.value->maxShearRate; },
          "1/s, the largest shear rate anywhere in the melt")
      .def_property_readonly(
          "exit_wall_shear_stress", [](const PyResult& r) { return r.value->exitWallShearStress; },
          "Pa, the die-wall shear stress at the exit (a magnitude)")
      .def_property_readonly(
          "max_wall_shear_stress", [](const PyResult& r) { return r.value->maxWallShearStress; },
          "Pa, the largest die-wall shear stress along the die (a magnitude)")
      .def_property_readonly(
          "max_wall_shear_stress_z", [](const PyResult& r) { return r.value->maxWallShearStressZ; },
          "cm from the inlet, where the largest die-wall shear stress is")
      .def_property_readonly(
          "warnings",
          [](const PyResult& r) {
            py::list warnings;
            for (const ResultWarning& warning : r.value->warnings) {
              py::dict entry;
              entry["kind"] = std::string(WarningKindName(warning.kind));
              entry["message"] = warning.message;
              warnings.append(entry);
            }
            return warnings;
          },
          "a melt limit the flow passes: dicts of kind and message, as in the JSON")
      .def_property_readonly("inputs",
                             [](const PyResult& r) {
                               py::dict inputs;
                               for (const ParameterInfo& info : kParameters) {
                                 inputs[py::str(std::string(info.name))] = r.value->inputs.*info.field;
                               }
                               return inputs;
                             })
      .def_property_readonly("stations", [](PyResult& r) { return Stations(*WithStations(r)); })
      .def_property_readonly(
          "thermal", [](const PyResult& r) { return Thermal(*r.value); },
          "the thermal method's temperatures (degC), heat flows and power (W) and numbers; None for other methods")
      .def_property_readonly(
          "temperature_field", [](PyResult& r) { return TemperatureFieldArrays(*WithStations(r)); },
          "the thermal method's temperatures at the stations' 21 nodes: z (cm), r (cm) and T (degC) arrays")
      .def(
          "to_json", [](PyResult& r) { return ResultJson(*WithStations(r)); },
          "The result as the command line's --json writes it.")
      .def("__repr__", [](const PyResult& r) { return Repr(*r.value); })
      .def(py::pickle([](PyResult& r) { return py::make_tuple(ResultJson(*WithStations(r))); }, &FromState));
}

}  // namespace veltrano::python
