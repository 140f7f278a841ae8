// _fit: a melt fitted to rheometer data, from a CSV file or from columns of
// numbers, with the interpreter lock released while it runs; Ctrl+C and the
// caller's progress callable are heard at each of its reports. The
// request's names and rules are the fit layer's; this only converts.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "fit/melt_fit.h"
#include "model/melt_json.h"
#include "python/bindings.h"

namespace veltrano::python {

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::span<const double> SpanOf(const Column& column) {
  return {column.data(), static_cast<std::size_t>(column.size())};
}

template <class Info>
std::string NamesOf(std::span<const Info> infos) {
  std::string names;
  for (const Info& info : infos) names += (names.empty() ? "" : ", ") + std::string(info.name);
  return names;
}

FitRequest RequestOf(const std::string& model, const std::optional<std::string>& shift,
                     std::optional<double> referenceTemperature, std::optional<double> gamma0, bool etaInf,
                     const std::string& name, const std::string& source) {
  FitRequest request;
  const std::optional<ViscosityModel> found = ViscosityModelFromName(model);
  if (!found) throw py::value_error("model takes " + NamesOf(ViscosityModels()) + ", not \"" + model + "\"");
  request.model = *found;
  if (shift) {
    const std::optional<ShiftKind> kind = ShiftKindFromName(*shift);
    if (!kind) throw py::value_error("shift takes " + NamesOf(ShiftKinds()) + ", not \"" + *shift + "\"");
    request.shift = *kind;
  }
  const bool smooth = request.model == ViscosityModel::CarreauYasuda || request.model == ViscosityModel::Cross;
  if (etaInf && !smooth) throw py::value_error("eta_inf is for the carreau-yasuda and cross models");
  if (gamma0 && request.model != ViscosityModel::TruncatedPowerLaw) {
    throw py::value_error("gamma0 is for the truncated-power-law model");
  }
  request.referenceTemperature = referenceTemperature;
  request.standardShearRate = gamma0;
  request.fitInfiniteShearViscosity = etaInf;
  request.name = name;
  request.source = source;
  return request;
}

// The fit's watch from Python: at each report, with the interpreter lock
// held, the signal handlers run (Ctrl+C's KeyboardInterrupt) and then the
// progress callable, if any; an exception from either stops the fit, to be
// raised in its place.
class PythonWatch {
 public:
  explicit PythonWatch(py::object progress) : progress_(std::move(progress)) {
    watch_.cancel = &stop_;
    watch_.progress = [this](const FitProgress& now) { Report(now); };
  }
  const FitWatch& Watch() const { return watch_; }
  // After the fit stopped, with the lock held: the exception that stopped it.
  [[noreturn]] void RaiseStop() {
    if (error_) throw std::move(*error_);
    throw CalculationCancelled("The fit was cancelled.");
  }

 private:
  void Report(const FitProgress& now) {
    py::gil_scoped_acquire hold;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!progress_.is_none()) {
        py::dict report;
        report["stage"] = now.stage == FitProgress::Stage::Reading ? "reading" : "fitting";
        report["lines"] = now.lines;
        report["start"] = now.start;
        report["starts"] = now.starts;
        report["evaluations"] = now.evaluations;
        progress_(report);
      }
    } catch (py::error_already_set& error) {
      error_ = std::move(error);
      stop_.store(true);
    }
  }

  py::object progress_;
  std::atomic<bool> stop_{false};
  std::optional<py::error_already_set> error_;
  FitWatch watch_;
};

// The description as JSON text and the fit's notes.
py::tuple Fit(const std::optional<std::string>& file, const std::optional<Column>& temperature,
              const std::optional<Column>& shearRate, const std::optional<Column>& viscosity,
              const std::optional<Column>& weight, const std::string& model, const std::optional<std::string>& shift,
              std::optional<double> referenceTemperature, std::optional<double> gamma0, bool etaInf,
              const std::string& name, const std::string& source, py::object progress) {
  const FitRequest request = RequestOf(model, shift, referenceTemperature, gamma0, etaInf, name, source);
  PythonWatch watch(std::move(progress));
  FitOutcome outcome;
  try {
    py::gil_scoped_release release;
    const RheometerData data = file ? ReadRheometerFile(*file, watch.Watch())
                                    : RheometerDataOf(SpanOf(*temperature), SpanOf(*shearRate), SpanOf(*viscosity),
                                                      weight ? SpanOf(*weight) : std::span<const double>());
    outcome = FitMelt(data, request, watch.Watch());
  } catch (const CalculationCancelled&) {
    watch.RaiseStop();
  }
  return py::make_tuple(MeltDescriptionText(outcome.melt), outcome.notes);
}

}  // namespace

void RegisterFit(py::module_& m) {
  m.def("_fit", &Fit, py::arg("file"), py::arg("temperature"), py::arg("shear_rate"), py::arg("viscosity"),
        py::arg("weight"), py::arg("model"), py::arg("shift"), py::arg("reference_temperature"), py::arg("gamma0"),
        py::arg("eta_inf"), py::arg("name"), py::arg("source"), py::arg("progress"));
}

}  // namespace veltrano::python
