// Entry points of the vector paths of the FFTs (see FftPath in
// fft/fft_detail.hpp), internal to fft/. Each expects the work tables to be
// built already for the transform at hand and does everything else that
// complex_fft or complex_fft_2d does after that point: permutation, stages,
// and the offsets it leaves in the index table. The avx2 and avx512 forms may
// only be called on a CPU that has those features.
#pragma once

namespace lindhard::detail {

void fft_1d_sse2(int n, int sign, double* data, int* index_table, const double* twiddle_table);
void fft_1d_avx2(int n, int sign, double* data, int* index_table, const double* twiddle_table);
void fft_1d_avx512(int n, int sign, double* data, int* index_table, const double* twiddle_table);

void fft_2d_sse2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);
void fft_2d_avx2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);
void fft_2d_avx512(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);

}  // namespace lindhard::detail
