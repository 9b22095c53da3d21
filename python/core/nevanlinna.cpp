// Nevanlinna-Pick interpolation with its Weyl disk in any precision
// (lindhard::multiprecision, MPFR); without MPFR this file is empty and the
// package leaves lindhard.nevanlinna out.
#include <lindhard/config.hpp>

#if LINDHARD_HAS_MPFR
#include <pybind11/complex.h>

#include <vector>

#include <lindhard/multiprecision/nevanlinna.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

// Raises ValueError naming the function, the argument and its actual shape; for example, a 2×3
// array is refused with its shape in the message.
void require_1d_array(const char* function, const char* name, const array<complex>& a) {
  if (a.ndim() != 1) value_error(std::string(function) + ": " + name + " must be 1-D, not of shape " + shape_text(a));
}

}  // namespace

void bind_nevanlinna(py::module_& m) {
  // The precision limits are exposed as module constants so that Python can read the allowed
  // range.
  m.attr("NEVANLINNA_MIN_PRECISION") = NevanlinnaContinuation::min_precision;
  m.attr("NEVANLINNA_MAX_PRECISION") = NevanlinnaContinuation::max_precision;
  py::class_<NevanlinnaContinuation>(m, "NevanlinnaContinuation")
      .def(py::init([](const array<complex>& z, const array<complex>& u, bool boson, int precision,
                       const array<double>& errors) {
             require_1d_array("lindhard.nevanlinna", "z", z);
             require_1d_array("lindhard.nevanlinna", "values", u);
             const std::span<const complex> points = span_of(z);
             const std::span<const complex> values = span_of(u);
             // errors is read flat over all its elements, whatever its dimension; the lengths of
             // the three inputs are not compared here.
             const std::span<const double> bounds(errors.data(), static_cast<std::size_t>(errors.size()));
             // The three spans point into the argument arrays, which the caller's references keep
             // alive while the interpreter is released.
             py::gil_scoped_release unlocked;
             return NevanlinnaContinuation(points, values,
                                           boson ? NevanlinnaStatistics::boson : NevanlinnaStatistics::fermion,
                                           precision, bounds);
           }),
           py::arg("z"), py::arg("values"), py::arg("boson"), py::arg("precision"), py::arg("errors"))
      .def_property_readonly("precision", &NevanlinnaContinuation::precision)
      .def_property_readonly("levels", &NevanlinnaContinuation::levels)
      .def("__len__", &NevanlinnaContinuation::size)
      .def("evaluate", [](const NevanlinnaContinuation& c, const array<complex>& w) {
        require_1d_array("lindhard.Nevanlinna", "w", w);
        const auto n = static_cast<std::size_t>(w.size());
        // Three outputs are allocated, each of w's length: the value, the disk's centre and its
        // radius at each point. For example, five points give three arrays of five.
        array<complex> value(w.size()), centre(w.size());
        array<double> radius(w.size());
        const std::span<const complex> in = span_of(w);
        {
          py::gil_scoped_release unlocked;
          // Each span receives one entry per input point, in the same order as w.
          c.evaluate(in, std::span<complex>(value.mutable_data(), n), std::span<complex>(centre.mutable_data(), n),
                     std::span<double>(radius.mutable_data(), n));
        }
        return py::make_tuple(value, centre, radius);
      });
}

}  // namespace lindhard::python
#endif
