// The grid's inner sum: the plain form, and the vector form run as one vector
// of four doubles (grid_kernel_detail.hpp) at the baseline here or in one AVX2
// register (grid_kernel_avx2.cpp), chosen at run time by the processor probe.
// Both give the plain form's bits.
#include <lindhard/model/grid_detail.hpp>

#include <lindhard/cpu/cpu.hpp>
#include <lindhard/model/grid_kernel_detail.hpp>
#include <lindhard/model/grid_rows_detail.hpp>
#include <lindhard/model/lindhard_sum.hpp>

namespace lindhard::model_internal {

namespace {

using complex = std::complex<double>;

// Row i of k and row i_kq of k + q (grid_rows_detail.hpp), whose column j is
// eps at column (j + b) mod L_n.
struct Rows {
  const double *e_k, *f_k, *e_kq, *f_kq;
};

inline __attribute__((always_inline)) Rows rows(const GridTable& t, int i, int i_kq, int b) {
  const std::size_t k = std::size_t(i) * t.stride;
  const std::size_t kq = std::size_t(i_kq) * t.doubled + b;
  return {t.e.data() + k, t.f.data() + k, t.e2.data() + kq, t.f2.data() + kq};
}

GridView view(const GridTable& t) {
  return {t.e.data(), t.f.data(), t.e2.data(), t.f2.data(), t.size, t.stride, t.doubled, t.rows, t.inner, t.stop};
}

complex combine(const GridLaneSums& s, const GridTable& t) {
  const complex l0{s.re[0], s.im[0]}, l1{s.re[1], s.im[1]};
  const complex l2{s.re[2], s.im[2]}, l3{s.re[3], s.im[3]};
  return ((l0 + l1) + (l2 + l3)) / (double(t.rows) * double(t.size));
}

}  // namespace

GridTable lay_out(const BandTable& band) {
  GridTable t;
  t.size = band.extents.back();
  t.rows = int(band.energies.size() / std::size_t(t.size));
  t.inner = band.extents.size() == 3 ? band.extents[1] : 1;
  t.stride = (t.size + 3) / 4 * 4;
  t.doubled = 2 * t.size + 4;
  t.e.assign(std::size_t(t.rows) * t.stride, 0.0);
  t.f.assign(t.e.size(), 0.0);
  t.e2.resize(std::size_t(t.rows) * t.doubled);
  t.f2.resize(t.e2.size());
  for (int i = 0; i < t.rows; ++i) {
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
  ShiftedRows shifted(t.rows, t.inner, a);
  for (int i = 0; i < t.rows; ++i, shifted.next()) {
    if (stopped(t.stop)) break;
    const Rows r = rows(t, i, shifted.row(), b);
    for (int j = 0; j < size; ++j) {
      add_lindhard_term<double>(lane[j % 4], r.e_kq[j], r.e_k[j], r.f_kq[j], r.f_k[j], z, degenerate, beta,
                                tolerance);
    }
  }
  return ((lane[0] + lane[1]) + (lane[2] + lane[3])) / (double(t.rows) * double(size));
}

complex baseline_grid_point(const GridTable& t, int a, int b, complex z) {
  return combine(vector_lane_sums(view(t), a, b, z.real(), z.imag()), t);
}

complex vector_grid_point(const GridTable& t, int a, int b, complex z) {
#if defined(__x86_64__)
  if (cpu_features().avx2) return combine(grid_lane_sums_avx2(view(t), a, b, z.real(), z.imag()), t);
#endif
  return baseline_grid_point(t, a, b, z);
}

}  // namespace lindhard::model_internal
