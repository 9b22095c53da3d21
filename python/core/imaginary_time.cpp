// lindhard.tau_to_freq, freq_to_tau and matsubara_frequencies: the
// imaginary-time transforms of lindhard/transforms/imaginary_time.hpp on the
// last axis of an array, every leading index one row of the batched form.
// The library checks beta, the length and the moments; the package
// (python/lindhard/) converts the arguments and lays the moments out as
// (1, 3) or (rows, 3).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <lindhard/transforms/imaginary_time.hpp>

#include <pybind11/stl.h>

#include "common.hpp"

namespace lindhard::python {
namespace {

using RowTransform = void (*)(std::span<const complex>, std::span<complex>, std::size_t, double, Statistics,
                              std::span<const TailMoments>);

// Checks the arrays, then makes one call to the transform over the whole flat array. The transform
// receives the flat input and output spans plus the last-axis length, so each leading index forms
// one row. For example, g of shape (4, 64) gives size 256 and length 64, which is four rows of 64
// points.
array<complex> along_rows(const char* function, RowTransform transform, const array<complex>& g, double beta,
                          Statistics statistics, const std::optional<array<complex>>& moments) {
  if (g.ndim() < 1) value_error(std::string(function) + ": g must have at least one axis, not shape ()");
  std::vector<TailMoments> m;
  if (moments) {
    // Each row of moments becomes one TailMoments from three consecutive values read in row-major
    // order, so row 1 takes c[3], c[4] and c[5]. The row count is not compared with g's rows here.
    if (moments->ndim() != 2 || moments->shape(1) != 3) {
      value_error(std::string(function) + ": moments must be laid out as (rows, 3), not " + shape_text(*moments));
    }
    // When moments is absent, m stays empty and the transform receives an empty span.
    m.resize(static_cast<std::size_t>(moments->shape(0)));
    const complex* c = moments->data();
    for (std::size_t r = 0; r < m.size(); ++r) m[r] = {c[3 * r], c[3 * r + 1], c[3 * r + 2]};
  }
  // The output has g's shape and is written entirely by the transform.
  array<complex> out(shape_of(g));
  const auto size = static_cast<std::size_t>(g.size());
  const auto length = static_cast<std::size_t>(g.shape(g.ndim() - 1));
  {
    // The spans point into g, out and the local m, which all outlive the call, so the interpreter
    // can be released while the transform runs.
    py::gil_scoped_release unlocked;
    transform({g.data(), size}, {out.mutable_data(), size}, length, beta, statistics, m);
  }
  return out;
}

}  // namespace

void bind_imaginary_time(py::module_& m) {
  py::enum_<Statistics>(m, "Statistics").value("fermion", Statistics::fermion).value("boson", Statistics::boson);
  m.def(
      "tau_to_freq",
      [](const array<complex>& g, double beta, Statistics statistics, const std::optional<array<complex>>& moments) {
        return along_rows("lindhard.tau_to_freq", tau_to_freq_rows, g, beta, statistics, moments);
      },
      py::arg("g"), py::arg("beta"), py::arg("statistics"), py::arg("moments"));
  m.def(
      "freq_to_tau",
      [](const array<complex>& g, double beta, Statistics statistics, const std::optional<array<complex>>& moments) {
        return along_rows("lindhard.freq_to_tau", freq_to_tau_rows, g, beta, statistics, moments);
      },
      py::arg("g"), py::arg("beta"), py::arg("statistics"), py::arg("moments"));
  m.def(
      "matsubara_frequencies",
      [](double beta, std::size_t count, Statistics statistics) {
        // The output length is count, so a count of 0 returns an empty array; this call keeps the
        // interpreter held.
        array<double> out(static_cast<py::ssize_t>(count));
        matsubara_frequencies({out.mutable_data(), count}, beta, statistics);
        return out;
      },
      py::arg("beta"), py::arg("count"), py::arg("statistics"));
}

}  // namespace lindhard::python
