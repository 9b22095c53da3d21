// The fixed-size transforms of typed.hpp: the values packed into an FFT
// workspace, transformed, and unpacked.
#include <lindhard/transforms/typed.hpp>

#include <array>
#include <cmath>
#include <cstddef>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>

namespace lindhard {
namespace {

// Scratch of the one-dimensional transforms: a packed array and FFT tables
// large enough for transforms of up to 8192 doubles, far more than 4 or 16
// values need (the sizes the original interface has always used, kept so that
// nothing about these calls changes). They are automatic storage (about
// 144 KiB): the heap would add an allocation failure path to these routines
// and to the Matsubara transforms built on them, for no gain at these sizes.
// Only what the FFT reads is written: the 2N packed doubles, and entry 0 of
// the index table, which makes the FFT build the rest of its tables. The FFT
// of 2N doubles touches nothing beyond them, so clearing the remaining 64 KiB
// of the packed array on every call would change no result and only cost time
// (most of the call).
constexpr std::size_t packed_length = 8193;
constexpr std::size_t index_length = 66;
constexpr std::size_t twiddle_length = 10240;

// The complex value re + i*im in complex arithmetic: i*im is (0*im, 1*im), so
// the result is (re + 0*im, 0.0 + im). The sums matter for signed zeros:
// 0.0 + (-0.0) is +0, and re = -0 with im >= 0 gives a +0 real part. Only
// where im is infinite is 0*im NaN, which would wipe out a finite real part;
// there the real part is re itself.
std::complex<double> unpack(const double* pair) {
  const double re = pair[0];
  const double im = pair[1];
  return {std::isinf(im) ? re : re + 0.0 * im, 0.0 + im};
}

template <std::size_t N>
void fourier_1d(std::span<std::complex<double>, N> values, Direction direction, bool sixteenth) {
  std::array<double, packed_length> packed;
  std::array<int, index_length> index_table;
  std::array<double, twiddle_length> twiddle_table;
  static_assert(2 * N <= packed_length);
  for (std::size_t j = 0; j < N; ++j) {
    packed[2 * j] = values[j].real();
    packed[2 * j + 1] = values[j].imag();
  }
  index_table[0] = 0;  // no tables yet: the FFT builds them
  complex_fft(static_cast<int>(2 * N), direction, packed.data(), index_table.data(), twiddle_table.data());
  if (sixteenth) {
    for (std::size_t p = 0; p < 2 * N; ++p) packed[p] *= 0.0625;
  }
  for (std::size_t j = 0; j < N; ++j) values[j] = unpack(&packed[2 * j]);
}

}  // namespace

void fourier_4(std::span<std::complex<double>, 4> values, Direction direction) {
  fourier_1d(values, direction, false);
}

void fourier_16(std::span<std::complex<double>, 16> values, Direction direction, bool divide_by_16) {
  fourier_1d(values, direction, divide_by_16);
}

void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction, double* const* matrix,
                 int* index_table, double* twiddle_table) {
  index_table[0] = 0;
  for (std::size_t p = 0; p < 8; ++p) {
    for (std::size_t q = 0; q < 8; ++q) {
      matrix[p][2 * q] = values[8 * p + q].real();
      matrix[p][2 * q + 1] = values[8 * p + q].imag();
    }
  }
  complex_fft_2d(8, 16, direction, matrix, index_table, twiddle_table);
  for (std::size_t p = 0; p < 8; ++p) {
    for (std::size_t q = 0; q < 8; ++q) values[8 * p + q] = unpack(&matrix[p][2 * q]);
  }
}

// The 8 x 8 transform with its scratch in automatic storage: nothing to refuse.
void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction) {
  std::array<double, 8 * 16> block;
  std::array<double*, 8> matrix;
  for (std::size_t p = 0; p < 8; ++p) matrix[p] = block.data() + 16 * p;
  std::array<int, FOURIER_8X8_INDEX_LENGTH> index_table;
  std::array<double, FOURIER_8X8_TWIDDLE_LENGTH> twiddle_table;
  fourier_8x8(values, direction, matrix.data(), index_table.data(), twiddle_table.data());
}

}  // namespace lindhard
