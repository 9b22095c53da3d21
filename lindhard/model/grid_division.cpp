// The grid's sum with one division per term and its static sum: the plain
// form, and the eight-lane vector form at the baseline here or with AVX2 and
// AVX-512F in their own units, chosen by the processor probe. All give the
// plain form's bits (grid_division_detail.hpp).
#define LINDHARD_GRID_DIVISION_LANES
#include <lindhard/model/grid_division_detail.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include <lindhard/cpu/cpu.hpp>

namespace lindhard::model_internal {

namespace {

using complex = std::complex<double>;

DivisionView view(const DivisionTable& t) {
  return {t.e.data(), t.f.data(), t.e2.data(), t.f2.data(), t.size, t.stride, t.doubled, t.rows, t.inner, t.stop};
}

double combine(const double (&lane)[8]) {
  return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
}

// rows L1 ... L_{n-1} times the row length L_n: N exactly, L^2 on the square lattice.
double lattice_points(const DivisionTable& t) { return double(t.rows) * double(t.size); }

complex division_result(const DivisionLaneSums& s, double z_im, const DivisionTable& t) {
  return {combine(s.first) / lattice_points(t), -(z_im * combine(s.second)) / lattice_points(t)};
}

complex static_result(const DivisionLaneSums& s, const DivisionTable& t) {
  return {combine(s.first) / lattice_points(t), 0.0};
}

// Under `drop` no pair counts as degenerate: |de| <= -1 never holds.
double static_tolerance(bool limit, double tolerance) { return limit ? tolerance : -1.0; }

}  // namespace

DivisionTable lay_out_for_division(const BandTable& band) {
  DivisionTable t;
  t.size = band.extents.back();
  t.rows = int(band.energies.size() / std::size_t(t.size));
  t.inner = band.extents.size() == 3 ? band.extents[1] : 1;
  t.stride = (t.size + 7) / 8 * 8;
  t.doubled = 2 * t.size + 8;
  t.smallest_energy = std::numeric_limits<double>::infinity();
  t.e.assign(std::size_t(t.rows) * t.stride, 0.0);
  t.f.assign(t.e.size(), 0.0);
  t.e2.resize(std::size_t(t.rows) * t.doubled);
  t.f2.resize(t.e2.size());
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.size; ++j) {
      const double e = band.energies[std::size_t(i) * t.size + j];
      t.e[std::size_t(i) * t.stride + j] = e;
      t.f[std::size_t(i) * t.stride + j] = band.occupations[std::size_t(i) * t.size + j];
      t.largest_energy = std::max(t.largest_energy, std::abs(e));
      if (e != 0.0) t.smallest_energy = std::min(t.smallest_energy, std::abs(e));
    }
    for (int c = 0; c < t.doubled; ++c) {
      t.e2[std::size_t(i) * t.doubled + c] = band.energies[std::size_t(i) * t.size + c % t.size];
      t.f2[std::size_t(i) * t.doubled + c] = band.occupations[std::size_t(i) * t.size + c % t.size];
    }
  }
  return t;
}

// With 1e-70 <= |y| and |x| + |y| <= 1e70 for every x = Re z - de
// (|de| <= 2 max |eps|), each s = x^2 + y^2 lies in [1e-140, 1e140], the
// product of two in [1e-280, 1e280], and the parts of n / (x + i y), at most
// 1/(2|y|) and 1/|y| for |n| <= 1, below 1e70: nothing overflows, and
// nothing underflows that Smith's quotient would keep.
bool division_is_safe(const DivisionTable& t, complex z) {
  const double x = std::abs(z.real()) + 2.0 * t.largest_energy, y = std::abs(z.imag());
  return std::isfinite(x) && std::isfinite(y) && y >= 1e-70 && x + y <= 1e70;
}

// A nonzero difference of two energies is at least an ulp of the smaller,
// 2^-53 min |eps| >= 1e-66, and at most 2 max |eps| <= 2e50: the product of
// two lies in [1e-132, 4e100], its inverse likewise.
bool static_is_safe(const DivisionTable& t) { return t.smallest_energy >= 1e-50 && t.largest_energy <= 1e50; }

complex plain_division_point(const DivisionTable& t, int a, int b, complex z) {
  const int size = t.size;
  const double zr = z.real(), yy = z.imag() * z.imag();
  DivisionLaneSums s{};
  ShiftedRows shifted(t.rows, t.inner, a);
  for (int i = 0; i < t.rows; ++i, shifted.next()) {
    if (stopped(t.stop)) break;
    const std::size_t k = std::size_t(i) * t.stride;
    const std::size_t kq = std::size_t(shifted.row()) * t.doubled + b;
    auto x_at = [&](int j) { return zr - (t.e2[kq + j] - t.e[k + j]); };
    for (int j = 0; j < size; ++j) {
      const double x = x_at(j), n = t.f2[kq + j] - t.f[k + j];
      const int start = j - j % 16;  // the pair of groups j falls in
      double r;
      if (size - start <= 8) {
        r = n / (x * x + yy);  // a last group without a partner
      } else {
        const bool first = j - start < 8;
        const int partner = first ? j + 8 : j - 8;
        const double x_partner = x_at(partner);
        double s_partner = x_partner * x_partner + yy;
        if (first && partner >= size) s_partner = 1.0;
        const double s_self = x * x + yy;
        const double s1 = first ? s_self : s_partner, s2 = first ? s_partner : s_self;
        r = n * (s_partner * (1.0 / (s1 * s2)));
      }
      s.first[j % 8] += x * r;
      s.second[j % 8] += r;
    }
  }
  return division_result(s, z.imag(), t);
}

void baseline_division_points(const DivisionTable& t, int a, const int* b, int count, complex z, complex* out) {
  DivisionLaneSums sums[grid_batch];
  Lanes<2>::division(view(t), a, b, count, z.real(), z.imag(), sums);
  for (int q = 0; q < count; ++q) out[q] = division_result(sums[q], z.imag(), t);
}

void division_points(const DivisionTable& t, int a, const int* b, int count, complex z, complex* out) {
#if defined(__x86_64__)
  const CpuFeatures& cpu = cpu_features();
  if (cpu.avx512f || cpu.avx2) {
    DivisionLaneSums sums[grid_batch];
    if (cpu.avx512f) {
      division_lane_sums_avx512(view(t), a, b, count, z.real(), z.imag(), sums);
    } else {
      division_lane_sums_avx2(view(t), a, b, count, z.real(), z.imag(), sums);
    }
    for (int q = 0; q < count; ++q) out[q] = division_result(sums[q], z.imag(), t);
    return;
  }
#endif
  baseline_division_points(t, a, b, count, z, out);
}

complex plain_static_point(const DivisionTable& t, int a, int b, bool limit, double beta, double tolerance) {
  const int size = t.size;
  const double tol = static_tolerance(limit, tolerance);
  DivisionLaneSums s{};
  ShiftedRows shifted(t.rows, t.inner, a);
  for (int i = 0; i < t.rows; ++i, shifted.next()) {
    if (stopped(t.stop)) break;
    const std::size_t k = std::size_t(i) * t.stride;
    const std::size_t kq = std::size_t(shifted.row()) * t.doubled + b;
    // The divisor of column j: -de for a quotient, 1 for anything else.
    auto divisor = [&](int j) {
      const double de = t.e2[kq + j] - t.e[k + j];
      return std::abs(de) <= tol || de == 0.0 ? 1.0 : -de;
    };
    for (int j = 0; j < size; ++j) {
      const double de = t.e2[kq + j] - t.e[k + j], fk = t.f[k + j];
      if (std::abs(de) <= tol) {
        s.first[j % 8] += (beta * fk) * (1.0 - fk);
        continue;
      }
      if (de == 0.0) continue;
      const double n = t.f2[kq + j] - fk;
      const int start = j - j % 16;
      if (size - start <= 8) {
        s.first[j % 8] += n / -de;  // a last group without a partner
      } else {
        const bool first = j - start < 8;
        const int partner = first ? j + 8 : j - 8;
        const double d_partner = first && partner >= size ? 1.0 : divisor(partner);
        const double d1 = first ? -de : d_partner, d2 = first ? d_partner : -de;
        s.first[j % 8] += n * (d_partner * (1.0 / (d1 * d2)));
      }
    }
  }
  return static_result(s, t);
}

void baseline_static_points(const DivisionTable& t, int a, const int* b, int count, bool limit, double beta,
                            double tolerance, complex* out) {
  DivisionLaneSums sums[grid_batch];
  Lanes<2>::static_sum(view(t), a, b, count, beta, static_tolerance(limit, tolerance), sums);
  for (int q = 0; q < count; ++q) out[q] = static_result(sums[q], t);
}

void static_points(const DivisionTable& t, int a, const int* b, int count, bool limit, double beta, double tolerance,
                   complex* out) {
#if defined(__x86_64__)
  const CpuFeatures& cpu = cpu_features();
  if (cpu.avx512f || cpu.avx2) {
    DivisionLaneSums sums[grid_batch];
    const double tol = static_tolerance(limit, tolerance);
    if (cpu.avx512f) {
      static_lane_sums_avx512(view(t), a, b, count, beta, tol, sums);
    } else {
      static_lane_sums_avx2(view(t), a, b, count, beta, tol, sums);
    }
    for (int q = 0; q < count; ++q) out[q] = static_result(sums[q], t);
    return;
  }
#endif
  baseline_static_points(t, a, b, count, limit, beta, tolerance, out);
}

}  // namespace lindhard::model_internal
