// The grid's eight-lane sums in two AVX2 registers. x86-64 only, compiled with
// -mavx2 -mno-fma and run only where the processor probe finds AVX2.
#if !defined(__AVX2__) || defined(__FMA__)
#error "grid_division_avx2.cpp must be compiled with -mavx2 -mno-fma"
#endif

#define LINDHARD_GRID_DIVISION_LANES
#include <lindhard/model/grid_division_detail.hpp>

namespace lindhard::detail {

DivisionLaneSums division_lane_sums_avx2(const DivisionView& table, int a, int b, double z_re, double z_im) {
  return Lanes<4>::division(table, a, b, z_re, z_im);
}

DivisionLaneSums static_lane_sums_avx2(const DivisionView& table, int a, int b, double beta, double tolerance) {
  return Lanes<4>::static_sum(table, a, b, beta, tolerance);
}

}  // namespace lindhard::detail
