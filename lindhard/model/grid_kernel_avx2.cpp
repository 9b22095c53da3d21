// The grid's vector sum in one AVX2 register. x86-64 only, compiled with
// -mavx2 -mno-fma and run only where the processor probe finds AVX2.
#if !defined(__AVX2__) || defined(__FMA__)
#error "grid_kernel_avx2.cpp must be compiled with -mavx2 -mno-fma"
#endif

#include <lindhard/model/grid_kernel_detail.hpp>

namespace lindhard::model_internal {

GridLaneSums grid_lane_sums_avx2(const GridView& table, int a, int b, double z_re, double z_im) {
  return vector_lane_sums(table, a, b, z_re, z_im);
}

}  // namespace lindhard::model_internal
