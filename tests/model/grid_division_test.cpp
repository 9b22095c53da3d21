// The grid's one-division sum and its static sum: every form (term by term,
// eight lanes at the baseline, AVX2, AVX-512F) gives the same bits; the
// values meet the bounds against Smith's sum and the long-double oracle; the
// grid falls back to Smith's sum where one division is not safe.
#include <lindhard/model/grid_division_detail.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <lindhard/cpu/cpu.hpp>
#include <lindhard/model/constants.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/grid_detail.hpp>
#include <lindhard/model/lindhard_sum.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;

bool same_bits(const complex& x, const complex& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

ModelParameters lopsided_model(int size) {
  ModelParameters p;
  p.lattice_size = size;
  p.beta = 6.1;
  p.next_hopping = -0.31;
  p.energy_offset = 0.07;
  p.chemical_potential = 0.23;
  return p;
}

complex combined(const model_internal::DivisionLaneSums& s, double z_im, int size, bool is_static) {
  auto sum = [](const double (&l)[8]) { return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7])); };
  const double n = double(size) * double(size);
  if (is_static) return {sum(s.first) / n, 0.0};
  return {sum(s.first) / n, -(z_im * sum(s.second)) / n};
}

// Every lattice size modulo the eight lanes (and the sixteen of a pair of
// groups), every q, frequencies of both signs and magnitudes; the static sum
// under both treatments of degenerate pairs (the limit's tolerance and exact
// zeros both occur on these lattices); batches of every length, whose points
// have the bits they have alone.
TEST(GridDivision, EveryFormGivesThePlainFormsBits) {
  std::mt19937_64 rng(0x51d7);
  std::uniform_real_distribution<double> part(-3.0, 3.0);
  const CpuFeatures& cpu = cpu_features();
  for (const int size : {1, 2, 3, 5, 7, 8, 9, 12, 15, 16, 17, 22, 24, 31, 33}) {
    const ModelParameters p = lopsided_model(size);
    const model_internal::DivisionTable table = model_internal::lay_out_for_division(tabulate_band(band_model(p)));
    const model_internal::DivisionView view{table.e.data(), table.f.data(), table.e2.data(), table.f2.data(),
                                    table.size,     table.stride,   table.doubled,   table.rows,
                                    table.inner,    nullptr};
    const double tolerance = degenerate_tolerance<double>(p, test::eps);
    std::vector<complex> z = {{0.0, 2.0 * PI / p.beta}, {0.0, -1e-9}, {-7.5, 1e3}};
    for (int k = 0; k < 3; ++k) z.emplace_back(part(rng), part(rng));
    std::vector<int> columns(size);
    for (int b = 0; b < size; ++b) columns[b] = (b * 5 + 3) % size;  // batches of scattered q
    for (int a = 0; a < size; ++a) {
      for (int first = 0; first < size; first += model_internal::grid_batch) {
        const int count = std::min(model_internal::grid_batch, size - first);
        const int* b = columns.data() + first;
        SCOPED_TRACE("L " + std::to_string(size) + " a " + std::to_string(a) + " b from " + std::to_string(b[0]));
        auto check = [&](const complex* plain, std::vector<complex> batch, const char* what) {
          for (std::size_t q = 0; q < batch.size(); ++q) {
            ASSERT_TRUE(same_bits(plain[q], batch[q])) << what << " q " << q << ": " << plain[q] << " vs " << batch[q];
          }
        };
        auto from_lanes = [&](const std::vector<model_internal::DivisionLaneSums>& sums, double z_im, bool is_static) {
          std::vector<complex> values;
          for (int q = 0; q < count; ++q) values.push_back(combined(sums[q], z_im, size, is_static));
          return values;
        };
        for (const complex w : z) {
          complex plain[model_internal::grid_batch], batch[model_internal::grid_batch];
          for (int q = 0; q < count; ++q) plain[q] = model_internal::plain_division_point(table, a, b[q], w);
          model_internal::baseline_division_points(table, a, b, count, w, batch);
          check(plain, {batch, batch + count}, "baseline");
          model_internal::division_points(table, a, b, count, w, batch);
          check(plain, {batch, batch + count}, "dispatched");
          model_internal::division_points(table, a, b, 1, w, batch);
          check(plain, {batch, batch + 1}, "alone");
          std::vector<model_internal::DivisionLaneSums> sums(count);
#if defined(__x86_64__)
          if (cpu.avx2) {
            model_internal::division_lane_sums_avx2(view, a, b, count, w.real(), w.imag(), sums.data());
            check(plain, from_lanes(sums, w.imag(), false), "avx2");
          }
          if (cpu.avx512f) {
            model_internal::division_lane_sums_avx512(view, a, b, count, w.real(), w.imag(), sums.data());
            check(plain, from_lanes(sums, w.imag(), false), "avx512");
          }
#endif
        }
        for (const bool limit : {true, false}) {
          complex plain[model_internal::grid_batch], batch[model_internal::grid_batch];
          for (int q = 0; q < count; ++q) plain[q] = model_internal::plain_static_point(table, a, b[q], limit, p.beta, tolerance);
          model_internal::baseline_static_points(table, a, b, count, limit, p.beta, tolerance, batch);
          check(plain, {batch, batch + count}, "static baseline");
          model_internal::static_points(table, a, b, count, limit, p.beta, tolerance, batch);
          check(plain, {batch, batch + count}, "static dispatched");
          std::vector<model_internal::DivisionLaneSums> sums(count);
#if defined(__x86_64__)
          const double tol = limit ? tolerance : -1.0;
          if (cpu.avx2) {
            model_internal::static_lane_sums_avx2(view, a, b, count, p.beta, tol, sums.data());
            check(plain, from_lanes(sums, 0.0, true), "static avx2");
          }
          if (cpu.avx512f) {
            model_internal::static_lane_sums_avx512(view, a, b, count, p.beta, tol, sums.data());
            check(plain, from_lanes(sums, 0.0, true), "static avx512");
          }
#endif
        }
      }
    }
  }
}

// Both sums differ from Smith's term by term by a few roundings (one shared
// division per two terms), and from it in all by those and the order of the
// additions; the one-division sum stays within grid.hpp's bound of the
// long-double sum.
TEST(GridDivision, AgreesWithSmithsSumAndTheLongDoubleSum) {
  for (const int size : {6, 11}) {
    const ModelParameters p = lopsided_model(size);
    const BandTable band = tabulate_band(band_model(p));
    const model_internal::DivisionTable table = model_internal::lay_out_for_division(band);
    const model_internal::GridTable smith = model_internal::lay_out(band);
    const double tolerance = degenerate_tolerance<double>(p, test::eps);
    const double scale = 4.0 * std::abs(p.hopping) + 4.0 * std::abs(p.next_hopping) + std::abs(p.energy_offset) +
                         std::abs(p.chemical_potential);
    const complex z{0.21, 2.0 * PI / p.beta};
    for (int a = 0; a < size; ++a) {
      for (int b = 0; b < size; ++b) {
        SCOPED_TRACE("L " + std::to_string(size) + " q (" + std::to_string(a) + "," + std::to_string(b) + ")");
        for (const bool limit : {true, false}) {
          const auto mode = limit ? DegenerateTerms::limit : DegenerateTerms::drop;
          complex fast;
          model_internal::static_points(table, a, &b, 1, limit, p.beta, tolerance, &fast);
          const complex reference = model_internal::plain_grid_point(smith, a, b, {0.0, 0.0}, mode, p.beta, tolerance);
          const auto oracle = test::chi0_ld(p, a, b, 0.0L, limit);
          // A sum of L^2 terms reordered: a few roundings of the largest partial sum.
          EXPECT_LE(std::abs(fast - reference), 4.0 * size * test::eps * static_cast<double>(oracle.magnitude));
        }
        const auto oracle = test::chi0_ld(p, a, b, z, false);
        complex fast;
        model_internal::division_points(table, a, &b, 1, z, &fast);
        const double bound = 128.0 * scale * test::eps * static_cast<double>(oracle.magnitude) / z.imag();
        EXPECT_LE(static_cast<double>(std::abs(std::complex<long double>(fast) - oracle.value)), bound);
      }
    }
  }
}

// One division is taken only where |z - de|^2 cannot leave the range of
// doubles; elsewhere the grid keeps Smith's sum, whose values there are the
// reference method's to the bit.
TEST(GridDivision, FallsBackToSmithsSumWhereOneDivisionIsNotSafe) {
  const ModelParameters p = lopsided_model(8);
  const model_internal::DivisionTable table = model_internal::lay_out_for_division(tabulate_band(band_model(p)));
  EXPECT_TRUE(model_internal::division_is_safe(table, {0.3, 1e-60}));
  EXPECT_TRUE(model_internal::division_is_safe(table, {-1e60, 2.0}));
  for (const complex z : {complex{0.3, 1e-80}, complex{0.0, 1e80}, complex{1e75, 1.0}, complex{0.5, 0.0},
                          complex{0.0, std::nan("")}, complex{0.0, 0.0}}) {
    EXPECT_FALSE(model_internal::division_is_safe(table, z)) << z;
  }
  const std::vector<complex> z = {{0.3, 1e-200}, {1e150, 1.0}, {0.5, 0.0}};
  const auto fast = model_internal::susceptibility_grid(band_model(p), z, Response::bare, {}, model_internal::GridMethod::fast);
  const auto reference = model_internal::susceptibility_grid(band_model(p), z, Response::bare, {}, model_internal::GridMethod::reference);
  const int size = p.lattice_size;
  for (std::size_t f = 0; f < z.size(); ++f) {
    // The wedge's own points are summed alike by both methods.
    for (int a = 0; a <= size / 2; ++a) {
      for (int b = 0; b <= a; ++b) {
        const std::size_t at = (f * size + a) * size + b;
        EXPECT_TRUE(same_bits(fast[at], reference[at])) << z[f] << " q (" << a << "," << b << ")";
      }
    }
  }
}

// A band of tiny energies: the product of two differences could underflow,
// so the static grid keeps Smith's terms (and the symmetry, whose wedge points
// then have the reference method's bits).
TEST(GridDivision, StaticSumFallsBackWhereThePairsProductIsNotSafe) {
  ModelParameters p = lopsided_model(8);
  EXPECT_TRUE(model_internal::static_is_safe(model_internal::lay_out_for_division(tabulate_band(band_model(p)))));
  p.hopping = 1e-60;
  p.next_hopping = 3e-61;
  p.energy_offset = 0.0;
  p.chemical_potential = 1e-61;
  p.beta = 2e60;
  EXPECT_FALSE(model_internal::static_is_safe(model_internal::lay_out_for_division(tabulate_band(band_model(p)))));
  const complex zero{0.0, 0.0};
  const auto fast = model_internal::susceptibility_grid(band_model(p), std::span(&zero, 1), Response::bare, {}, model_internal::GridMethod::fast);
  const auto reference =
      model_internal::susceptibility_grid(band_model(p), std::span(&zero, 1), Response::bare, {}, model_internal::GridMethod::reference);
  for (int a = 0; a <= 4; ++a) {
    for (int b = 0; b <= a; ++b) EXPECT_TRUE(same_bits(fast[a * 8 + b], reference[a * 8 + b])) << a << "," << b;
  }
}

// A table is taken as symmetric only when it is, to the bit: one ulp or a
// zero's sign anywhere sends the grid back to the whole zone.
TEST(GridDivision, SymmetryIsCheckedOnTheTableNotAssumed) {
  const BandTable band = tabulate_band(band_model(lopsided_model(10)));
  EXPECT_TRUE(model_internal::has_square_symmetry(band));
  for (const std::size_t at : {std::size_t(13), std::size_t(37), std::size_t(99)}) {
    BandTable broken = band;
    broken.energies[at] = std::nextafter(broken.energies[at], 1e300);
    EXPECT_FALSE(model_internal::has_square_symmetry(broken)) << at;
    broken = band;
    broken.occupations[at] = std::nextafter(broken.occupations[at], -1e300);
    EXPECT_FALSE(model_internal::has_square_symmetry(broken)) << at;
  }
  ModelParameters flat = lopsided_model(4);
  flat.hopping = 0.0;
  flat.next_hopping = 0.0;
  flat.energy_offset = 0.0;
  flat.chemical_potential = 0.0;
  BandTable zeros = tabulate_band(band_model(flat));
  EXPECT_TRUE(model_internal::has_square_symmetry(zeros));
  zeros.energies[1] = -zeros.energies[1];
  EXPECT_FALSE(model_internal::has_square_symmetry(zeros));
}

}  // namespace
}  // namespace lindhard
