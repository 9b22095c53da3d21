// The grid's use of the square lattice's symmetry: the wedge is summed and
// copied, so symmetry partners agree bit for bit; the shares of the work
// assemble to the very grid; the result still meets the bound against an
// independent long-double sum.
#include <lindhard/model/grid.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include <lindhard/model/constants.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;

std::span<const double> as_doubles(const std::vector<complex>& values) {
  return {reinterpret_cast<const double*>(values.data()), 2 * values.size()};
}

bool same_bits(const complex& x, const complex& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// t' != 0, mu != 0 and an offset: every term of the band is present, and
// beta != 1 makes a misplaced factor visible.
ModelParameters lopsided_model(int size) {
  ModelParameters p;
  p.lattice_size = size;
  p.beta = 3.7;
  p.hubbard_u = 1.9;
  p.next_hopping = 0.27;
  p.energy_offset = 0.125;
  p.chemical_potential = -0.61;
  return p;
}

// The eight images of q = (i, j) under the point group of the square.
std::vector<std::pair<int, int>> images(int size, int i, int j) {
  const int mi = (size - i) % size, mj = (size - j) % size;
  return {{i, j}, {mi, j}, {i, mj}, {mi, mj}, {j, i}, {mj, i}, {j, mi}, {mj, mi}};
}

// Every lattice size modulo 8, odd and even (a folded index L/2 exists only
// for even L), and a larger one; static under both treatments of degenerate
// terms, Matsubara and a general frequency; several thread counts, all with
// the bits of one thread.
TEST(GridSymmetry, PartnersAreEqualBitForBitAtEveryThreadCount) {
  const std::vector<int> sizes = {8, 9, 10, 11, 12, 13, 14, 15, 36};
  for (const int size : sizes) {
    const ModelParameters p = lopsided_model(size);
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / p.beta}, {-0.43, 0.051}};
    for (const auto degenerate : {DegenerateTerms::limit, DegenerateTerms::drop}) {
      SCOPED_TRACE("L " + std::to_string(size) + (degenerate == DegenerateTerms::limit ? " limit" : " drop"));
      GridOptions options;
      options.degenerate = degenerate;
      options.threads = 1;
      const auto reference = susceptibility_grid(band_model(p), z, Response::bare, options);
      for (std::size_t f = 0; f < z.size(); ++f) {
        for (int i = 0; i < size; ++i) {
          for (int j = 0; j < size; ++j) {
            const complex value = reference[(f * size + i) * size + j];
            for (const auto& [x, y] : images(size, i, j)) {
              ASSERT_TRUE(same_bits(reference[(f * size + x) * size + y], value))
                  << "f " << f << " q (" << i << "," << j << ") against (" << x << "," << y << ")";
            }
          }
        }
      }
      for (const int threads : {2, 3, 5}) {
        options.threads = threads;
        EXPECT_TRUE(test::bits_equal(as_doubles(susceptibility_grid(band_model(p), z, Response::bare, options)),
                                     as_doubles(reference)))
            << threads << " threads";
      }
    }
  }
}

// The bound of grid.hpp against the long-double sum, at every q: the wedge's
// values stand for the whole zone, so an image filled from the wrong point
// would be off by far more than rounding.
TEST(GridSymmetry, EveryQMeetsTheBoundAgainstTheLongDoubleSum) {
  for (const int size : {7, 10}) {
    const ModelParameters p = lopsided_model(size);
    const std::vector<complex> z = {{0.0, 2.0 * PI / p.beta}, {0.38, 0.29}};
    const auto grid = susceptibility_grid(band_model(p), z);
    const double band_scale = 4.0 * std::abs(p.hopping) + 4.0 * std::abs(p.next_hopping) +
                              std::abs(p.energy_offset) + std::abs(p.chemical_potential);
    for (std::size_t f = 0; f < z.size(); ++f) {
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
          const auto expected = test::chi0_ld(p, i, j, z[f], false);
          const complex value = grid[(f * size + i) * size + j];
          const double bound =
              128.0 * band_scale * test::eps * static_cast<double>(expected.magnitude) / z[f].imag();
          EXPECT_LE(static_cast<double>(std::abs(std::complex<long double>(value) - expected.value)), bound)
              << "L " << size << " f " << f << " q (" << i << "," << j << ")";
        }
      }
    }
  }
}

// The shares of any number of parts, interleaved back, assemble to the grid
// of one process bit for bit, in every channel, and the share's progress
// counts the same pieces as the whole grid.
TEST(GridSymmetry, SharesAssembleToTheSameGrid) {
  for (const int size : {9, 12}) {
    const ModelParameters p = lopsided_model(size);
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / p.beta}};
    const std::size_t count = grid_point_count(band_model(p), z.size());
    const std::size_t folded = size / 2 + 1;
    EXPECT_EQ(count, z.size() * folded * (folded + 1) / 2) << "L " << size;
    for (const auto response : {Response::bare, Response::spin, Response::charge}) {
      const auto whole = susceptibility_grid(band_model(p), z, response);
      for (const std::size_t parts : {1, 2, 3, 7}) {
        std::vector<complex> points(count);
        for (std::size_t part = 0; part < parts; ++part) {
          GridOptions options;
          options.threads = int(part % 3) + 1;
          std::size_t last = 0;
          options.progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, z.size() * size);
            last = done;
          };
          const auto share = susceptibility_grid_share(band_model(p), z, GridShare{part, parts}, options);
          EXPECT_EQ(last, z.size() * size);
          ASSERT_EQ(share.size(), (count - part + parts - 1) / parts);
          for (std::size_t m = 0; m < share.size(); ++m) points[part + m * parts] = share[m];
        }
        EXPECT_TRUE(test::bits_equal(as_doubles(assemble_grid(band_model(p), points, response)), as_doubles(whole)))
            << "L " << size << ", " << parts << " parts";
      }
    }
  }
}

TEST(GridSymmetry, SharesRejectWhatDoesNotExist) {
  const ModelParameters p = lopsided_model(8);
  const complex z{0.0, 1.0};
  for (const GridShare share : {GridShare{0, 0}, GridShare{3, 3}}) {
    try {
      (void)susceptibility_grid_share(band_model(p), std::span(&z, 1), share);
      ADD_FAILURE() << "no exception for part " << share.part << " of " << share.parts;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("lindhard::susceptibility_grid_share: share " +
                                           std::to_string(share.part) + " of " + std::to_string(share.parts)),
                std::string::npos)
          << e.what();
    }
  }
  const std::vector<complex> too_few(grid_point_count(band_model(p), 1) - 1);
  EXPECT_THROW((void)assemble_grid(band_model(p), too_few), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
