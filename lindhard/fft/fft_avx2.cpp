// The AVX2 path: two complex values per 256-bit register. x86-64 only,
// compiled with -mavx2 -mno-fma and run only where the processor probe finds
// AVX2.
#if !defined(__AVX2__) || defined(__FMA__)
#error "fft_avx2.cpp must be compiled with -mavx2 -mno-fma"
#endif

#include <lindhard/fft/fft_dispatch_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>

namespace lindhard::detail {

void fft_1d_avx2(int n, int sign, double* data, int* index_table, const double* twiddle_table) {
  fft_1d<2>(n, sign, data, index_table, twiddle_table);
}

void fft_2d_avx2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table) {
  fft_2d<2>(n1, n2, sign, a, index_table, twiddle_table);
}

}  // namespace lindhard::detail
