// _MeltLaw: a melt description's viscosity law, held for Melt.viscosity.
// The law and the shift are the core's (model/melt_law.h,
// model/temperature_shift.h); this only loops over numpy's arrays.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>

#include "model/arithmetic.h"
#include "model/melt_json.h"
#include "model/melt_law.h"
#include "model/temperature_shift.h"
#include "python/bindings.h"

namespace veltrano::python {

namespace {

using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;

class PyMeltLaw {
 public:
  explicit PyMeltLaw(const std::string& text) : melt_(ParseMeltDescription(text)), law_(melt_) {}

  // eta(rate, T) = aT eta_ref(aT rate) over two arrays of one size (the
  // caller broadcasts them); `temperature` none: the melt's reference
  // temperature, where aT = 1.
  py::array_t<double> Viscosity(const Values& rate, const std::optional<Values>& temperature) const {
    if (temperature && temperature->size() != rate.size()) {
      throw py::value_error("shear_rate and temperature must have one size");
    }
    const py::ssize_t count = rate.size();
    py::array_t<double> eta(count);
    const double* rates = rate.data();
    const double* temperatures = temperature ? temperature->data() : nullptr;
    double* out = eta.mutable_data();
    std::optional<std::string> problem;
    {
      py::gil_scoped_release release;
      problem = Fill(rates, temperatures, out, count);
    }
    if (problem) Raise(InvalidInputType(), *problem);
    return eta;
  }

 private:
  // The viscosities, or what stopped them: a shear rate that is negative or
  // not finite, a temperature at which the shift has no factor, a viscosity
  // beyond the range of a double (the power law at rest).
  std::optional<std::string> Fill(const double* rates, const double* temperatures, double* out,
                                  py::ssize_t count) const {
    // A temperature is checked once for each run of equal ones: a grid or a
    // broadcast scalar repeats it, and the check writes its message text.
    double checked = std::nan(""), factor = 1;
    for (py::ssize_t k = 0; k < count; ++k) {
      if (temperatures != nullptr && !(temperatures[k] == checked)) {
        if (std::optional<std::string> problem = ShiftProblemAt(melt_.shift, temperatures[k])) return problem;
        checked = temperatures[k];
        factor = ShiftFactor(melt_.shift, checked);
      }
      const double rate = rates[k];
      if (!(std::isfinite(rate) && rate >= 0)) {
        return "The shear rate " + SixDigitText(rate) + " 1/s is not a finite number >= 0.";
      }
      out[k] = ShiftedViscosity(law_, factor, rate);
      if (!(std::isfinite(out[k]) && out[k] > 0)) {
        return "The viscosity at the shear rate " + SixDigitText(rate) + " 1/s" +
               (temperatures != nullptr ? " and T = " + SixDigitText(temperatures[k]) + " degC" : std::string()) +
               " is not a finite positive number.";
      }
    }
    return std::nullopt;
  }

  MeltDescription melt_;
  MeltLaw law_;
};

}  // namespace

void RegisterMelt(py::module_& m) {
  py::class_<PyMeltLaw>(m, "_MeltLaw", "A melt description's viscosity law.")
      .def(py::init<const std::string&>(), py::arg("description"))
      .def("viscosity", &PyMeltLaw::Viscosity, py::arg("shear_rate"), py::arg("temperature"));
}

}  // namespace veltrano::python
