// One-dimensional in-place complex FFT of power-of-two length on work tables
// the caller owns, and the table routines it shares with the two-dimensional
// transform: the engine under FftPlan (fft/fft_plan.hpp), which owns its
// tables, and under the original interface (classic/fft.hpp), which takes an
// int sign in place of the Direction here.
//
// Data are packed complex arrays: n doubles hold N = n/2 values, value q being
// data[2q] + i*data[2q+1]. Lengths are counted in doubles throughout.
//
// The work tables belong to the caller and live across calls:
//  - index_table (ints): entry 0 holds nw, the length in doubles of the
//    twiddle table as last built (0 before the first build; store 0 there to
//    force a rebuild), entry 1 holds 1, and entries 2 onwards are scratch for
//    the offsets of the bit-reversal permutation.
//  - twiddle_table (doubles): nw/2 pairs (cos t, sin t) with t = pi*rev(p)/nw,
//    rev reversing the log2(nw/2) low bits of the pair index p. These are the
//    first quarter of the positive-exponent factors exp(+2 pi i k/N) of a
//    transform of N = 2*nw values, stored in bit-reversed order so that the
//    table built for nw begins with the table for every shorter length.
// For transforms of up to n doubles the twiddle table needs n/4 doubles (none
// for n <= 8) and the index table 2 + 2^floor((log2 n - 1)/2) ints, which is
// at most 2 + sqrt(n/2). One pair of tables serves one transform at a time.
//
// Lengths are checked, once per call and before anything is written: a length
// outside the range each routine states below throws std::invalid_argument
// naming the routine and the value, and leaves the data and both tables
// untouched. Nothing else is validated and nothing is allocated: the tables
// must have the capacities above (a raw pointer does not tell its extent).
//
// The transforms run on vector registers where the CPU has them (SSE2, AVX2,
// AVX-512, the last where it measures faster on the machine at hand),
// with results identical bit for bit to the plain scalar form; the choice is
// made once, on first use, and kept (the FFT's only state besides the
// caller's tables). LINDHARD_FFT_PLAIN=1 in the environment, or the CMake
// option LINDHARD_FFT_PLAIN, makes them use the plain form.
#pragma once

#include <lindhard/fft/direction.hpp>

namespace lindhard {

// Builds the work tables for transforms of up to 4*nw doubles, always
// rebuilding. Writes index_table[0] = nw and index_table[1] = 1; for nw > 2
// it also writes twiddle_table[0 .. nw-1] as described above (angles computed
// with the math library's atan, cos and sin) and the offset entries of a
// bit-reversal permutation of length nw. For nw <= 2 (nw = 0 included) only
// the two header entries are written and twiddle_table is not touched.
// nw must be 0 or a power of two from 1 to 2^30.
void make_twiddle_table(int nw, int* index_table, double* twiddle_table);

// Permutes the N = n/2 complex values of data (n doubles, n a power of two
// from 2 to 2^30) in place into bit-reversed order: the value at index q
// moves to the index whose log2 N bits are those of q reversed. Only
// exchanges are done.
// offsets points at index_table + 2; it receives m = 2^floor((log2 n - 1)/2)
// offsets, offset k being rev(k)*(n/m) with rev reversing log2 m bits, and
// nothing beyond them is written.
void bit_reverse(int n, int* offsets, double* data);

// Discrete Fourier transform of the N = n/2 complex values of data (n doubles,
// n a power of two from 1 to 2^30), in place, result in natural order:
//   X_k = sum_j x_j exp(-2 pi i jk/N)   for Direction::forward,
//   X_k = sum_j x_j exp(+2 pi i jk/N)   for Direction::backward.
// Neither direction is normalised, so a transform followed by one in the other
// direction returns N times the input.
// If n > 4*index_table[0] the tables are first rebuilt with
// make_twiddle_table(n/4, ...); otherwise they are used as they are, since a
// table built for a longer transform serves every shorter one unchanged.
// Entry 0 must therefore hold 0 or the size of an earlier build. For n > 4 the
// offset entries of index_table are rewritten. n = 4 gives (x0 + x1, x0 - x1)
// in either direction; n < 4 leaves data unchanged. Because a longer table
// starts with the shorter one exactly, the result is the same bit for bit
// whichever earlier build of the tables is in use.
void complex_fft(int n, Direction direction, double* data, int* index_table, double* twiddle_table);

}  // namespace lindhard
