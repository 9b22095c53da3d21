// The original fixed-size interface's transforms of whole [8][8][n] lattice
// arrays, kept bit for bit over the typed core (transforms/typed.hpp), with an
// int direction: 64 n complex values, last index fastest, element (x, y, i) at
// position (8x + y) n + i. (x, y) is either the momentum (x, y) * momentum_step
// or the site (x, y); i is a Matsubara frequency (n = 4 fermionic, n = 5
// bosonic) or an imaginary time (n = 8), on the grids of
// transforms/matsubara.hpp.
#pragma once

#include <complex>
#include <span>

namespace lindhard {

// Real space <-> momentum on every slice i, in place, each slice independently,
// with k.r = 2 pi (j1 k1 + j2 k2)/8:
//   direction +1: F[k1][k2][i] = sum_{j1,j2} exp(-i k.r) f[j1][j2][i]             (no factor)
//   direction -1: f[j1][j2][i] = (1/64) sum_{k1,k2} exp(+i k.r) F[k1][k2][i]
// so the two are exact inverses. Any other direction writes "flag error" to
// standard output once per slice (4, 5 or 8 lines) and still transforms every
// slice, without the 1/64: with the negative exponent when direction > 0, with
// the positive one when direction <= 0 (INT_MIN included).
// Each slice takes one fourier_8x8 call (classic/fixed_size.hpp), with its heap
// scratch: a refused allocation ends the process with status 1.
void lattice_fourier_fermion(std::span<std::complex<double>, 256> values, int direction);
void lattice_fourier_boson(std::span<std::complex<double>, 320> values, int direction);
void lattice_fourier_tau(std::span<std::complex<double>, 512> values, int direction);

// Imaginary time <-> fermionic frequencies at every lattice point (x outer, y
// inner). direction +1 reads tau_array [8][8][8] and overwrites all of
// freq_array [8][8][4] with fermion_tau_to_freq; direction -1 reads freq_array
// and overwrites all of tau_array with fermion_freq_to_tau. The array that is
// read is left unchanged. Any other direction changes nothing and writes
// nothing. The arrays must not overlap.
void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction);

// The same for bosons: freq_array is [8][8][5], with boson_tau_to_freq
// (direction +1) and boson_freq_to_tau (direction -1).
void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction);

// Both all-point transforms at any inverse temperature beta (the forms above
// use the global beta); a beta that is not positive and finite throws
// std::invalid_argument before either array is touched, whatever the direction.
void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction, double beta);
void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction, double beta);

}  // namespace lindhard
