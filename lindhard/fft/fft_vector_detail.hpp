// Entry points of the vector paths of the FFTs (see FftPath in
// fft/fft_detail.hpp), internal to fft/. Each expects the work tables to be
// built already for the transform at hand and does everything else that
// complex_fft or complex_fft_2d does after that point: permutation, stages,
// and the offsets it leaves in the index table. The avx2 and avx512 forms may
// only be called on a CPU that has those features (fft_path_available).
#pragma once

namespace lindhard::fft_internal {

// fft_vector128.cpp, built everywhere.
void fft_1d_sse2(int n, int sign, double* data, int* index_table, const double* twiddle_table);
void fft_2d_sse2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);

#if defined(__x86_64__)
// fft_avx2.cpp and fft_avx512.cpp, built for x86-64 only.
void fft_1d_avx2(int n, int sign, double* data, int* index_table, const double* twiddle_table);
void fft_1d_avx512(int n, int sign, double* data, int* index_table, const double* twiddle_table);
void fft_2d_avx2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);
void fft_2d_avx512(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table);
#else
// No such units elsewhere, and no processor to run them: the dispatch keeps
// its cases, which fft_path_available never lets it reach.
[[noreturn]] inline void fft_1d_avx2(int, int, double*, int*, const double*) { __builtin_trap(); }
[[noreturn]] inline void fft_1d_avx512(int, int, double*, int*, const double*) { __builtin_trap(); }
[[noreturn]] inline void fft_2d_avx2(int, int, int, double* const*, int*, const double*) { __builtin_trap(); }
[[noreturn]] inline void fft_2d_avx512(int, int, int, double* const*, int*, const double*) { __builtin_trap(); }
#endif

}  // namespace lindhard::fft_internal
