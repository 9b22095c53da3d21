// The original fixed-size interface's two-dimensional FFT, kept bit for bit
// over the typed core (fft/fft_2d.hpp): complex_fft_2d with an int whose sign
// selects the exponent, on row-pointer matrices and the work tables of
// classic/fft.hpp.
#pragma once

#include <lindhard/fft/fft_2d.hpp>

namespace lindhard {

// Discrete Fourier transform of an N1 x N2 array of complex values, in place:
// n1 row pointers (N1 = n1, a power of two from 1 to 2^29), each row a packed
// complex array of n2 doubles (N2 = n2/2 values, n2 a power of two from 2 to
// 2^30), x[j1][j2] = a[j1][2*j2] + i*a[j1][2*j2 + 1]. On return, in natural
// order along both axes,
//   X[k1][k2] = sum_{j1, j2} x[j1][j2] exp(s*2*pi*i*(j1*k1/N1 + j2*k2/N2)),
// with s = +1 for sign >= 0 (zero included) and s = -1 for sign < 0; any int
// is accepted, only whether it is negative matters, and nothing is written to
// any stream. This is complex_fft_2d of fft/fft_2d.hpp with
// Direction::backward for sign >= 0 and Direction::forward for sign < 0, bit
// for bit; that header states the layout, the tables (the pair complex_fft
// uses, sized for n = max(2*n1, n2) doubles and rebuilt only when
// n > 4*index_table[0]) and the refusal of an extent outside the range, which
// names complex_fft_2d, the extent and its value.
void complex_fft_2d(int n1, int n2, int sign, double* const* a, int* index_table, double* twiddle_table);

}  // namespace lindhard
