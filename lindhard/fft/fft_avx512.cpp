// The AVX-512 path: the split layout from 32 values on, four complex values
// per 512-bit register below. x86-64 only, compiled with -mavx512f -mno-fma
// and run only where the processor probe finds AVX-512F. Clang has no
// AVX-512F without FMA (its -mno-fma turns AVX-512F off too), so there FMA is
// on and -ffp-contract=off alone keeps every product apart from its sum; the
// test Build.IsaUnitsDefineOnlyTheirEntryPoints finds no fused instruction.
#if !defined(__AVX512F__)
#error "fft_avx512.cpp must be compiled with -mavx512f -mno-fma"
#elif defined(__FMA__) && !defined(__clang__)
#error "fft_avx512.cpp must be compiled without FMA (-mno-fma)"
#endif

#include <lindhard/fft/fft_dispatch_detail.hpp>
#include <lindhard/fft/fft_split_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>

namespace lindhard::detail {

void fft_1d_avx512(int n, int sign, double* data, int* index_table, const double* twiddle_table) {
  fft_1d<4, Layouts::interleaved_and_split>(n, sign, data, index_table, twiddle_table);
}

void fft_2d_avx512(int n1, int n2, int sign, double* const* a, int* index_table, const double* twiddle_table) {
  fft_2d<4, Layouts::interleaved_and_split>(n1, n2, sign, a, index_table, twiddle_table);
}

}  // namespace lindhard::detail
