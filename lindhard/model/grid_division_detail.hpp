// The grid's sum with one division per term, and the static sum, in eight
// lanes: the plain form, and the vector form written once over a vector of
// eight doubles, compiled at the baseline (grid_division.cpp), with AVX2
// (grid_division_avx2.cpp: two registers) and with AVX-512F
// (grid_division_avx512.cpp: one register), chosen by the processor probe.
//
// Why one division suffices. The numerator of a term, n = f(eps(k+q)) -
// f(eps(k)), is real, so with d = z - (eps(k+q) - eps(k)) = x + i y,
//   n / d = n (x - i y) / (x^2 + y^2) = x r - i y r,   r = n / (x^2 + y^2),
// one division where Smith's quotient takes three. y = Im z is the same for
// every term, so the sum keeps x r and r lane by lane and multiplies the
// second by -y once at the end. Forming x^2 + y^2 is what Smith's method
// avoids: it is safe only where neither it nor the quotient can overflow or
// underflow, which division_is_safe checks once per frequency against the
// band's largest energy (the grid keeps Smith's sum otherwise). Each term is
// then good to about four roundings against Smith's two or three, far inside
// the bound that the rounding of the band itself sets (model/grid.hpp).
//
// The static sum (z = 0) is real: a term is n / (-de), or beta f (1 - f) when
// the pair is degenerate to within the tolerance under DegenerateTerms::limit,
// or nothing when de = 0 under `drop` -- add_lindhard_term's terms, chosen by
// masks instead of branches. Its quotients too are taken two groups at a time
// (n1 d2/(d1 d2) with d = -de, a non-quotient's d counting as 1), which
// static_is_safe allows.
//
// Two groups of eight (columns j and j + 8 of a block of sixteen) share one
// division: with s1 and s2 their divisors, 1/(s1 s2) times s2 is 1/s1 and
// times s1 is 1/s2, a few roundings more per term and half the divisions,
// the operation the processor is slowest at (a 512-bit division takes twice
// a 256-bit one, so without sharing wider vectors gain nothing). A partner
// past the row's end counts as 1; a last group of a row with no partner
// divides alone.
//
// Term (i, j) goes into lane j mod 8, rows in order; the lanes are combined
// as ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)). Lanes past a row's
// end add +0, which changes no sum (a lane's sum starts at +0 and can never
// become -0). The vector form performs the plain form's operations lane by
// lane and gives its bits; nothing here is compiled with FMA.
//
// Everything below the declarations has internal linkage and uses nothing of
// the standard library beyond memcpy (see grid_kernel_detail.hpp for why).
#pragma once

#include <complex>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <lindhard/model/grid.hpp>
#include <lindhard/model/grid_rows_detail.hpp>

namespace lindhard::model_internal {

// The grid as it is computed (`fast`: the symmetry when the table has it, one
// division per term where that is safe, the static sum in lanes), or as it
// was before either (`reference`: every q, Smith's quotient, the static
// terms one by one), which the benchmarks run beside it.
enum class GridMethod { fast, reference };

[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid(const BandModel& model,
                                                                    std::span<const std::complex<double>> frequencies,
                                                                    Response response, const GridOptions& options,
                                                                    GridMethod method);

// Whether the table is L x L and invariant, bit for bit in energies and
// occupations, under the square lattice's eight symmetries.
[[nodiscard]] bool has_square_symmetry(const BandTable& band);

// The band table laid out for eight lanes: rows padded to a multiple of 8,
// and each row stored twice over (plus one lane group) so that eps(k + q)
// along a row is one straight run from any starting column.
struct DivisionTable {
  int size = 0;     // row length: the table's last extent
  int rows = 0;     // the product of the other extents
  int inner = 1;    // the middle extent of a three-dimensional table, else 1 (grid_rows_detail.hpp)
  int stride = 0;   // padded row length, a multiple of 8
  int doubled = 0;  // 2 L + 8
  double largest_energy = 0.0;  // max |eps|
  double smallest_energy = 0.0;  // min |eps| over eps != 0 (infinity when there is none)
  std::vector<double> e, f;    // [i * stride + j], zero beyond j = L - 1
  std::vector<double> e2, f2;  // [i * doubled + t] = value at column t mod L
  const bool* stop = nullptr;  // set while a computation may be abandoned (grid_rows_detail.hpp)
};

[[nodiscard]] DivisionTable lay_out_for_division(const BandTable& band);

// Whether every |z - de|^2 of this band and its quotient stay far from
// overflow and underflow: Im z != 0, and |Re z|, 2 max |eps| and |Im z|
// between 1e-140 and 1e140 in the way the check states.
[[nodiscard]] bool division_is_safe(const DivisionTable& table, std::complex<double> z);
// The same for the static sum (z = 0), whose pairs of terms share one division
// by de1 de2: every |eps| != 0 between 1e-50 and 1e50.
[[nodiscard]] bool static_is_safe(const DivisionTable& table);

struct DivisionView {
  const double *e, *f, *e2, *f2;
  int size, stride, doubled, rows, inner;
  const bool* stop;
};

// Lane sums before they are combined: of x r and r (one division per term),
// or of the static terms (second member unused).
struct DivisionLaneSums {
  double first[8], second[8];
};

// chi0 at q = (a, b) 2 pi/L by one division per term (z with
// division_is_safe), and the static chi0 (z = 0) under `limit` or `drop`.
// plain_* add term by term; the others run eight lanes at once, at the
// baseline or with the widest instruction set the probe finds, with the
// plain form's bits, for up to grid_batch points (a, b[0]), ..., (a,
// b[count - 1]) at once, written to out[0 .. count).
inline constexpr int grid_batch = 4;

[[nodiscard]] std::complex<double> plain_division_point(const DivisionTable& table, int a, int b,
                                                        std::complex<double> z);
void baseline_division_points(const DivisionTable& table, int a, const int* b, int count, std::complex<double> z,
                              std::complex<double>* out);
void division_points(const DivisionTable& table, int a, const int* b, int count, std::complex<double> z,
                     std::complex<double>* out);

[[nodiscard]] std::complex<double> plain_static_point(const DivisionTable& table, int a, int b, bool limit,
                                                      double beta, double tolerance);
void baseline_static_points(const DivisionTable& table, int a, const int* b, int count, bool limit, double beta,
                            double tolerance, std::complex<double>* out);
void static_points(const DivisionTable& table, int a, const int* b, int count, bool limit, double beta,
                   double tolerance, std::complex<double>* out);

#if defined(__x86_64__)
// grid_division_avx2.cpp and grid_division_avx512.cpp: only where the probe
// finds the instruction set. The lane sums of count <= grid_batch points.
void division_lane_sums_avx2(const DivisionView& table, int a, const int* b, int count, double z_re, double z_im,
                             DivisionLaneSums* out);
void static_lane_sums_avx2(const DivisionView& table, int a, const int* b, int count, double beta, double tolerance,
                           DivisionLaneSums* out);
void division_lane_sums_avx512(const DivisionView& table, int a, const int* b, int count, double z_re, double z_im,
                               DivisionLaneSums* out);
void static_lane_sums_avx512(const DivisionView& table, int a, const int* b, int count, double beta,
                             double tolerance, DivisionLaneSums* out);
#endif

#if defined(LINDHARD_GRID_DIVISION_LANES)
namespace {

// The eight lanes as 8/N registers of N doubles each (N = 2 at the baseline,
// 4 with AVX2, 8 with AVX-512F): lane l is element l mod N of register l/N.
// Registers of the machine's own width, held in small arrays the compiler
// keeps in registers; a single 64-byte vector type would be spilled to memory
// on every iteration where the machine has no 64-byte registers.
template <int N>
struct Register;
template <>
struct Register<2> {
  typedef double V __attribute__((vector_size(16)));
  typedef std::int64_t M __attribute__((vector_size(16)));
};
template <>
struct Register<4> {
  typedef double V __attribute__((vector_size(32)));
  typedef std::int64_t M __attribute__((vector_size(32)));
};
template <>
struct Register<8> {
  typedef double V __attribute__((vector_size(64)));
  typedef std::int64_t M __attribute__((vector_size(64)));
};

template <int N>
struct Lanes {
  using V = typename Register<N>::V;
  using M = typename Register<N>::M;
  static constexpr int parts = 8 / N;

  static inline __attribute__((always_inline)) V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  // Element e of register g is live when 8 (last group) + g N + e < L's tail.
  static inline __attribute__((always_inline)) M live(int size, int g) {
    const int tail = size % 8 == 0 ? 8 : size % 8;
    M index;
    for (int e = 0; e < N; ++e) index[e] = g * N + e;
    return index < tail;
  }

  // One group of eight terms at column c (register g): x and the divisor s.
  static inline __attribute__((always_inline)) void divisor(const double* e_kq, const double* e_k, int c, const V& zr,
                                                           const V& yy, V& x, V& s) {
    x = zr - (load(e_kq + c) - load(e_k + c));
    s = x * x + yy;
  }

  // The terms of one row for one q, added to the q's lane sums in place.
  static inline __attribute__((always_inline)) void division_row(const double* e_kq, const double* e_k,
                                                                const double* f_kq, const double* f_k, int size,
                                                                const V& zr, const V& yy, V* sum_xr, V* sum_r) {
    const V zero = V{}, one = zero + 1.0;
    // Two groups share one division: 1/(s1 s2), times s2 and s1.
    auto pair = [&](int j, int g, bool tail) {
      const int c1 = j + g * N, c2 = c1 + 8;
      V x1, s1, x2, s2;
      divisor(e_kq, e_k, c1, zr, yy, x1, s1);
      divisor(e_kq, e_k, c2, zr, yy, x2, s2);
      const M on = live(size, g);
      if (tail) s2 = on ? s2 : one;  // a partner past the row's end counts as 1
      const V inverse = one / (s1 * s2);
      const V r1 = (load(f_kq + c1) - load(f_k + c1)) * (s2 * inverse);
      const V r2 = (load(f_kq + c2) - load(f_k + c2)) * (s1 * inverse);
      sum_xr[g] += x1 * r1;
      sum_r[g] += r1;
      sum_xr[g] += tail ? (on ? x2 * r2 : zero) : x2 * r2;
      sum_r[g] += tail ? (on ? r2 : zero) : r2;
    };
    int j = 0;
    for (; j + 16 <= size; j += 16) {
#pragma GCC unroll 4
      for (int g = 0; g < parts; ++g) pair(j, g, false);
    }
    if (size - j > 8) {
      for (int g = 0; g < parts; ++g) pair(j, g, true);
    } else if (j < size) {
      // A last group without a partner: its own division.
      for (int g = 0; g < parts; ++g) {
        const int c = j + g * N;
        const M on = live(size, g);
        V x, s;
        divisor(e_kq, e_k, c, zr, yy, x, s);
        const V r = (load(f_kq + c) - load(f_k + c)) / s;
        sum_xr[g] += on ? x * r : zero;
        sum_r[g] += on ? r : zero;
      }
    }
  }

  // The batch's q run row by row, so that the row of k and the row of k + q
  // are read from the level-1 cache by all of them (at L = 256 the table
  // outgrows the level-2 cache, and one q at a time would stream it from
  // farther out for every q). The order of each q's own sum is unchanged.
  static inline __attribute__((always_inline)) void division(const DivisionView& t, int a, const int* b, int count,
                                                             double z_re, double z_im, DivisionLaneSums* out) {
    const int size = t.size;
    const V zero = V{}, zr = zero + z_re, yy = zero + z_im * z_im;
    V sum_xr[grid_batch][parts], sum_r[grid_batch][parts];
    for (int q = 0; q < grid_batch; ++q) {
      for (int g = 0; g < parts; ++g) sum_xr[q][g] = sum_r[q][g] = zero;
    }
    ShiftedRows shifted(t.rows, t.inner, a);
    for (int i = 0; i < t.rows; ++i, shifted.next()) {
      if (stopped(t.stop)) break;
      const long k = long(i) * t.stride;
      const long kq = long(shifted.row()) * t.doubled;
      for (int q = 0; q < count; ++q) {
        division_row(t.e2 + kq + b[q], t.e + k, t.f2 + kq + b[q], t.f + k, size, zr, yy, sum_xr[q], sum_r[q]);
      }
    }
    for (int q = 0; q < count; ++q) {
      for (int g = 0; g < parts; ++g) {
        for (int e = 0; e < N; ++e) {
          out[q].first[g * N + e] = sum_xr[q][g][e];
          out[q].second[g * N + e] = sum_r[q][g][e];
        }
      }
    }
  }

  // One group of eight static terms at column c (register g): the term when
  // it is no quotient (beta f (1 - f) for a degenerate pair, 0 for an exact
  // zero of de under `drop`), whether it is one, its numerator and divisor
  // (1 where it is none, so that the pair's product stays that of the other).
  static inline __attribute__((always_inline)) void static_parts(const double* e_kq, const double* e_k,
                                                                const double* f_kq, const double* f_k, int c,
                                                                const V& b_, const V& tol, M& is_quotient,
                                                                V& other, V& n, V& d) {
    const V zero = V{}, one = zero + 1.0;
    const V de = load(e_kq + c) - load(e_k + c);
    const V fk = load(f_k + c);
    // -x for x < 0 is |x|; a tolerance of -1 (drop) admits no pair.
    const M degenerate = (de < 0 ? -de : de) <= tol;
    is_quotient = degenerate ? M{} : (de == 0 ? M{} : ~M{});
    other = degenerate ? (b_ * fk) * (one - fk) : zero;
    n = load(f_kq + c) - fk;
    d = is_quotient ? -de : one;
  }

  static inline __attribute__((always_inline)) void static_row(const double* e_kq, const double* e_k,
                                                              const double* f_kq, const double* f_k, int size,
                                                              const V& b_, const V& tol, V* sum) {
    const V zero = V{}, one = zero + 1.0;
    auto pair = [&](int j, int g, bool tail) {
      const int c1 = j + g * N, c2 = c1 + 8;
      M q1, q2;
      V other1, n1, d1, other2, n2, d2;
      static_parts(e_kq, e_k, f_kq, f_k, c1, b_, tol, q1, other1, n1, d1);
      static_parts(e_kq, e_k, f_kq, f_k, c2, b_, tol, q2, other2, n2, d2);
      const M on = live(size, g);
      if (tail) d2 = on ? d2 : one;
      const V inverse = one / (d1 * d2);
      sum[g] += q1 ? n1 * (d2 * inverse) : other1;
      const V term2 = q2 ? n2 * (d1 * inverse) : other2;
      sum[g] += tail ? (on ? term2 : zero) : term2;
    };
    int j = 0;
    for (; j + 16 <= size; j += 16) {
#pragma GCC unroll 4
      for (int g = 0; g < parts; ++g) pair(j, g, false);
    }
    if (size - j > 8) {
      for (int g = 0; g < parts; ++g) pair(j, g, true);
    } else if (j < size) {
      for (int g = 0; g < parts; ++g) {
        M q;
        V other, n, d;
        static_parts(e_kq, e_k, f_kq, f_k, j + g * N, b_, tol, q, other, n, d);
        const V term = q ? n / d : other;
        sum[g] += live(size, g) ? term : zero;
      }
    }
  }

  static inline __attribute__((always_inline)) void static_sum(const DivisionView& t, int a, const int* b, int count,
                                                               double beta, double tolerance, DivisionLaneSums* out) {
    const int size = t.size;
    const V zero = V{}, b_ = zero + beta, tol = zero + tolerance;
    V sum[grid_batch][parts];
    for (int q = 0; q < grid_batch; ++q) {
      for (int g = 0; g < parts; ++g) sum[q][g] = zero;
    }
    ShiftedRows shifted(t.rows, t.inner, a);
    for (int i = 0; i < t.rows; ++i, shifted.next()) {
      if (stopped(t.stop)) break;
      const long k = long(i) * t.stride;
      const long kq = long(shifted.row()) * t.doubled;
      for (int q = 0; q < count; ++q) {
        static_row(t.e2 + kq + b[q], t.e + k, t.f2 + kq + b[q], t.f + k, size, b_, tol, sum[q]);
      }
    }
    for (int q = 0; q < count; ++q) {
      for (int g = 0; g < parts; ++g) {
        for (int e = 0; e < N; ++e) {
          out[q].first[g * N + e] = sum[q][g][e];
          out[q].second[g * N + e] = 0.0;
        }
      }
    }
  }
};

}  // namespace
#endif

}  // namespace lindhard::model_internal
