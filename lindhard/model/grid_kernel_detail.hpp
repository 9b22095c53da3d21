// The grid's vector sum, included by the unit of each width: grid_kernel.cpp
// (baseline: the four lanes as two SSE2 registers on x86-64, generic vectors
// elsewhere) and grid_kernel_avx2.cpp (one AVX2 register, x86-64 only).
//
// The vector path performs, lane by lane, exactly the operations of
// add_lindhard_term (z - (e_kq - e_k), f_kq - f_k, Smith's quotient with a
// real numerator, two additions), so it gives the plain path's bits; where a
// row ends inside a lane group the idle lanes add +0, which changes no sum
// (a lane's sum starts at +0 and can never become -0). Never compiled with
// FMA.
//
// Everything here has internal linkage and touches nothing of the standard
// library beyond memcpy: an inline function of external linkage instantiated
// in the AVX2 unit would be one symbol for the whole program, and the linker
// could keep that copy for every caller (see the test
// Build.IsaUnitsDefineOnlyTheirEntryPoints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <lindhard/model/grid_detail.hpp>
#include <lindhard/model/grid_rows_detail.hpp>
#include <lindhard/numeric/complex_division.hpp>

namespace lindhard::model_internal {
namespace {

typedef double V __attribute__((vector_size(32)));
typedef std::int64_t M __attribute__((vector_size(32)));

struct VectorLanes {
  // -x for x < 0 is |x| for every x the comparison can tell apart (-0 and
  // NaN compare as 0 and unordered either way).
  static inline __attribute__((always_inline)) M smaller_magnitude(const V& x, const V& y) {
    return (x < 0 ? -x : x) < (y < 0 ? -y : y);
  }
  static inline __attribute__((always_inline)) V select(const M& first, const V& a, const V& b) { return first ? a : b; }
};

inline __attribute__((always_inline)) V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline __attribute__((always_inline)) GridLaneSums vector_lane_sums(const GridView& t, int a, int b, double z_re,
                                                                    double z_im) {
  const int size = t.size;
  const V zr = V{} + z_re, zi = V{} + z_im, zero = V{};
  // Lanes past the row's end (the last group when 4 does not divide L).
  const int tail = size % 4;
  const M live = M{0, 1, 2, 3} < (tail == 0 ? 4 : tail);
  V sum_re = zero, sum_im = zero;
  ShiftedRows shifted(t.rows, t.inner, a);
  for (int i = 0; i < t.rows; ++i, shifted.next()) {
    if (stopped(t.stop)) break;
    // Row i of k and the matching row of k + q, as in rows() of grid_kernel.cpp.
    const std::size_t k = std::size_t(i) * t.stride;
    const std::size_t kq = std::size_t(shifted.row()) * t.doubled + b;
    const double *e_k = t.e + k, *f_k = t.f + k, *e_kq = t.e2 + kq, *f_kq = t.f2 + kq;
    for (int j = 0; j < size; j += 4) {
      const V de = load(e_kq + j) - load(e_k + j);
      const V df = load(f_kq + j) - load(f_k + j);
      V re, im;
      smith_quotient<V, VectorLanes>(df, zero, zr - de, zi, re, im);
      if (j + 4 > size) {
        re = live ? re : zero;
        im = live ? im : zero;
      }
      sum_re += re;
      sum_im += im;
    }
  }
  GridLaneSums s;
  for (int l = 0; l < 4; ++l) {
    s.re[l] = sum_re[l];
    s.im[l] = sum_im[l];
  }
  return s;
}

}  // namespace
}  // namespace lindhard::model_internal
