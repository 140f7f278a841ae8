// The compiled part of the Python module: each registered part lives in its
// own register_*.cpp file; python/veltrano/ holds the Python API and its
// stubs.
#include "python/bindings.h"

PYBIND11_MODULE(_veltrano, m) {
  using namespace veltrano::python;
  m.doc() = "Veltrano's calculation core: pressure-type wire-coating dies.";
  RegisterErrors(m);
  RegisterResult(m);
  RegisterSolve(m);
  RegisterSweep(m);
  RegisterTarget(m);
  RegisterConstants(m);
  RegisterFit(m);
  RegisterMelt(m);
}
