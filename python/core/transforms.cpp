// lindhard.fft, fft2 and the fixed-size, lattice-wide and Matsubara
// transforms: each returns a new array and leaves its argument unchanged.
#include <algorithm>
#include <cmath>
#include <span>

#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/transforms/matsubara.hpp>
#include <lindhard/transforms/typed.hpp>

#include <pybind11/complex.h>

#include "common.hpp"
#include "transform_helpers.hpp"

namespace lindhard::python {
namespace {

// Transforms every 1-D slice along the last axis of a copy: the data are viewed as count rows of
// length n, e.g. shape (3, 8) gives n = 8, count = 3 and a plan of extents {3, 8} over axis 1.
array<complex> fft(const array<complex>& a, int sign) {
  const char* function = "lindhard.fft";
  // A sign below zero selects Direction::forward, any other accepted sign Direction::backward.
  const Direction direction = direction_of(function, sign);
  // Checked before the last axis is read, which a zero-dimensional array lacks.
  if (a.ndim() < 1) value_error("lindhard.fft: a must have at least one axis, not shape ()");
  require_power_of_two_axis(function, a, a.ndim() - 1);
  array<complex> out = copy_of(a);
  const auto n = static_cast<std::size_t>(a.shape(a.ndim() - 1));
  // n is at least 1 after the check, so the division is defined; count is 0 when a leading axis is
  // empty, e.g. shape (0, 8), and the plan is then skipped.
  const std::size_t count = static_cast<std::size_t>(out.size()) / n;
  complex* data = out.mutable_data();
  {
    // Released only after the validation and the copy, which touch Python objects; the work then
    // touches only out's buffer.
    py::gil_scoped_release unlocked;
    if (count > 0) FftPlan({count, n}, FftKind::complex, {1}).execute({data, count * n}, direction);
  }
  return out;
}

array<complex> fft2(const array<complex>& a, int sign) {
  const char* function = "lindhard.fft2";
  const Direction direction = direction_of(function, sign);
  if (a.ndim() < 2) value_error("lindhard.fft2: a must have at least two axes, not shape " + shape_text(a));
  require_power_of_two_axis(function, a, a.ndim() - 2);
  require_power_of_two_axis(function, a, a.ndim() - 1);
  array<complex> out = copy_of(a);
  const auto rows = static_cast<std::size_t>(a.shape(a.ndim() - 2));
  const auto columns = static_cast<std::size_t>(a.shape(a.ndim() - 1));
  // E.g. shape (2, 4, 8) gives rows = 4, columns = 8 and count = 2, transformed over axes {1, 2};
  // count is 0 if a leading axis is empty.
  const std::size_t count = static_cast<std::size_t>(out.size()) / (rows * columns);
  complex* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    if (count > 0) {
      FftPlan({count, rows, columns}, FftKind::complex, {1, 2}).execute({data, count * rows * columns}, direction);
    }
  }
  return out;
}

array<complex> lattice(const array<complex>& a, int sign) {
  const char* function = "lindhard.lattice_fourier";
  const Direction direction = direction_of(function, sign);
  if (a.ndim() != 3 || a.shape(0) != 8 || a.shape(1) != 8 || a.shape(2) < 1) {
    value_error(std::string(function) + ": a must have shape (8, 8, n) with n >= 1, not " + shape_text(a));
  }
  array<complex> out = copy_of(a);
  // The whole (8, 8, n) buffer goes to the library as one flat span, e.g. 320 values for n = 5.
  std::span<complex> values(out.mutable_data(), static_cast<std::size_t>(out.size()));
  {
    py::gil_scoped_release unlocked;
    lattice_fourier(values, direction);
  }
  return out;
}

// A time <-> frequency transform of every 1-D slice along the last axis, at
// inverse temperature beta.
template <std::size_t in_n, std::size_t out_n>
array<complex> along_last_axis(const char* function, const array<complex>& a, double beta,
                               void (*transform)(std::span<const complex, in_n>, std::span<complex, out_n>, double)) {
  // The length test runs only after ndim is known to be at least 1.
  if (a.ndim() < 1 || a.shape(a.ndim() - 1) != static_cast<py::ssize_t>(in_n)) {
    value_error(std::string(function) + ": the last axis of a must have length " + std::to_string(in_n) +
                ", not shape " + shape_text(a));
  }
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  if (!(beta > 0.0 && std::isfinite(beta))) {
    value_error(std::string(function) + ": beta must be positive and finite, not " + py::str(py::float_(beta)).cast<std::string>());
  }
  std::vector<py::ssize_t> shape = shape_of(a);
  // Leading axes are kept and the last changes from in_n to out_n: with in_n = 8 and out_n = 4,
  // shape (3, 8) becomes (3, 4), count is 3, and slice r reads from in + 8r and writes to o + 4r.
  shape.back() = out_n;
  array<complex> out(shape);
  const complex* in = a.data();
  complex* o = out.mutable_data();
  const std::size_t count = static_cast<std::size_t>(a.size()) / in_n;
  {
    py::gil_scoped_release unlocked;
    for (std::size_t r = 0; r < count; ++r) {
      transform(std::span<const complex, in_n>(in + r * in_n, in_n), std::span<complex, out_n>(o + r * out_n, out_n),
                beta);
    }
  }
  return out;
}

}  // namespace

void bind_transforms(py::module_& m) {
  m.def("fft", &fft, py::arg("a"), py::arg("sign"));
  m.def("fft2", &fft2, py::arg("a"), py::arg("sign"));
  m.def(
      "fourier_4",
      [](const array<complex>& a, int sign) {
        // The sign is checked before the shape, and d is captured by value into the callback that
        // fixed runs with the interpreter released.
        const Direction d = direction_of("lindhard.fourier_4", sign);
        return fixed<4>("lindhard.fourier_4", a, {4}, "(4,)", [d](std::span<complex, 4> v) { fourier_4(v, d); });
      },
      py::arg("a"), py::arg("sign"));
  m.def(
      "fourier_16",
      [](const array<complex>& a, int sign, bool divide_by_16) {
        const Direction d = direction_of("lindhard.fourier_16", sign);
        return fixed<16>("lindhard.fourier_16", a, {16}, "(16,)",
                         [d, divide_by_16](std::span<complex, 16> v) { fourier_16(v, d, divide_by_16); });
      },
      py::arg("a"), py::arg("sign"), py::arg("divide_by_16") = false);
  m.def(
      "fourier_8x8",
      [](const array<complex>& a, int sign) {
        const Direction d = direction_of("lindhard.fourier_8x8", sign);
        // The (8, 8) array reaches the transform as one span of 64 values.
        return fixed<64>("lindhard.fourier_8x8", a, {8, 8}, "(8, 8)",
                         [d](std::span<complex, 64> v) { fourier_8x8(v, d); });
      },
      py::arg("a"), py::arg("sign"));
  m.def("lattice_fourier", &lattice, py::arg("a"), py::arg("sign"));
  // in_n and out_n are deduced from the span extents in the library routine's signature, so the
  // required last-axis length follows the routine passed.
  m.def(
      "fermion_tau_to_freq",
      [](const array<complex>& a, double beta) { return along_last_axis("lindhard.fermion_tau_to_freq", a, beta, fermion_tau_to_freq); },
      py::arg("a"), py::arg("beta"));
  m.def(
      "fermion_freq_to_tau",
      [](const array<complex>& a, double beta) { return along_last_axis("lindhard.fermion_freq_to_tau", a, beta, fermion_freq_to_tau); },
      py::arg("a"), py::arg("beta"));
  m.def(
      "boson_tau_to_freq",
      [](const array<complex>& a, double beta) { return along_last_axis("lindhard.boson_tau_to_freq", a, beta, boson_tau_to_freq); },
      py::arg("a"), py::arg("beta"));
  m.def(
      "boson_freq_to_tau",
      [](const array<complex>& a, double beta) { return along_last_axis("lindhard.boson_freq_to_tau", a, beta, boson_freq_to_tau); },
      py::arg("a"), py::arg("beta"));
}

}  // namespace lindhard::python
