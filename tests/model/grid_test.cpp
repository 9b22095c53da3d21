#include <lindhard/model/grid.hpp>
#include <lindhard/model/grid_detail.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <lindhard/model/constants.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using test::bits_equal;
using test::eps;

std::span<const double> as_doubles(const std::vector<complex>& values) {
  return {reinterpret_cast<const double*>(values.data()), 2 * values.size()};
}

ModelParameters sample_model(int size) {
  ModelParameters p;
  p.lattice_size = size;
  p.beta = 5.3;
  p.hubbard_u = 1.3;
  p.next_hopping = -0.3;
  p.chemical_potential = -0.45;
  return p;
}

// The table's cosines keep the lattice's symmetries exactly, so energies at
// k, -k and the mirror images are the same double, on odd and even lattices.
TEST(Grid, BandTableIsExactlySymmetric) {
  for (const int size : {1, 2, 5, 6, 8, 12, 15}) {
    const ModelParameters p = sample_model(size);
    const BandTable band = tabulate_band(band_model(p));
    const std::vector<double> cosines = model_internal::lattice_cosines(size);
    SCOPED_TRACE("L " + std::to_string(size));
    for (int i = 0; i < size; ++i) {
      const int mi = (size - i) % size;
      EXPECT_EQ(cosines[i], cosines[mi]);
      if (size % 2 == 0) {
        EXPECT_EQ(cosines[(i + size / 2) % size], -cosines[i]);
      }
      // One rounding from long double; 8 eps leaves room for valgrind, which
      // evaluates long double at double precision.
      EXPECT_NEAR(cosines[i], std::cos(2.0L * test::pi_ld * i / size), 8 * eps);
      for (int j = 0; j < size; ++j) {
        const int mj = (size - j) % size;
        const double e = band.energies[i * size + j];
        EXPECT_EQ(e, band.energies[mi * size + mj]);
        EXPECT_EQ(e, band.energies[j * size + i]);
        EXPECT_EQ(e, band.energies[mi * size + j]);
      }
    }
  }
  // A quarter turn lands exactly on a zero of cos.
  EXPECT_EQ(model_internal::lattice_cosines(8)[2], 0.0);
}

// Frequency-first layout, all three channels, against the scalar functions.
// Away from degenerate terms the two differ only by the rounding of
// cos(kx + qx) against the table: a few ulps of the band scale per energy,
// amplified by at most W/|d| <= 8/Im z in a term (here Im z >= 1.18).
TEST(Grid, AgreesWithScalarFunctionsInTheStatedLayout) {
  for (const int size : {5, 8, 12}) {
    const ModelParameters p = sample_model(size);
    const std::vector<complex> z = {{0.0, 2.0 * PI / p.beta}, {0.35, 1.3}};
    const auto bare = susceptibility_grid(band_model(p), z, Response::bare);
    const auto spin = susceptibility_grid(band_model(p), z, Response::spin);
    const auto charge = susceptibility_grid(band_model(p), z, Response::charge);
    ASSERT_EQ(bare.size(), z.size() * size * size);
    const double step = 2.0 * PI / size;
    double scale = 0;
    for (const auto& v : bare) scale = std::max(scale, std::abs(v));
    for (std::size_t f = 0; f < z.size(); ++f) {
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
          SCOPED_TRACE("L " + std::to_string(size) + " f " + std::to_string(f) + " q (" + std::to_string(i) + "," +
                       std::to_string(j) + ")");
          const std::size_t at = (f * size + i) * size + j;
          const auto expected = test::chi0_ld(p, i, j, z[f], false);
          const double allowed = 64.0 * 8.0 / z[f].imag() * static_cast<double>(expected.magnitude) / scale;
          EXPECT_TRUE(test::near_in_eps(bare[at], bare_susceptibility(p, i * step, j * step, z[f]), allowed * 2));
          EXPECT_TRUE(test::near_in_eps(bare[at], expected.value, allowed));
          EXPECT_TRUE(test::near_in_eps(spin[at], bare[at] / (1.0 - p.hubbard_u * bare[at]), 8));
          EXPECT_TRUE(test::near_in_eps(charge[at], bare[at] / (1.0 + p.hubbard_u * bare[at]), 8));
        }
      }
    }
  }
}

// The vector path against the plain one: every lattice size modulo the four
// lanes, every q, frequencies of both signs and magnitudes, and a NaN.
TEST(Grid, VectorPathEqualsPlainPathBitForBit) {
  std::mt19937_64 rng(0x9e1d);
  std::uniform_real_distribution<double> part(-3.0, 3.0);
  for (const int size : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
    const ModelParameters p = sample_model(size);
    const model_internal::GridTable table = model_internal::lay_out(tabulate_band(band_model(p)));
    std::vector<complex> z = {{0.0, 2.0 * PI / p.beta}, {0.0, -1e-12}, {1e300, 1e-300}, {0.0, std::nan("")}};
    for (int k = 0; k < 4; ++k) z.emplace_back(part(rng), part(rng));
    for (const complex w : z) {
      for (int a = 0; a < size; ++a) {
        for (int b = 0; b < size; ++b) {
          const complex plain = model_internal::plain_grid_point(table, a, b, w, DegenerateTerms::drop, p.beta, 0.0);
          const complex vector = model_internal::vector_grid_point(table, a, b, w);
          const complex baseline = model_internal::baseline_grid_point(table, a, b, w);
          ASSERT_EQ(std::memcmp(&plain, &vector, sizeof plain), 0)
              << "L " << size << " q (" << a << "," << b << ") z " << w << ": " << plain << " vs " << vector;
          ASSERT_EQ(std::memcmp(&plain, &baseline, sizeof plain), 0)
              << "L " << size << " q (" << a << "," << b << ") z " << w << ": " << plain << " vs " << baseline;
        }
      }
    }
  }
}

TEST(Grid, IdenticalBitForBitWhateverTheThreadCount) {
  const ModelParameters p = sample_model(12);
  const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / p.beta}, {1.1, 0.2}};
  for (const auto degenerate : {DegenerateTerms::drop, DegenerateTerms::limit}) {
    GridOptions options;
    options.degenerate = degenerate;
    options.threads = 1;
    const auto reference = susceptibility_grid(band_model(p), z, Response::spin, options);
    for (const int threads : {2, 3, 7, 0}) {
      options.threads = threads;
      EXPECT_TRUE(bits_equal(as_doubles(susceptibility_grid(band_model(p), z, Response::spin, options)), as_doubles(reference)))
          << threads << " threads";
    }
  }
}

// chi0(-q, z) = chi0(q, z): the grid, whose table is exactly symmetric, sums
// the same terms in another order. Also at z = 0, where the scalar function's
// dropped terms depend on how cos rounds.
TEST(Grid, SymmetricUnderQToMinusQ) {
  for (const int size : {7, 12, 16}) {
    const ModelParameters p = sample_model(size);
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / p.beta}};
    for (const auto degenerate : {DegenerateTerms::drop, DegenerateTerms::limit}) {
      GridOptions options;
      options.degenerate = degenerate;
      const auto grid = susceptibility_grid(band_model(p), z, Response::bare, options);
      double scale = 0;
      for (const auto& v : grid) scale = std::max(scale, std::abs(v));
      for (std::size_t f = 0; f < z.size(); ++f) {
        for (int i = 0; i < size; ++i) {
          for (int j = 0; j < size; ++j) {
            const complex value = grid[(f * size + i) * size + j];
            const complex mirrored = grid[(f * size + (size - i) % size) * size + (size - j) % size];
            const complex swapped = grid[(f * size + j) * size + i];
            // Summation order only: a few roundings of the largest partial sum.
            EXPECT_LE(std::abs(value - mirrored), 16 * eps * scale) << "L " << size << " q " << i << "," << j;
            EXPECT_LE(std::abs(value - swapped), 16 * eps * scale) << "L " << size << " q " << i << "," << j;
          }
        }
      }
    }
  }
}

TEST(Grid, ProgressCountsRowsAndMayAbandonTheWork) {
  const ModelParameters p = sample_model(9);
  const std::vector<complex> z = {{0.0, 1.0}, {0.0, 2.0}};
  std::vector<std::size_t> seen;
  GridOptions options;
  options.threads = 3;
  options.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 18u);
    seen.push_back(done);
  };
  (void)susceptibility_grid(band_model(p), z, Response::bare, options);
  ASSERT_EQ(seen.size(), 18u);
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], k + 1);

  std::atomic<int> calls{0};
  options.progress = [&](std::size_t done, std::size_t) {
    ++calls;
    if (done == 4) throw std::runtime_error("stop");
  };
  EXPECT_THROW((void)susceptibility_grid(band_model(p), z, Response::bare, options), std::runtime_error);
  EXPECT_EQ(calls.load(), 4);
}

// The poll runs on the calling thread by the clock, and a throw from it stops
// the workers inside a piece: here a piece is L/8 points of L^2 terms each
// (hours for the whole grid), and the call must come back soon after the
// third poll. The bound is a generous functional check, not a timing.
TEST(Grid, PollRunsOnTheCallingThreadAndAbandonsWithinAPiece) {
  const BandModel m = band_model(sample_model(1536));
  const complex z{0.0, 1.7};
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    GridOptions options;
    options.threads = threads;
    options.poll_interval = std::chrono::milliseconds(20);
    const auto caller = std::this_thread::get_id();
    int polls = 0;
    bool elsewhere = false;
    options.poll = [&] {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      if (++polls == 3) throw std::runtime_error("interrupted");
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)susceptibility_grid(m, std::span(&z, 1), Response::bare, options), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(elsewhere);
  }
}

// Polling changes who computes, not what: the same bits, static and not.
TEST(Grid, PollLeavesTheBitsAlone) {
  const BandModel m = band_model(sample_model(13));
  const std::vector<complex> z = {{0.0, 0.0}, {0.0, 1.1}, {0.4, 0.02}};
  GridOptions polled;
  polled.threads = 3;
  polled.poll_interval = std::chrono::milliseconds(0);
  std::atomic<int> polls{0};
  polled.poll = [&] { ++polls; };
  EXPECT_TRUE(bits_equal(as_doubles(susceptibility_grid(m, z, Response::spin, polled)),
                         as_doubles(susceptibility_grid(m, z, Response::spin))));
}

TEST(Grid, RejectsInvalidInput) {
  BandModel m = BandModel::square_lattice(8);
  m.beta = -2.0;
  const complex z{0.0, 1.0};
  EXPECT_THROW((void)susceptibility_grid(m, std::span(&z, 1)), std::invalid_argument);
  GridOptions options;
  options.threads = -1;
  EXPECT_THROW((void)susceptibility_grid(BandModel::square_lattice(8), std::span(&z, 1), Response::bare, options),
               std::invalid_argument);
  EXPECT_TRUE(susceptibility_grid(BandModel::square_lattice(8), std::span<const complex>{}).empty());
}

// The grid's momenta are 2 pi i/L to rounding (L = 12 has no exact step), and
// the instability's q* is read off the same mesh.
TEST(Grid, MomentaAreTwoPiIOverL) {
  for (const int size : {1, 7, 12, 64}) {
    SCOPED_TRACE(size);
    const std::vector<double> q = grid_momenta(size);
    ASSERT_EQ(q.size(), std::size_t(size));
    for (int i = 0; i < size; ++i) {
      const long double exact = 2.0L * 3.141592653589793238462643383279502884L * i / size;
      EXPECT_LE(std::fabs(q[std::size_t(i)] - exact), 2 * test::eps * std::fabs(exact)) << i;
      EXPECT_EQ(q[std::size_t(i)], grid_momentum(i, size));
    }
  }
  for (const int size : {0, -4, MAX_LATTICE_SIZE + 1}) {
    try {
      (void)grid_momenta(size);
      ADD_FAILURE() << size;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("lattice_size = " + std::to_string(size)), std::string::npos) << e.what();
    }
  }
}

// 100000 frequencies at L = 4096 are 24 TiB of results: refused at once, with
// the size, instead of computing for hours towards an allocation that cannot
// succeed.
TEST(Grid, RefusesAResultLargerThanMemoryBeforeItStarts) {
  const BandModel m = BandModel::square_lattice(4096);
  const std::vector<complex> z(100000, complex(0.0, 1.0));
  try {
    (void)susceptibility_grid(m, z);
    FAIL() << "no exception";
  } catch (const ResultTooLarge& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("100000 frequencies x 4096^2 momenta need 24.4 TiB"), std::string::npos) << message;
    const std::bad_alloc& as_bad_alloc = e;
    EXPECT_STREQ(as_bad_alloc.what(), e.what());
  }
}

}  // namespace
}  // namespace lindhard
