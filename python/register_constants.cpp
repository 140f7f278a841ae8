// The module's constants: the input names and defaults, the names of the
// results a target may aim at (and, private, of every result a sweep
// tabulates), the methods, and the version.
#include <string>

#include "model/method.h"
#include "model/parameters.h"
#include "model/result_quantity.h"
#include "python/bindings.h"

namespace veltrano::python {

void RegisterConstants(py::module_& m) {
  py::list names;
  for (const ParameterInfo& info : kParameters) names.append(std::string(info.name));
  m.attr("INPUT_NAMES") = names;
  py::dict defaults;
  const ParameterSet standard = DefaultParameters();
  for (const ParameterInfo& info : kParameters) defaults[py::str(std::string(info.name))] = standard.*info.field;
  m.attr("DEFAULTS") = defaults;
  py::list quantities, targets;
  for (const ResultQuantityInfo& info : ResultQuantities()) {
    quantities.append(std::string(info.name));
    if (info.target) targets.append(std::string(info.name));
  }
  m.attr("RESULT_NAMES") = targets;
  // A sweep's result columns, in order.
  m.attr("_QUANTITY_NAMES") = quantities;
  py::list methods;
  for (const MethodInfo& info : Methods()) methods.append(std::string(info.name));
  m.attr("METHODS") = methods;
#ifdef VELTRANO_VERSION
  m.attr("__version__") = VELTRANO_VERSION;
#endif
}

}  // namespace veltrano::python
