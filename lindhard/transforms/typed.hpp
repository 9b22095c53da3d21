// The transforms of fixed_size.hpp and lattice.hpp for callers who want them
// checked: a Direction (fft/direction.hpp) in place of an int whose sign
// matters, so there is no "flag error" to write, and scratch that cannot be
// refused, so there is no process exit. Each result is bit for bit that of the
// raw routine with the corresponding sign or direction; nothing here writes to
// a stream or allocates from the heap. The Matsubara transforms of
// matsubara.hpp take no direction, allocate nothing and, in their forms with a
// beta, check it: they serve both layers as they are.
//
// Direction::forward is the exponent exp(-...) throughout, the raw FFT sign -1
// and the raw lattice direction +1.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include <lindhard/fft/direction.hpp>

namespace lindhard {

// X_k = sum_{j=0..3} x_j exp(-+2 pi i jk/4) in place, unnormalised: fourier_4
// with sign fft_sign(direction). Uses about 144 KiB of stack.
void fourier_4(std::span<std::complex<double>, 4> values, Direction direction);

// X_k = sum_{j=0..15} x_j exp(-+2 pi i jk/16) in place, times 1/16 when
// divide_by_16 (fourier_16 with scale 1), unnormalised otherwise. Uses about
// 144 KiB of stack.
void fourier_16(std::span<std::complex<double>, 16> values, Direction direction, bool divide_by_16 = false);

// X[k1][k2] = sum_{j1,j2} x[j1][j2] exp(-+2 pi i (j1 k1 + j2 k2)/8) in place,
// unnormalised, on the row-major 8 x 8 grid of fourier_8x8; its scratch (about
// 1 KiB) is on the stack.
void fourier_8x8(std::span<std::complex<double>, 64> values, Direction direction);

// Real space <-> momentum on every slice of an [8][8][n] array (element
// (x, y, i) at (8x + y) n + i; n = values.size() / 64, any n >= 1), in place:
//   forward:  F[k1][k2][i] = sum_{j1,j2} exp(-i k.r) f[j1][j2][i]
//   backward: f[j1][j2][i] = (1/64) sum_{k1,k2} exp(+i k.r) F[k1][k2][i]
// the exact inverses of lattice.hpp (its directions +1 and -1), which these
// are for n = 4, 5 and 8. A size that is not a positive multiple of 64 throws
// std::invalid_argument naming the function and the size.
void lattice_fourier(std::span<std::complex<double>> values, Direction direction);

// Imaginary time <-> frequency at every lattice point at inverse temperature
// beta, as fermion_tau_freq_all and boson_tau_freq_all with direction +1 (tau
// to freq) and -1 (freq to tau) and that beta: the first array is read, the
// second overwritten in full. Arrays that overlap, and a beta that is not
// positive and finite, throw std::invalid_argument naming the function.
void fermion_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                             std::span<std::complex<double>, 256> freq_array, double beta);
void fermion_freq_to_tau_all(std::span<const std::complex<double>, 256> freq_array,
                             std::span<std::complex<double>, 512> tau_array, double beta);
void boson_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                           std::span<std::complex<double>, 320> freq_array, double beta);
void boson_freq_to_tau_all(std::span<const std::complex<double>, 320> freq_array,
                           std::span<std::complex<double>, 512> tau_array, double beta);

}  // namespace lindhard
