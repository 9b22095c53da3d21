// The module lindhard_testing, built with the tests and never installed: the
// bit-for-bit references and the C++ timings have no use to the package's
// users, and kept out of lindhard._core they cannot become its API.
#include "common.hpp"

namespace lindhard::python {
void bind_raw_for_tests(py::module_& m);
void bind_timing(py::module_& m);
}  // namespace lindhard::python

PYBIND11_MODULE(lindhard_testing, m) {
  m.doc() = "The lindhard tests' raw reference routines and the Python benchmark's C++ timings; not installed.";
  // The timings take lindhard._core's ModelParameters, whose conversion is
  // registered when _core is imported.
  pybind11::module_::import("lindhard._core");
  lindhard::python::bind_raw_for_tests(m);
  lindhard::python::bind_timing(m);
}
