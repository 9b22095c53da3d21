// The 128-bit path (FftPath::sse2): one complex value per register. Built on
// every processor at its baseline: SSE2 on x86-64, the same generic vectors
// elsewhere (NEON on AArch64).
#include <lindhard/fft/fft_dispatch_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>

namespace lindhard::detail {

void fft_1d_sse2(int n, int sign, double* data, int* index_table, const double* twiddle_table) {
  fft_1d<1>(n, sign, data, index_table, twiddle_table);
}

void fft_2d_sse2(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table) {
  fft_2d<1>(n1, n2, sign, a, index_table, twiddle_table);
}

}  // namespace lindhard::detail
