// The self-validating continuation of chi0 (studies/continued_response.hpp)
// and the fraction through arbitrary points (PadeContinuation), built with or
// without MPFR: without, in double and long double, refusing more bits with
// the library's message; with, in any precision through
// lindhard::multiprecision.
#include <pybind11/complex.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <lindhard/config.hpp>
#include <lindhard/continuation/causality.hpp>
#include <lindhard/continuation/pade_continuation.hpp>
#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/studies/continued_response.hpp>
#if LINDHARD_HAS_MPFR
#include <lindhard/multiprecision/continued_response.hpp>
#include <lindhard/multiprecision/pade.hpp>
#endif

#include "common.hpp"

namespace lindhard::python {
namespace {

// The message names the calling function and the argument, with the shape that was actually
// passed.
void require_1d(const char* function, const char* name, const array<complex>& a) {
  if (a.ndim() != 1) value_error(std::string(function) + ": " + name + " must be 1-D, not of shape " + shape_text(a));
}

// Converts the size_t positions to numpy's signed index type, in the order they were found.
py::array_t<py::ssize_t> indices_of(const std::vector<std::size_t>& found) {
  py::array_t<py::ssize_t> out(static_cast<py::ssize_t>(found.size()));
  std::copy(found.begin(), found.end(), out.mutable_data());
  return out;
}

}  // namespace

void bind_continued_response(py::module_& m) {
#if LINDHARD_HAS_MPFR
  // MULTIPRECISION tells Python at import time which build this is.
  m.attr("MULTIPRECISION") = true;
#else
  m.attr("MULTIPRECISION") = false;
#endif
  // The library's limits exposed so the Python layer can check arguments against them before
  // calling in.
  m.attr("CONTINUATION_MAX_POINTS") = CONTINUATION_MAX_POINTS;
  m.attr("CONTINUATION_MIN_PRECISION") = CONTINUATION_MIN_PRECISION;
  m.attr("CONTINUATION_MAX_PRECISION") = CONTINUATION_MAX_PRECISION;
  // A breakdown of the recursion is a property of the data (and the
  // precision), so Python sees a ValueError.
  py::register_exception<PadeBreakdown>(m, "PadeBreakdown", PyExc_ValueError);

  // Returns the positions, as an index array, where the value at w fails the causality test within
  // the tolerance.
  m.def("causality_violations", [](const array<complex>& w, const array<complex>& values, double tolerance) {
    return indices_of(causality_violations(span_of(w), span_of(values), tolerance));
  });

  m.def("continued_chi0", [](const ModelParameters& p, double qx, double qy, int n_points, int precision,
                             const array<complex>& w) {
    // Only w is checked here; the points and precision go to the library unchanged.
    if (w.ndim() != 1) value_error("lindhard.Model.continued_chi0: w must be 1-D, not of shape " + shape_text(w));
    const std::span<const complex> frequencies = span_of(w);
    ContinuedResponse result;
    {
      py::gil_scoped_release unlocked;
#if LINDHARD_HAS_MPFR
      // With MPFR any precision in range is accepted; the builtin path serves double and long
      // double and refuses more bits with the library's message.
      result = continued_chi0(p, qx, qy, n_points, precision, frequencies);
#else
      result = continued_chi0_builtin(p, qx, qy, n_points, precision, frequencies);
#endif
    }
    // A 7-tuple: continued values, exact values, maximum and L1 errors, coefficient count,
    // causality-violation indices and the bits actually used.
    return py::make_tuple(array_of(result.continued), array_of(result.exact), result.max_error, result.l1_error,
                          result.coefficient_count, indices_of(result.causality_violations),
                          result.precision_bits);
  });

  m.def("nevanlinna_chi0", [](const ModelParameters& p, double qx, double qy, int n_points, int precision,
                              const array<complex>& w) {
    if (w.ndim() != 1) value_error("lindhard.Model.continued_chi0: w must be 1-D, not of shape " + shape_text(w));
    const std::span<const complex> frequencies = span_of(w);
    ContinuedResponse result;
    {
      py::gil_scoped_release unlocked;
#if LINDHARD_HAS_MPFR
      result = nevanlinna_chi0(p, qx, qy, n_points, precision, frequencies);
#else
      result = nevanlinna_chi0_builtin(p, qx, qy, n_points, precision, frequencies);
#endif
    }
    // The radii are real, so they are copied by hand; array_of builds only complex arrays.
    array<double> radius(static_cast<py::ssize_t>(result.radius.size()));
    std::copy(result.radius.begin(), result.radius.end(), radius.mutable_data());
    // The first seven entries match continued_chi0's tuple, followed by the disk centre, radius,
    // largest radius and the indices that fall outside the disk.
    return py::make_tuple(array_of(result.continued), array_of(result.exact), result.max_error, result.l1_error,
                          result.coefficient_count, indices_of(result.causality_violations),
                          result.precision_bits, array_of(result.centre), radius, result.max_radius,
                          indices_of(result.outside_disk));
  });
}

void bind_continuation(py::module_& m) {
  // The precision range the class accepts, exposed for the Python layer's checks.
  m.attr("PADE_MIN_PRECISION") = PadeContinuation::min_precision;
  m.attr("PADE_MAX_PRECISION") = PadeContinuation::max_precision;
  // PadeBreakdown is registered with the continuation of chi0 (continuation.cpp).

  py::class_<PadeContinuation>(m, "PadeContinuation")
      .def(py::init([](const array<complex>& z, const array<complex>& u, int precision) {
             // Both z and u must be 1-D; their lengths are left for the constructor to compare.
             require_1d("lindhard.pade", "z", z);
             require_1d("lindhard.pade", "u", u);
             const std::span<const complex> points = span_of(z);
             const std::span<const complex> values = span_of(u);
             // The lock stays released until the lambda returns; the spans point into z and u,
             // which outlive the construction.
             py::gil_scoped_release unlocked;
#if LINDHARD_HAS_MPFR
             // With MPFR, the factory decides how the requested precision is carried out.
             return pade_continuation(points, values, precision);
#else
             // 53 and 64 bits; more are refused, naming MPFR and how to build with it.
             return PadeContinuation(points, values, precision);
#endif
           }),
           py::arg("z"), py::arg("u"), py::arg("precision"))
      .def_property_readonly("precision", &PadeContinuation::precision)
      .def("__len__", &PadeContinuation::size)
      .def("coefficients", [](const PadeContinuation& p) { return array_of(p.coefficients()); })
      .def("coefficient_text", &PadeContinuation::coefficient_text)
      .def("evaluate",
           [](const PadeContinuation& p, const array<complex>& w) {
             require_1d("lindhard.Pade", "w", w);
             // The output is sized from w, and evaluate writes one value for each input point.
             array<complex> out(w.size());
             const std::span<const complex> in = span_of(w);
             const std::span<complex> o(out.mutable_data(), static_cast<std::size_t>(out.size()));
             {
               py::gil_scoped_release unlocked;
               // Writes through the span straight into out's buffer, so no copy is needed
               // afterwards.
               p.evaluate(in, o);
             }
             return out;
           })
      .def("poles",
           [](const PadeContinuation& p) {
             std::vector<complex> poles;
             {
               py::gil_scoped_release unlocked;
               // The poles are computed without the lock and only converted to an array once it is
               // held again.
               poles = p.poles();
             }
             return array_of(poles);
           })
      .def("residues", [](const PadeContinuation& p) {
        std::vector<complex> residues;
        {
          py::gil_scoped_release unlocked;
          // Residues follow the same pattern as poles: computed without the lock, then copied into
          // an array.
          residues = p.residues();
        }
        return array_of(residues);
      });
}

}  // namespace lindhard::python
