// One-dimensional in-place complex FFT of power-of-two length, with the work
// tables it shares with the two-dimensional transform.
//
// Data are packed complex arrays: n doubles hold N = n/2 values, value q being
// data[2q] + i data[2q+1]. Lengths are counted in doubles throughout.
#pragma once

namespace lindhard {

// Builds the tables for transforms of up to 4*nw doubles (nw a power of two):
// index_table[0] = nw, index_table[1] = 1, and for nw > 2 the first nw doubles
// of twiddle_table hold (cos, sin) of the first-quadrant angles pi*p/nw in
// bit-reversed order of p, so a table built for nw starts with the table for
// every shorter length. Always rebuilds.
void make_twiddle_table(int nw, int* index_table, double* twiddle_table);

// Permutes n doubles (N = n/2 values, n a power of two) in place into
// bit-reversed order, leaving 2^floor((log2 n - 1)/2) offsets in offsets[].
void bit_reverse(int n, int* offsets, double* data);

// X_k = sum_j x_j exp(+2 pi i jk/N) for sign >= 0, exp(-2 pi i jk/N) for
// sign < 0, in place, natural order, no normalisation.
void complex_fft(int n, int sign, double* data, int* index_table, double* twiddle_table);

}  // namespace lindhard
