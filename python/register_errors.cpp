// The exceptions: CalculationError (a RuntimeError) for every failure of a
// calculation, NotConverged (one of them) with its result attached,
// InvalidInput (a ValueError) for inputs that break a rule (a die no one can
// build, a melt constant or description that breaks a rule).
#include <string>

#include "model/errors.h"
#include "python/bindings.h"

namespace veltrano::python {

namespace {

// The types, held for the life of the interpreter, as the module is.
PyObject* calculationError = nullptr;
PyObject* notConverged = nullptr;
PyObject* invalidInput = nullptr;

PyObject* Registered(py::module_& m, const char* name, PyObject* base) {
  const std::string qualified = "veltrano." + std::string(name);
  PyObject* type = PyErr_NewException(qualified.c_str(), base, nullptr);
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::reinterpret_borrow<py::object>(type));
  return type;
}

}  // namespace

py::handle CalculationErrorType() { return calculationError; }
py::handle InvalidInputType() { return invalidInput; }
py::handle NotConvergedType() { return notConverged; }

void Raise(py::handle type, const std::string& message) {
  PyErr_SetString(type.ptr(), message.c_str());
  throw py::error_already_set();
}

void RegisterErrors(py::module_& m) {
  calculationError = Registered(m, "CalculationError", PyExc_RuntimeError);
  notConverged = Registered(m, "NotConverged", calculationError);
  invalidInput = Registered(m, "InvalidInput", PyExc_ValueError);
  // pybind11's translator type takes the pointer by value.
  py::register_exception_translator([](std::exception_ptr error) {  // NOLINT(performance-unnecessary-value-param)
    try {
      if (error) std::rethrow_exception(error);
    } catch (const InvalidInputError& e) {
      PyErr_SetString(invalidInput, e.what());
    } catch (const CalculationError& e) {
      PyErr_SetString(calculationError, e.what());
    }
  });
}

}  // namespace veltrano::python
