// Two-dimensional in-place complex FFT on row-pointer matrices, on the work
// tables of fft/fft.hpp: the engine under FftPlan (fft/fft_plan.hpp) and under the
// original interface's complex_fft_2d (classic/fft_2d.hpp).
#pragma once

#include <lindhard/fft/direction.hpp>

namespace lindhard {

// Discrete Fourier transform of an N1 x N2 array of complex values, in place.
//
// Layout: a holds n1 row pointers (N1 = n1 rows, a power of two >= 1); a[j1]
// points at a packed complex array of n2 doubles (N2 = n2/2 values, n2 twice a
// power of two, n2 >= 2), so x[j1][j2] = a[j1][2*j2] + i*a[j1][2*j2 + 1]. The
// rows may lie anywhere in memory: rows of one contiguous block and rows
// allocated one by one serve equally. The pointers are only read; rows
// change places by exchanging their contents, so after the call a[k1] still
// points where it did and holds row k1 of the result.
//
// On return, in natural order along both axes,
//   X[k1][k2] = sum_{j1, j2} x[j1][j2] exp(s*2*pi*i*(j1*k1/N1 + j2*k2/N2)),
// with s = -1 for Direction::forward and s = +1 for Direction::backward. This
// is complex_fft's convention along each axis, and no factor is applied in
// either direction: a forward transform followed by a backward one returns
// N1*N2 times the input. The result is bit for bit that of complex_fft in the
// same direction applied to every row and then to every column, except that
// forward an exact zero may carry the other sign (complex_fft conjugates on
// the way in and out, this routine mirrors its butterflies, and a difference of
// equal values is +0, which a conjugation turns into -0), and that where NaNs
// of different payloads meet, which payload survives follows the order of the
// additions.
//
// Work tables: the same pair as complex_fft, sized for a one-dimensional
// transform of n = max(2*n1, n2) doubles: twiddle_table of n/4 doubles (none
// needed for n <= 8), index_table of 2 + 2^floor((log2 n - 1)/2) ints (at most
// 2 + sqrt(n/2)). Store 0 in index_table[0] before the first call with a fresh
// pair. The tables are rebuilt only when n > 4*index_table[0]; tables built
// earlier for a longer transform, by this routine or by complex_fft, are used
// unchanged, so one pair may serve transforms of both kinds (one at a time).
// Every call with n2 > 4 or n1 > 2 rewrites the scratch offsets from
// index_table[2] on. The caller owns the array and both tables; nothing is
// allocated and no pointer is kept after the return.
//
// The extents are checked before anything is written: n1 must be a power of
// two from 1 to 2^29 and n2 a power of two from 2 to 2^30, else
// std::invalid_argument names the routine and the offending extent and value,
// and the rows and tables are left untouched. Rows shorter than n2 doubles and
// tables shorter than stated cannot be seen through raw pointers and remain
// outside the contract.
void complex_fft_2d(int n1, int n2, Direction direction, double* const* a, int* index_table,
                    double* twiddle_table);

}  // namespace lindhard
