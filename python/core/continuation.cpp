// The self-validating continuation of chi0 (studies/continued_response.hpp),
// built with or without MPFR: without, in double and long double; with, in
// any precision through lindhard::multiprecision. The fraction of arbitrary
// points in any precision is in continuation_multiprecision.cpp.
#include <pybind11/complex.h>

#include <algorithm>
#include <span>
#include <vector>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/studies/continued_response.hpp>
#if defined(LINDHARD_PYTHON_MULTIPRECISION)
#include <lindhard/multiprecision/continued_response.hpp>
#endif

#include "common.hpp"

namespace lindhard::python {
namespace {

py::array_t<py::ssize_t> indices_of(const std::vector<std::size_t>& found) {
  py::array_t<py::ssize_t> out(static_cast<py::ssize_t>(found.size()));
  std::copy(found.begin(), found.end(), out.mutable_data());
  return out;
}

}  // namespace

void bind_continued_response(py::module_& m) {
#if defined(LINDHARD_PYTHON_MULTIPRECISION)
  m.attr("MULTIPRECISION") = true;
#else
  m.attr("MULTIPRECISION") = false;
#endif
  m.attr("CONTINUATION_MAX_POINTS") = CONTINUATION_MAX_POINTS;
  m.attr("CONTINUATION_MIN_PRECISION") = CONTINUATION_MIN_PRECISION;
  m.attr("CONTINUATION_MAX_PRECISION") = CONTINUATION_MAX_PRECISION;
  // A breakdown of the recursion is a property of the data (and the
  // precision), so Python sees a ValueError.
  py::register_exception<PadeBreakdown>(m, "PadeBreakdown", PyExc_ValueError);

  m.def("causality_violations", [](const array<complex>& w, const array<complex>& values, double tolerance) {
    return indices_of(causality_violations(span_of(w), span_of(values), tolerance));
  });

  m.def("continued_chi0", [](const ModelParameters& p, double qx, double qy, int n_points, int precision,
                             const array<complex>& w) {
    if (w.ndim() != 1) value_error("lindhard.Model.continued_chi0: w must be 1-D, not of shape " + shape_text(w));
    const std::span<const complex> frequencies = span_of(w);
    ContinuedResponse result;
    {
      py::gil_scoped_release unlocked;
#if defined(LINDHARD_PYTHON_MULTIPRECISION)
      result = continued_chi0(p, qx, qy, n_points, precision, frequencies);
#else
      result = continued_chi0_builtin(p, qx, qy, n_points, precision, frequencies);
#endif
    }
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
#if defined(LINDHARD_PYTHON_MULTIPRECISION)
      result = nevanlinna_chi0(p, qx, qy, n_points, precision, frequencies);
#else
      result = nevanlinna_chi0_builtin(p, qx, qy, n_points, precision, frequencies);
#endif
    }
    array<double> radius(static_cast<py::ssize_t>(result.radius.size()));
    std::copy(result.radius.begin(), result.radius.end(), radius.mutable_data());
    return py::make_tuple(array_of(result.continued), array_of(result.exact), result.max_error, result.l1_error,
                          result.coefficient_count, indices_of(result.causality_violations),
                          result.precision_bits, array_of(result.centre), radius, result.max_radius,
                          indices_of(result.outside_disk));
  });
}

}  // namespace lindhard::python
