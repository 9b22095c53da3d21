// The grid's eight-lane sums in two AVX2 registers. x86-64 only, compiled with
// -mavx2 -mno-fma and run only where the processor probe finds AVX2.
#if !defined(__AVX2__) || defined(__FMA__)
#error "grid_division_avx2.cpp must be compiled with -mavx2 -mno-fma"
#endif

#define LINDHARD_GRID_DIVISION_LANES
#include <lindhard/model/grid_division_detail.hpp>

namespace lindhard::model_internal {

void division_lane_sums_avx2(const DivisionView& table, int a, const int* b, int count, double z_re, double z_im,
                             DivisionLaneSums* out) {
  Lanes<4>::division(table, a, b, count, z_re, z_im, out);
}

void static_lane_sums_avx2(const DivisionView& table, int a, const int* b, int count, double beta, double tolerance,
                           DivisionLaneSums* out) {
  Lanes<4>::static_sum(table, a, b, count, beta, tolerance, out);
}

}  // namespace lindhard::model_internal
