// Two-dimensional in-place complex FFT on row-pointer matrices.
#pragma once

namespace lindhard {

// a: n1 row pointers, each row a packed complex array of n2 doubles.
// X[k1][k2] = sum x[j1][j2] exp(s 2 pi i (j1 k1/N1 + j2 k2/N2)), s = +1 for
// sign >= 0, -1 for sign < 0; no normalisation. Shares tables with complex_fft.
void complex_fft_2d(int n1, int n2, int sign, double* const* a, int* index_table, double* twiddle_table);

}  // namespace lindhard
