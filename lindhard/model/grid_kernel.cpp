// The grid's inner sum: four summation lanes, run as one vector of four
// doubles. The vector path performs, lane by lane, exactly the operations of
// add_lindhard_term (z - (e_kq - e_k), f_kq - f_k, Smith's quotient with a
// real numerator, two additions), so it gives the plain path's bits; where a
// row ends inside a lane group the idle lanes add +0, which changes no sum
// (a lane's sum starts at +0 and can never become -0). It is compiled twice,
// for baseline x86-64 (the four lanes as two SSE2 registers) and for AVX2
// (one register), never with FMA, and the AVX2 form is chosen at run time.
// Wide vector types cross no ABI boundary here: every function taking or
// returning one is inlined into an entry point compiled for its width.
#if defined(__clang__)
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <lindhard/model/grid_detail.hpp>

#include <cstdint>
#include <cstring>

#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/numeric/complex_division.hpp>

namespace lindhard::detail {

namespace {

using complex = std::complex<double>;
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

// Row i of k and the matching row of k + q = k + (a, b) 2 pi/L, whose column j
// is eps at ((i + a) mod L, (j + b) mod L).
struct Rows {
  const double *e_k, *f_k, *e_kq, *f_kq;
};

inline __attribute__((always_inline)) Rows rows(const GridTable& t, int i, int a, int b) {
  const std::size_t k = std::size_t(i) * t.stride;
  const std::size_t kq = std::size_t((i + a) % t.size) * t.doubled + b;
  return {t.e.data() + k, t.f.data() + k, t.e2.data() + kq, t.f2.data() + kq};
}

inline __attribute__((always_inline)) V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline __attribute__((always_inline)) complex vector_sum(const GridTable& t, int a, int b, complex z) {
  const int size = t.size;
  const V zr = V{} + z.real(), zi = V{} + z.imag(), zero = V{};
  // Lanes past the row's end (the last group when 4 does not divide L).
  const int tail = size % 4;
  const M live = M{0, 1, 2, 3} < (tail == 0 ? 4 : tail);
  V sum_re = zero, sum_im = zero;
  for (int i = 0; i < size; ++i) {
    const Rows r = rows(t, i, a, b);
    for (int j = 0; j < size; j += 4) {
      const V de = load(r.e_kq + j) - load(r.e_k + j);
      const V df = load(r.f_kq + j) - load(r.f_k + j);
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
  const complex l0{sum_re[0], sum_im[0]}, l1{sum_re[1], sum_im[1]};
  const complex l2{sum_re[2], sum_im[2]}, l3{sum_re[3], sum_im[3]};
  return ((l0 + l1) + (l2 + l3)) / (double(size) * double(size));
}

__attribute__((target("avx2"))) complex vector_sum_avx2(const GridTable& t, int a, int b, complex z) {
  return vector_sum(t, a, b, z);
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace

GridTable lay_out(const BandTable& band) {
  GridTable t;
  t.size = band.size;
  t.stride = (band.size + 3) / 4 * 4;
  t.doubled = 2 * band.size + 4;
  t.e.assign(std::size_t(t.size) * t.stride, 0.0);
  t.f.assign(t.e.size(), 0.0);
  t.e2.resize(std::size_t(t.size) * t.doubled);
  t.f2.resize(t.e2.size());
  for (int i = 0; i < t.size; ++i) {
    for (int j = 0; j < t.size; ++j) {
      t.e[std::size_t(i) * t.stride + j] = band.energies[std::size_t(i) * t.size + j];
      t.f[std::size_t(i) * t.stride + j] = band.occupations[std::size_t(i) * t.size + j];
    }
    for (int c = 0; c < t.doubled; ++c) {
      t.e2[std::size_t(i) * t.doubled + c] = band.energies[std::size_t(i) * t.size + c % t.size];
      t.f2[std::size_t(i) * t.doubled + c] = band.occupations[std::size_t(i) * t.size + c % t.size];
    }
  }
  return t;
}

complex plain_grid_point(const GridTable& t, int a, int b, complex z, DegenerateTerms degenerate, double beta,
                         double tolerance) {
  const int size = t.size;
  complex lane[4] = {};
  for (int i = 0; i < size; ++i) {
    const Rows r = rows(t, i, a, b);
    for (int j = 0; j < size; ++j) {
      add_lindhard_term<double>(lane[j % 4], r.e_kq[j], r.e_k[j], r.f_kq[j], r.f_k[j], z, degenerate, beta,
                                tolerance);
    }
  }
  return ((lane[0] + lane[1]) + (lane[2] + lane[3])) / (double(size) * double(size));
}

complex baseline_grid_point(const GridTable& t, int a, int b, complex z) { return vector_sum(t, a, b, z); }

complex vector_grid_point(const GridTable& t, int a, int b, complex z) {
  return has_avx2() ? vector_sum_avx2(t, a, b, z) : baseline_grid_point(t, a, b, z);
}

}  // namespace lindhard::detail
