// The extension lindhard._core. Its functions are documented, converted and
// broadcast by the pure-Python package around it (python/lindhard/).
#include <lindhard/config.hpp>

#include "common.hpp"

namespace lindhard::python {
void bind_transforms(py::module_& m);
void bind_fft_any(py::module_& m);
void bind_model(py::module_& m);
void bind_band(py::module_& m);
void bind_bubble(py::module_& m);
void bind_imaginary_time(py::module_& m);
void bind_tpsc(py::module_& m);
void bind_continuation(py::module_& m);
#if LINDHARD_HAS_MPFR
void bind_nevanlinna(py::module_& m);
#endif
}  // namespace lindhard::python

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled core of the lindhard package; use the package, not this module.";
  m.attr("__version__") = LINDHARD_VERSION;  // project(lindhard VERSION ...) through <lindhard/config.hpp>
  lindhard::python::bind_transforms(m);
  lindhard::python::bind_fft_any(m);
  lindhard::python::bind_model(m);
  lindhard::python::bind_band(m);
  lindhard::python::bind_bubble(m);
  lindhard::python::bind_imaginary_time(m);
  lindhard::python::bind_tpsc(m);
  lindhard::python::bind_continuation(m);
#if LINDHARD_HAS_MPFR
  lindhard::python::bind_nevanlinna(m);
#endif
}
