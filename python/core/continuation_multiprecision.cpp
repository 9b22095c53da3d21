// The continued fraction through any number of points in any precision.
// Built when the library's multiprecision target (MPFR) is; the continuation
// of chi0 is in continuation.cpp, built always.
#include <pybind11/complex.h>

#include <algorithm>
#include <vector>

#include <lindhard/multiprecision/nevanlinna.hpp>
#include <lindhard/multiprecision/pade.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

// The message names the calling function and the argument, with the shape actually passed.
void require_1d(const char* function, const char* name, const array<complex>& a) {
  if (a.ndim() != 1) value_error(std::string(function) + ": " + name + " must be 1-D, not of shape " + shape_text(a));
}

}  // namespace

// In this build the constructor takes any precision from PADE_MIN_PRECISION to PADE_MAX_PRECISION
// directly, with no factory between.
void bind_continuation(py::module_& m) {
  m.attr("PADE_MIN_PRECISION") = PadeContinuation::min_precision;
  m.attr("PADE_MAX_PRECISION") = PadeContinuation::max_precision;
  // PadeBreakdown is registered with the continuation of chi0 (continuation.cpp).

  py::class_<PadeContinuation>(m, "PadeContinuation")
      .def(py::init([](const array<complex>& z, const array<complex>& u, int precision) {
             require_1d("lindhard.pade", "z", z);
             require_1d("lindhard.pade", "u", u);
             const std::span<const complex> points = span_of(z);
             const std::span<const complex> values = span_of(u);
             py::gil_scoped_release unlocked;
             // The lock is released for the construction; the spans point into z and u, which stay
             // alive for the whole call.
             return PadeContinuation(points, values, precision);
           }),
           py::arg("z"), py::arg("u"), py::arg("precision"))
      .def_property_readonly("precision", &PadeContinuation::precision)
      .def("__len__", &PadeContinuation::size)
      .def("coefficients", [](const PadeContinuation& p) { return array_of(p.coefficients()); })
      .def("coefficient_text", &PadeContinuation::coefficient_text)
      .def("evaluate",
           [](const PadeContinuation& p, const array<complex>& w) {
             require_1d("lindhard.Pade", "w", w);
             // The output has w's length, and evaluate fills one value per point.
             array<complex> out(w.size());
             const std::span<const complex> in = span_of(w);
             const std::span<complex> o(out.mutable_data(), static_cast<std::size_t>(out.size()));
             {
               py::gil_scoped_release unlocked;
               p.evaluate(in, o);
             }
             return out;
           })
      .def("poles",
           [](const PadeContinuation& p) {
             std::vector<complex> poles;
             {
               py::gil_scoped_release unlocked;
               // The poles are computed without the lock and converted to an array once it is held
               // again.
               poles = p.poles();
             }
             return array_of(poles);
           })
      .def("residues", [](const PadeContinuation& p) {
        std::vector<complex> residues;
        {
          py::gil_scoped_release unlocked;
          // Same pattern as poles: the lock is released while the residues are computed.
          residues = p.residues();
        }
        return array_of(residues);
      });
}

// Registers the Nevanlinna continuation and its precision limits on the module.
void bind_nevanlinna(py::module_& m) {
  m.attr("NEVANLINNA_MIN_PRECISION") = NevanlinnaContinuation::min_precision;
  m.attr("NEVANLINNA_MAX_PRECISION") = NevanlinnaContinuation::max_precision;
  py::class_<NevanlinnaContinuation>(m, "NevanlinnaContinuation")
      .def(py::init([](const array<complex>& z, const array<complex>& u, bool boson, int precision,
                       const array<double>& errors) {
             // z and values are checked for rank; errors is read as size() contiguous doubles.
             require_1d("lindhard.nevanlinna", "z", z);
             require_1d("lindhard.nevanlinna", "values", u);
             const std::span<const complex> points = span_of(z);
             const std::span<const complex> values = span_of(u);
             const std::span<const double> bounds(errors.data(), static_cast<std::size_t>(errors.size()));
             py::gil_scoped_release unlocked;
             // The Python boolean picks bosonic or fermionic statistics; the error bounds are
             // passed alongside the points.
             return NevanlinnaContinuation(points, values,
                                           boson ? NevanlinnaStatistics::boson : NevanlinnaStatistics::fermion,
                                           precision, bounds);
           }),
           py::arg("z"), py::arg("values"), py::arg("boson"), py::arg("precision"), py::arg("errors"))
      .def_property_readonly("precision", &NevanlinnaContinuation::precision)
      .def_property_readonly("levels", &NevanlinnaContinuation::levels)
      .def("__len__", &NevanlinnaContinuation::size)
      .def("evaluate", [](const NevanlinnaContinuation& c, const array<complex>& w) {
        require_1d("lindhard.Nevanlinna", "w", w);
        const auto n = static_cast<std::size_t>(w.size());
        // Three outputs of w's length: the value, and the centre and radius of the disk that
        // bounds it.
        array<complex> value(w.size()), centre(w.size());
        array<double> radius(w.size());
        const std::span<const complex> in = span_of(w);
        {
          py::gil_scoped_release unlocked;
          // Each span wraps one output array's buffer, so evaluate writes its results in place.
          c.evaluate(in, std::span<complex>(value.mutable_data(), n), std::span<complex>(centre.mutable_data(), n),
                     std::span<double>(radius.mutable_data(), n));
        }
        // Returns (value, centre, radius), each indexed like w.
        return py::make_tuple(value, centre, radius);
      });
}

}  // namespace lindhard::python
