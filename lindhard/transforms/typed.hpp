// Fixed-size and lattice-wide transforms of complex values, carried out by the
// library's power-of-two FFTs (fft/fft.hpp, fft/fft_2d.hpp): 4 and 16 points
// in one dimension, an 8 x 8 grid, every slice of an [8][8][n] lattice array,
// and the Matsubara transforms of matsubara.hpp at every lattice point. The
// direction is a Direction (fft/direction.hpp), Direction::forward being the
// exponent exp(-...) throughout. Nothing here writes to a stream or allocates
// from the heap; what is refused throws std::invalid_argument naming the
// function. The original fixed-size interface (classic/fixed_size.hpp,
// classic/lattice.hpp) is a layer over these, bit for bit.
//
// Each result of the fixed-size transforms is formed from the FFT's two doubles
// (re, im) as re + i*im in complex arithmetic, (re + 0*im, 0.0 + im): a zero
// imaginary part comes out as +0. Where im is infinite, 0*im would be NaN;
// there the real part is re itself, so an infinite imaginary part leaves its
// real part finite.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include <lindhard/fft/direction.hpp>

namespace lindhard {

// X_k = sum_{j=0..3} x_j exp(-+2 pi i jk/4) in place, unnormalised. Its
// scratch, an FFT workspace for up to 8192 doubles, takes about 144 KiB of
// stack.
void fourier_4(std::span<std::complex<double>, 4> values, Direction direction);

// X_k = sum_{j=0..15} x_j exp(-+2 pi i jk/16) in place, times 1/16 (exactly, a
// power of two) when divide_by_16, unnormalised otherwise. About 144 KiB of
// stack, as fourier_4.
void fourier_16(std::span<std::complex<double>, 16> values, Direction direction, bool divide_by_16 = false);

// X[k1][k2] = sum_{j1,j2=0..7} x[j1][j2] exp(-+2 pi i (j1 k1 + j2 k2)/8) in
// place, unnormalised, on an 8 x 8 grid stored row by row: element (p, q) at
// position 8p + q. Its scratch (about 1 KiB) is on the stack.
void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction);

// The lengths of the tables fourier_8x8 works in when the caller provides
// them: an index table of 2 + sqrt(n/2) ints holds the offsets of any FFT of
// up to n = 128 doubles (the 8 x 8 transform reads 4 of the 10), and the
// twiddle factors of a 2D transform of 8 x 8 complex values are the 1D table
// for 16 values.
inline constexpr int FOURIER_8X8_INDEX_LENGTH = 10;
inline constexpr int FOURIER_8X8_TWIDDLE_LENGTH = 20;

// fourier_8x8 with its scratch where the caller puts it, for a layer that
// takes it from elsewhere than the stack (the original interface's heap):
// matrix holds 8 row pointers of 16 doubles each, index_table
// FOURIER_8X8_INDEX_LENGTH ints and twiddle_table FOURIER_8X8_TWIDDLE_LENGTH
// doubles; all three are overwritten (the tables are rebuilt on every call)
// and none may overlap values. The same bits as fourier_8x8; writes to no
// stream and allocates nothing.
void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction, double* const* matrix,
                 int* index_table, double* twiddle_table);

// Real space <-> momentum on every slice of an [8][8][n] array (element
// (x, y, i) at (8x + y) n + i; n = values.size() / 64, any n >= 1), in place,
// each slice independently, with k.r = 2 pi (j1 k1 + j2 k2)/8:
//   forward:  F[k1][k2][i] = sum_{j1,j2} exp(-i k.r) f[j1][j2][i]
//   backward: f[j1][j2][i] = (1/64) sum_{k1,k2} exp(+i k.r) F[k1][k2][i]
// so the two are exact inverses. A size that is not a positive multiple of 64
// throws std::invalid_argument naming the function and the size.
void lattice_fourier(std::span<std::complex<double>> values, Direction direction);

// Imaginary time <-> frequency at every lattice point (x outer, y inner) at
// inverse temperature beta, with the single-point transforms of matsubara.hpp:
// [8][8][8] times, [8][8][4] fermionic or [8][8][5] bosonic frequencies. The
// first array is read, the second overwritten in full. Arrays that overlap,
// and a beta that is not positive and finite, throw std::invalid_argument
// naming the function.
void fermion_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                             std::span<std::complex<double>, 256> freq_array, double beta);
void fermion_freq_to_tau_all(std::span<const std::complex<double>, 256> freq_array,
                             std::span<std::complex<double>, 512> tau_array, double beta);
void boson_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                           std::span<std::complex<double>, 320> freq_array, double beta);
void boson_freq_to_tau_all(std::span<const std::complex<double>, 320> freq_array,
                           std::span<std::complex<double>, 512> tau_array, double beta);

}  // namespace lindhard
