/*
 * Implements the typed transforms by mapping each Direction onto the integer sign or direction
 * that the raw routines take. The 8 x 8 transform gets its scratch from automatic storage through
 * stack_fourier_8x8, which serves both fourier_8x8 and the lattice loop of lattice_detail.hpp. The
 * lattice-wide time and frequency routines check beta, then check that the arrays are disjoint.
 * Only then do they run one single-point Matsubara transform per lattice point.
 */
#include <lindhard/transforms/typed.hpp>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include <lindhard/transforms/beta_detail.hpp>
#include <lindhard/transforms/fixed_size.hpp>
#include <lindhard/transforms/fixed_size_detail.hpp>
#include <lindhard/transforms/lattice_detail.hpp>
#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {
namespace {

// The raw routines' direction for the lattice transforms: +1 is exp(-i k.r).
using detail::require_inverse_temperature;

// detail::lattice_fourier negates this value into the FFT sign and applies the 1/64 only for -1,
// so backward must map to -1.
constexpr int lattice_direction(Direction direction) { return direction == Direction::forward ? 1 : -1; }

// The 8 x 8 transform with its scratch in automatic storage: nothing to refuse.
void stack_fourier_8x8(std::span<std::complex<double>, 64> values, int sign) {
  // These are 8 uninitialised rows of 16 doubles; matrix holds the row pointers, with row p
  // starting at 16p, in the form fourier_8x8_in takes.
  std::array<double, 8 * 16> block;
  std::array<double*, 8> matrix;
  for (std::size_t p = 0; p < 8; ++p) matrix[p] = block.data() + 16 * p;
  std::array<int, detail::fourier_8x8_index_length> index_table;
  std::array<double, detail::fourier_8x8_twiddle_length> twiddle_table;
  detail::fourier_8x8_in(values, sign, matrix.data(), index_table.data(), twiddle_table.data());
}

template <class In, std::size_t m, class Out, std::size_t n>
void require_disjoint(const char* function, std::span<In, m> in, std::span<Out, n> out) {
  // std::less also orders pointers into unrelated arrays. The ranges overlap when each starts
  // before the other's end, so adjacent spans pass.
  const std::less<const void*> before;
  const void* in_begin = in.data();
  const void* in_end = in.data() + in.size();
  const void* out_begin = out.data();
  const void* out_end = out.data() + out.size();
  if (before(in_begin, out_end) && before(out_begin, in_end)) {
    throw std::invalid_argument(std::string(function) + ": the input and output arrays overlap");
  }
}

}  // namespace

void fourier_4(std::span<std::complex<double>, 4> values, Direction direction) {
  // fft_sign turns the Direction into the integer sign of the raw overload.
  fourier_4(values, fft_sign(direction));
}

void fourier_16(std::span<std::complex<double>, 16> values, Direction direction, bool divide_by_16) {
  // The raw overload takes the scaling flag as an int: 1 divides by 16, and 0 leaves the result
  // unnormalised.
  fourier_16(values, fft_sign(direction), divide_by_16 ? 1 : 0);
}

void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction) {
  stack_fourier_8x8(values, fft_sign(direction));
}

void lattice_fourier(std::span<std::complex<double>> values, Direction direction) {
  // The loop takes n = size / 64, so a zero size would do nothing and a remainder would go
  // untouched; both are refused here.
  if (values.empty() || values.size() % 64 != 0) {
    throw std::invalid_argument("lindhard::lattice_fourier: values.size() " + std::to_string(values.size()) +
                                " is not 64 n for any n >= 1");
  }
  detail::lattice_fourier(values, lattice_direction(direction), stack_fourier_8x8);
}

void fermion_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                             std::span<std::complex<double>, 256> freq_array, double beta) {
  // beta is checked first, then overlap, both before any output is written. The lambda copies beta
  // and forwards each point's 8 times and 4 frequencies.
  require_inverse_temperature("fermion_tau_to_freq_all", beta);
  require_disjoint("lindhard::fermion_tau_to_freq_all", tau_array, freq_array);
  detail::tau_to_freq_all<4>(tau_array, freq_array,
                             [=](const auto& tau, auto& freq) { fermion_tau_to_freq(tau, freq, beta); });
}

void fermion_freq_to_tau_all(std::span<const std::complex<double>, 256> freq_array,
                             std::span<std::complex<double>, 512> tau_array, double beta) {
  require_inverse_temperature("fermion_freq_to_tau_all", beta);
  require_disjoint("lindhard::fermion_freq_to_tau_all", freq_array, tau_array);
  detail::freq_to_tau_all<4>(freq_array, tau_array,
                             [=](const auto& freq, auto& tau) { fermion_freq_to_tau(freq, tau, beta); });
}

void boson_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                           std::span<std::complex<double>, 320> freq_array, double beta) {
  require_inverse_temperature("boson_tau_to_freq_all", beta);
  require_disjoint("lindhard::boson_tau_to_freq_all", tau_array, freq_array);
  // There are m = 5 bosonic frequencies per point, so the frequency array holds 64 x 5 = 320
  // values.
  detail::tau_to_freq_all<5>(tau_array, freq_array,
                             [=](const auto& tau, auto& freq) { boson_tau_to_freq(tau, freq, beta); });
}

void boson_freq_to_tau_all(std::span<const std::complex<double>, 320> freq_array,
                           std::span<std::complex<double>, 512> tau_array, double beta) {
  require_inverse_temperature("boson_freq_to_tau_all", beta);
  require_disjoint("lindhard::boson_freq_to_tau_all", freq_array, tau_array);
  detail::freq_to_tau_all<5>(freq_array, tau_array,
                             [=](const auto& freq, auto& tau) { boson_freq_to_tau(freq, tau, beta); });
}

}  // namespace lindhard
