// The grid's eight-lane sums in one AVX-512F register. x86-64 only, compiled
// with -mavx512f -mno-fma and run only where the processor probe finds
// AVX-512F. Clang has no AVX-512F without FMA; there -ffp-contract=off alone
// keeps products and sums apart (as in fft/fft_avx512.cpp).
#if !defined(__AVX512F__)
#error "grid_division_avx512.cpp must be compiled with -mavx512f -mno-fma"
#elif defined(__FMA__) && !defined(__clang__)
#error "grid_division_avx512.cpp must be compiled without FMA (-mno-fma)"
#endif

#define LINDHARD_GRID_DIVISION_LANES
#include <lindhard/model/grid_division_detail.hpp>

namespace lindhard::model_internal {

void division_lane_sums_avx512(const DivisionView& table, int a, const int* b, int count, double z_re, double z_im,
                             DivisionLaneSums* out) {
  Lanes<8>::division(table, a, b, count, z_re, z_im, out);
}

void static_lane_sums_avx512(const DivisionView& table, int a, const int* b, int count, double beta, double tolerance,
                           DivisionLaneSums* out) {
  Lanes<8>::static_sum(table, a, b, count, beta, tolerance, out);
}

}  // namespace lindhard::model_internal
