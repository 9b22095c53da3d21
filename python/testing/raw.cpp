// Bit-for-bit references for the suite: what the package computes, redone
// through the library's lower-level entry points.
#include <algorithm>
#include <span>
#include <vector>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/transforms/matsubara.hpp>
#include <lindhard/transforms/typed.hpp>

#include <pybind11/complex.h>

#include "common.hpp"
#include "transform_helpers.hpp"

namespace lindhard::python {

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
