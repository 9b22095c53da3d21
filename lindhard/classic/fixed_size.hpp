// The original fixed-size interface's transforms of complex vectors and grids,
// kept bit for bit over the typed core (transforms/typed.hpp): 4 and 16 points
// in one dimension and an 8 x 8 grid, in place, with an int whose sign selects
// the exponent.
//
// Sign convention (the FFT's): s = +1 when sign >= 0, zero included, and s = -1
// when sign < 0. Results are in natural order. Only the 1/16 of fourier_16 with
// scale == 1 normalises; otherwise a pass with sign +1 followed by one with
// sign -1 returns the input times the number of points (4, 16 or 64).
//
// Each result is formed from the FFT's two doubles (re, im) as re + i*im in
// complex arithmetic, (re + 0*im, 0.0 + im): a zero imaginary part comes out
// as +0. Where im is infinite, 0*im would be NaN; there the real part is re
// itself, so an infinite imaginary part leaves its real part finite.
//
// A sign other than +1 or -1 is not rejected: the line "flag error" is written
// to standard output (and flushed) once per call, and the transform runs with
// the kernel of that sign as above. Every call builds the FFT tables afresh in
// scratch storage of its own and releases it before returning; nothing is
// kept between calls.
#pragma once

#include <complex>
#include <span>

namespace lindhard {

// X_k = sum_{j=0..3} x_j exp(s 2 pi i jk/4), k = 0..3, in place, unnormalised.
// Uses about 144 KiB of the caller's stack for its scratch.
void fourier_4(std::span<std::complex<double>, 4> values, int sign);

// X_k = sum_{j=0..15} x_j exp(s 2 pi i jk/16), k = 0..15, in place. With
// scale == 1 every result is multiplied by 1/16 (exactly, a power of two); any
// other scale, INT_MIN and INT_MAX included, leaves the sums unscaled and is no
// error. Uses about 144 KiB of the caller's stack for its scratch.
void fourier_16(std::span<std::complex<double>, 16> values, int sign, int scale);

// X[k1][k2] = sum_{j1,j2=0..7} x[j1][j2] exp(s 2 pi i (j1 k1 + j2 k2)/8), in
// place and unnormalised, on an 8 x 8 grid stored row by row: element (p, q) at
// position 8p + q. Scratch comes from the heap through classic/allocators.hpp,
// so a refused allocation ends the process with status 1.
void fourier_8x8(std::span<std::complex<double>, 64> values, int sign);

}  // namespace lindhard
