// lindhard.fft, fft2 and the fixed-size, lattice-wide and Matsubara
// transforms: each returns a new array and leaves its argument unchanged.
#include <algorithm>
#include <cmath>
#include <span>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>
#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/transforms/matsubara.hpp>
#include <lindhard/transforms/typed.hpp>

#include <pybind11/complex.h>

#include "common.hpp"

namespace lindhard::python {
namespace {

Direction direction_of(const char* function, int sign) {
  return checked_sign(function, sign) < 0 ? Direction::forward : Direction::backward;
}

array<complex> copy_of(const array<complex>& a) {
  array<complex> out(shape_of(a));
  std::copy_n(a.data(), a.size(), out.mutable_data());
  return out;
}

void require_power_of_two_axis(const char* function, const array<complex>& a, py::ssize_t axis) {
  const py::ssize_t n = a.shape(axis);
  if (n < 1 || (n & (n - 1)) != 0 || static_cast<std::size_t>(n) > FftPlan::max_length) {
    value_error(std::string(function) + ": a has shape " + shape_text(a) + "; the length of axis " +
                std::to_string(axis - a.ndim()) + " must be a power of two from 1 to " +
                std::to_string(FftPlan::max_length) + ", not " + std::to_string(n));
  }
}

void require_shape(const char* function, const array<complex>& a, const std::vector<py::ssize_t>& shape,
                   const char* wanted) {
  if (shape_of(a) != shape) {
    value_error(std::string(function) + ": a must have shape " + wanted + ", not " + shape_text(a));
  }
}

array<complex> fft(const array<complex>& a, int sign) {
  const char* function = "lindhard.fft";
  const Direction direction = direction_of(function, sign);
  if (a.ndim() < 1) value_error("lindhard.fft: a must have at least one axis, not shape ()");
  require_power_of_two_axis(function, a, a.ndim() - 1);
  array<complex> out = copy_of(a);
  const auto n = static_cast<std::size_t>(a.shape(a.ndim() - 1));
  const std::size_t count = static_cast<std::size_t>(out.size()) / n;
  complex* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    FftPlan plan(n);
    for (std::size_t b = 0; b < count; ++b) plan.transform({data + b * n, n}, direction);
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
  const std::size_t count = static_cast<std::size_t>(out.size()) / (rows * columns);
  complex* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    FftPlan plan(std::max(rows, columns));
    for (std::size_t b = 0; b < count; ++b) {
      plan.transform_2d({data + b * rows * columns, rows * columns}, rows, columns, direction);
    }
  }
  return out;
}

// A fixed-size transform on a new copy of a.
template <std::size_t n, class Transform>
array<complex> fixed(const char* function, const array<complex>& a, const std::vector<py::ssize_t>& shape,
                     const char* wanted, Transform transform) {
  require_shape(function, a, shape, wanted);
  array<complex> out = copy_of(a);
  std::span<complex, n> values(out.mutable_data(), n);
  {
    py::gil_scoped_release unlocked;
    transform(values);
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
  if (a.ndim() < 1 || a.shape(a.ndim() - 1) != static_cast<py::ssize_t>(in_n)) {
    value_error(std::string(function) + ": the last axis of a must have length " + std::to_string(in_n) +
                ", not shape " + shape_text(a));
  }
  if (!(beta > 0.0 && std::isfinite(beta))) {
    value_error(std::string(function) + ": beta must be positive and finite, not " + py::str(py::float_(beta)).cast<std::string>());
  }
  std::vector<py::ssize_t> shape = shape_of(a);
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
        return fixed<64>("lindhard.fourier_8x8", a, {8, 8}, "(8, 8)",
                         [d](std::span<complex, 64> v) { fourier_8x8(v, d); });
      },
      py::arg("a"), py::arg("sign"));
  m.def("lattice_fourier", &lattice, py::arg("a"), py::arg("sign"));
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

// The original interface's routines, for the tests' bit-for-bit comparisons
// only, computed as that interface computes them: by the typed core's routines
// underneath it (the FFTs on caller-owned tables, the fixed-size and lattice
// transforms, the built-in model with degenerate terms dropped). Python stands
// on the core alone. Each takes a sign or direction of exactly -1 or +1 (so
// none of them would write "flag error") and lengths the FFT accepts.
void bind_raw_for_tests(py::module_& m) {
  m.def("complex_fft", [](const array<complex>& a, int sign) {
    checked_sign("complex_fft", sign);
    if (a.ndim() != 1) value_error("complex_fft: a must be 1-D");
    require_power_of_two_axis("complex_fft", a, 0);
    array<complex> out = copy_of(a);
    const int n = static_cast<int>(2 * out.size());
    std::vector<int> index(static_cast<std::size_t>(2 + n), 0);
    std::vector<double> twiddle(static_cast<std::size_t>(n / 4 + 1));
    complex_fft(n, direction_of("complex_fft", sign), reinterpret_cast<double*>(out.mutable_data()), index.data(),
                twiddle.data());
    return out;
  });
  m.def("complex_fft_2d", [](const array<complex>& a, int sign) {
    checked_sign("complex_fft_2d", sign);
    if (a.ndim() != 2) value_error("complex_fft_2d: a must be 2-D");
    require_power_of_two_axis("complex_fft_2d", a, 0);
    require_power_of_two_axis("complex_fft_2d", a, 1);
    array<complex> out = copy_of(a);
    const int rows = static_cast<int>(a.shape(0));
    const int columns = static_cast<int>(a.shape(1));
    const int n = std::max(2 * rows, 2 * columns);
    std::vector<int> index(static_cast<std::size_t>(2 + n), 0);
    std::vector<double> twiddle(static_cast<std::size_t>(n / 4 + 1));
    std::vector<double*> row_pointers(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) row_pointers[r] = reinterpret_cast<double*>(out.mutable_data() + r * columns);
    complex_fft_2d(rows, 2 * columns, direction_of("complex_fft_2d", sign), row_pointers.data(), index.data(),
                   twiddle.data());
    return out;
  });
  m.def("fourier_4", [](const array<complex>& a, int sign) {
    const Direction d = direction_of("fourier_4", sign);
    return fixed<4>("fourier_4", a, {4}, "(4,)", [d](std::span<complex, 4> v) { fourier_4(v, d); });
  });
  m.def("fourier_16", [](const array<complex>& a, int sign, int scale) {
    const Direction d = direction_of("fourier_16", sign);
    return fixed<16>("fourier_16", a, {16}, "(16,)",
                     [d, scale](std::span<complex, 16> v) { fourier_16(v, d, scale == 1); });
  });
  m.def("fourier_8x8", [](const array<complex>& a, int sign) {
    const Direction d = direction_of("fourier_8x8", sign);
    return fixed<64>("fourier_8x8", a, {8, 8}, "(8, 8)", [d](std::span<complex, 64> v) { fourier_8x8(v, d); });
  });
  // The lattice direction +1 is exp(-i k.r), Direction::forward.
  m.def("lattice_fourier", [](const array<complex>& a, int direction) {
    const Direction d = checked_sign("lattice_fourier", direction) > 0 ? Direction::forward : Direction::backward;
    const std::vector<py::ssize_t> shape = shape_of(a);
    if (shape != std::vector<py::ssize_t>{8, 8, 4} && shape != std::vector<py::ssize_t>{8, 8, 5} &&
        shape != std::vector<py::ssize_t>{8, 8, 8}) {
      value_error("lattice_fourier: a must have shape (8, 8, 4), (8, 8, 5) or (8, 8, 8)");
    }
    array<complex> out = copy_of(a);
    lattice_fourier(std::span<complex>(out.mutable_data(), static_cast<std::size_t>(out.size())), d);
    return out;
  });
  // The built-in 8 x 8 model: the default parameters, degenerate terms dropped.
  const auto drop = DegenerateTerms::drop;
  m.def("bare_susceptibility",
        [drop](double qx, double qy, complex z) { return bare_susceptibility(ModelParameters{}, qx, qy, z, drop); });
  m.def("rpa_spin_susceptibility", [drop](double qx, double qy, complex z) {
    return rpa_spin_susceptibility(ModelParameters{}, qx, qy, z, drop);
  });
  m.def("rpa_charge_susceptibility", [drop](double qx, double qy, complex z) {
    return rpa_charge_susceptibility(ModelParameters{}, qx, qy, z, drop);
  });
  // direction +1: tau (8, 8, 8) -> freq; -1: freq (8, 8, m) -> tau. Returns
  // both arrays after the call.
  m.def("tau_freq_all", [](const array<complex>& tau, const array<complex>& freq, int direction, bool fermion,
                           double beta) {
    const bool to_freq = checked_sign("tau_freq_all", direction) > 0;
    const py::ssize_t m = fermion ? 4 : 5;
    if (shape_of(tau) != std::vector<py::ssize_t>{8, 8, 8} || shape_of(freq) != std::vector<py::ssize_t>{8, 8, m}) {
      value_error("tau_freq_all: shapes must be (8, 8, 8) and (8, 8, m)");
    }
    array<complex> t = copy_of(tau);
    array<complex> f = copy_of(freq);
    const std::span<complex, 512> ts(t.mutable_data(), 512);
    if (fermion) {
      const std::span<complex, 256> fs(f.mutable_data(), 256);
      if (to_freq) {
        fermion_tau_to_freq_all(ts, fs, beta);
      } else {
        fermion_freq_to_tau_all(fs, ts, beta);
      }
    } else {
      const std::span<complex, 320> fs(f.mutable_data(), 320);
      if (to_freq) {
        boson_tau_to_freq_all(ts, fs, beta);
      } else {
        boson_freq_to_tau_all(fs, ts, beta);
      }
    }
    return py::make_tuple(t, f);
  });
}

}  // namespace lindhard::python
