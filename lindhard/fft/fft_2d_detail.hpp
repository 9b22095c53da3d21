// Building blocks of complex_fft_2d, exposed for its tests and benchmarks.
// Shapes and layout are those of complex_fft_2d: n1 rows, each a packed complex
// array of n2 doubles reached through the row pointers of a, which are only
// read. `offsets` is the scratch area of the index table (index_table + 2).
#pragma once

#include <lindhard/fft/fft_detail.hpp>

namespace lindhard::fft_internal {

// Bit-reversal permutation of the N2 = n2/2 values inside every row, with one
// offset list (2^floor((log2 n2 - 1)/2) ints, left in offsets) for all rows.
void bit_reverse_each_row(int n1, int n2, int* offsets, double* const* a);

// Bit-reversal permutation of the n1 rows, done by exchanging row contents;
// leaves its 2^floor(log2(n1)/2) offsets, counted in rows, in offsets.
void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a);

// All butterfly stages along every row, for rows in bit-reversed order; the
// positive form uses exp(+2 pi i ...), the negative one exp(-2 pi i ...).
// twiddle_table must hold the factors for at least n2 doubles (nw >= n2/4).
void row_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table);
void row_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table);

// All butterfly stages across the rows (each butterfly combines four whole
// rows element by element), for rows in bit-reversed order. twiddle_table
// must hold the factors for at least 2*n1 doubles (nw >= n1/2).
void column_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table);
void column_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table);

// complex_fft_2d carried out by the given path (see FftPath), which must be
// available.
void complex_fft_2d_via(FftPath path, int n1, int n2, int sign, double* const* a, int* index_table,
                        double* twiddle_table);

}  // namespace lindhard::fft_internal
