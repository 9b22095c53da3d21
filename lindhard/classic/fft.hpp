// The original fixed-size interface's one-dimensional FFT, kept bit for bit
// over the typed core (fft/fft.hpp): complex_fft with an int whose sign selects
// the exponent, on work tables the caller owns and the transform builds when
// first needed, entry 0 of the index table recording the extent built. The
// table routines make_twiddle_table and bit_reverse, and the layout of data and
// tables, are the core's own and come with this header (fft/fft.hpp states
// them once).
#pragma once

#include <lindhard/fft/fft.hpp>

namespace lindhard {

// Discrete Fourier transform of the N = n/2 complex values of data (n doubles,
// n a power of two from 1 to 2^30), in place, result in natural order:
//   X_k = sum_j x_j exp(+2 pi i jk/N)   for sign >= 0 (zero included),
//   X_k = sum_j x_j exp(-2 pi i jk/N)   for sign < 0.
// Only the sign of `sign` matters: this is complex_fft of fft/fft.hpp with
// Direction::backward for sign >= 0 and Direction::forward for sign < 0, bit
// for bit. Neither direction is normalised, so a transform followed by one in
// the other direction returns N times the input.
// If n > 4*index_table[0] the tables are first rebuilt with
// make_twiddle_table(n/4, ...); otherwise they are used as they are, since a
// table built for a longer transform serves every shorter one unchanged.
// Entry 0 must therefore hold 0 or the size of an earlier build. For n > 4 the
// offset entries of index_table are rewritten. n = 4 gives (x0 + x1, x0 - x1)
// for either sign; n < 4 leaves data unchanged. A length outside the range
// throws std::invalid_argument naming complex_fft and the value, before data
// or tables are touched.
void complex_fft(int n, int sign, double* data, int* index_table, double* twiddle_table);

}  // namespace lindhard
