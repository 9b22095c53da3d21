// A band given as a table: the built-in square band through the table route
// with today's bits, and other lattices (simple cubic, triangular, a
// rectangle with L1 != L2) against long-double sums written here, the cubic
// one also against its half-filled nesting identity.
#include <lindhard/model/band.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using complex_ld = std::complex<long double>;

std::span<const double> as_doubles(const std::vector<complex>& values) {
  return {reinterpret_cast<const double*>(values.data()), 2 * values.size()};
}

bool same_bits(const complex& x, const complex& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A dispersion of reduced momenta k_d = 2 pi i_d / L_d, in long double.
using Dispersion = std::function<long double(const long double* k)>;

std::vector<long> index_of(std::size_t flat, const std::vector<int>& extents) {
  std::vector<long> index(extents.size());
  for (std::size_t d = extents.size(); d-- > 0;) {
    index[d] = long(flat % extents[d]);
    flat /= extents[d];
  }
  return index;
}

long double energy_ld(const Dispersion& eps, const std::vector<int>& extents, const std::vector<long>& index) {
  long double k[3] = {0, 0, 0};
  for (std::size_t d = 0; d < extents.size(); ++d) {
    const long L = extents[d];
    k[d] = 2.0L * test::pi_ld * (((index[d] % L) + L) % L) / L;
  }
  return eps(k);
}

// The table as a user would make it: each energy rounded once to double.
Band table_of(const Dispersion& eps, const std::vector<int>& extents) {
  std::size_t n = 1;
  for (const int extent : extents) n *= extent;
  std::vector<double> energies(n);
  for (std::size_t k = 0; k < n; ++k) energies[k] = double(energy_ld(eps, extents, index_of(k, extents)));
  return Band(extents, energies);
}

// chi0(q, z) = (1/N) sum_k [f(eps(k+q) - mu) - f(eps(k) - mu)] / (z - eps(k+q) + eps(k))
// in long double from the formula; at z = 0 a pair closer than 1e-12 takes
// its limit beta f (1 - f).
test::OracleSum chi0_ld(const Dispersion& eps, const std::vector<int>& extents, const BandModel& m,
                        const std::vector<long>& q, complex_ld z) {
  std::size_t n = 1;
  for (const int extent : extents) n *= extent;
  auto fermi = [&](long double e) { return 1.0L / (std::exp(m.beta * (e - m.chemical_potential)) + 1.0L); };
  test::OracleSum s{0, 0};
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<long> i = index_of(k, extents);
    const long double ek = energy_ld(eps, extents, i);
    for (std::size_t d = 0; d < i.size(); ++d) i[d] += q[d];
    const long double ekq = energy_ld(eps, extents, i);
    complex_ld term;
    if (z == complex_ld(0) && std::abs(ekq - ek) < 1e-12L) {
      term = m.beta * fermi(ek) * (1.0L - fermi(ek));
    } else {
      term = (fermi(ekq) - fermi(ek)) / (z - (ekq - ek));
    }
    s.value += term;
    s.magnitude += std::abs(term);
  }
  s.value /= static_cast<long double>(n);
  s.magnitude /= static_cast<long double>(n);
  return s;
}

const Dispersion simple_cubic = [](const long double* k) {
  return -2.0L * (std::cos(k[0]) + std::cos(k[1]) + std::cos(k[2]));
};
const Dispersion triangular = [](const long double* k) {
  return -2.0L * (std::cos(k[0]) + std::cos(k[1]) + std::cos(k[0] + k[1]));
};
// Unequal hoppings along the two axes, and an offset.
const Dispersion rectangle = [](const long double* k) {
  return -2.0L * 1.0L * std::cos(k[0]) - 2.0L * 0.45L * std::cos(k[1]) + 0.3L;
};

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

// The built-in band through the table route: the grid (every response, both
// treatments of degenerate terms, static, Matsubara, real-axis and tiny
// frequencies), its shares, the density and mu, with the bits of the
// square lattice's constructor; and a table rebuilt by hand from
// square_band's energies and scale is the same model.
TEST(Band, BuiltInSquareBandHasTodaysBitsThroughTheTable) {
  for (const int size : {1, 2, 5, 8, 9, 12, 17}) {
    for (const bool plain : {false, true}) {
      SCOPED_TRACE("L " + std::to_string(size) + (plain ? " defaults" : " lopsided"));
      ModelParameters p = plain ? ModelParameters{} : lopsided_model(size);
      p.lattice_size = size;
      const Band square = square_band(p);
      const BandModel by_hand{Band({size, size}, std::vector<double>(square.energies().begin(), square.energies().end()),
                                  square.scale()),
                              p.beta, p.hubbard_u, p.chemical_potential};
      ASSERT_EQ(by_hand, band_model(p));
      BandModel lattice = BandModel::square_lattice(size, p.hopping, p.next_hopping, p.energy_offset);
      lattice.beta = p.beta;
      lattice.hubbard_u = p.hubbard_u;
      lattice.chemical_potential = p.chemical_potential;
      ASSERT_EQ(by_hand, lattice);
      const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * double(test::pi_ld) / p.beta}, {-0.43, 0.051}, {1e-80, 1e-80}};
      for (const auto degenerate : {DegenerateTerms::limit, DegenerateTerms::drop}) {
        for (const auto response : {Response::bare, Response::spin, Response::charge}) {
          GridOptions options;
          options.degenerate = degenerate;
          EXPECT_TRUE(test::bits_equal(as_doubles(susceptibility_grid(by_hand, z, response, options)),
                                       as_doubles(susceptibility_grid(lattice, z, response, options))));
        }
      }
      EXPECT_EQ(grid_point_count(by_hand, 3), grid_point_count(lattice, 3));
      EXPECT_TRUE(test::bits_equal(as_doubles(susceptibility_grid_share(by_hand, z, GridShare{1, 3})),
                                   as_doubles(susceptibility_grid_share(lattice, z, GridShare{1, 3}))));
      EXPECT_TRUE(test::bits_equal(std::vector{density(by_hand)}, std::vector{density(lattice)}));
      EXPECT_TRUE(test::bits_equal(std::vector{chemical_potential_for_density(by_hand, 0.37)},
                                   std::vector{chemical_potential_for_density(lattice, 0.37)}));
    }
  }
}

// The scalar chi0 of a table is the grid's value at that q, bit for bit, for
// tables with and without the square's symmetry, in two and three
// dimensions, static and not; indices are taken modulo the extents.
TEST(Band, ScalarIsTheGridsValueBitForBit) {
  struct Case {
    const char* name;
    BandModel model;
  };
  const std::vector<Case> cases = {
      {"square band, symmetric", band_model(lopsided_model(10))},
      {"triangular 9 x 9", BandModel{table_of(triangular, {9, 9}), 2.3, 1.5, 0.4}},
      {"rectangle 6 x 10", BandModel{table_of(rectangle, {6, 10}), 3.1, 1.5, -0.2}},
      {"cubic 4 x 6 x 5", BandModel{table_of(simple_cubic, {4, 6, 5}), 1.7, 1.5, 0.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto extents = c.model.band.extents();
    for (const complex z : {complex(0.0, 0.0), complex(0.7, 0.02)}) {
      for (const auto degenerate : {DegenerateTerms::limit, DegenerateTerms::drop}) {
        GridOptions options;
        options.degenerate = degenerate;
        const std::vector<complex> grid = susceptibility_grid(c.model, std::span(&z, 1), Response::bare, options);
        for (std::size_t k = 0; k < grid.size(); k += 7) {
          std::vector<int> q;
          for (const long i : index_of(k, {extents.begin(), extents.end()})) q.push_back(int(i));
          EXPECT_TRUE(same_bits(bare_susceptibility(c.model, q, z, degenerate), grid[k])) << k;
          for (std::size_t d = 0; d < q.size(); ++d) q[d] -= 2 * extents[d];  // the same q, modulo L_d
          EXPECT_TRUE(same_bits(bare_susceptibility(c.model, q, z, degenerate), grid[k])) << k;
        }
      }
    }
  }
}

// Lattices other than the square against the long-double sum at every q:
// rounding of the table's energies (a few ulps of W) amplified by the
// denominators is all that may separate them.
TEST(Band, OtherLatticesMatchADirectLongDoubleSum) {
  struct Case {
    const char* name;
    Dispersion eps;
    std::vector<int> extents;
    double beta, mu;
  };
  const std::vector<Case> cases = {
      {"simple cubic 4 x 6 x 5", simple_cubic, {4, 6, 5}, 1.7, 0.3},
      {"simple cubic 6 x 6 x 6", simple_cubic, {6, 6, 6}, 2.9, -0.8},
      {"triangular 9 x 9", triangular, {9, 9}, 2.3, 0.4},
      {"triangular 6 x 8", triangular, {6, 8}, 4.1, -1.1},
      {"rectangle 6 x 10", rectangle, {6, 10}, 3.1, -0.2},
      {"rectangle 7 x 1", rectangle, {7, 1}, 0.6, 0.9},
  };
  for (const auto& c : cases) {
    const BandModel m{table_of(c.eps, c.extents), c.beta, 2.0, c.mu};
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * double(test::pi_ld) / c.beta}, {0.55, 0.04}};
    const std::vector<complex> grid = susceptibility_grid(m, z);
    const std::size_t n = m.band.points();
    for (std::size_t f = 0; f < z.size(); ++f) {
      for (std::size_t k = 0; k < n; ++k) {
        const test::OracleSum exact = chi0_ld(c.eps, c.extents, m, index_of(k, c.extents), complex_ld(z[f]));
        const complex value = grid[f * n + k];
        const long double error = std::abs(complex_ld(value) - exact.value);
        ASSERT_LE(error, 1e-9L * exact.magnitude + 1e-15L) << c.name << " z " << z[f] << " q " << k;
      }
    }
    // n = (1/N) sum_k f(eps(k) - mu).
    long double n_exact = 0;
    for (std::size_t k = 0; k < n; ++k) {
      n_exact += 1.0L / (std::exp(c.beta * (energy_ld(c.eps, c.extents, index_of(k, c.extents)) - c.mu)) + 1.0L);
    }
    EXPECT_NEAR(density(m), double(n_exact / n), 1e-14) << c.name;
    const BandModel filled = at_density(m, 0.31);
    EXPECT_NEAR(density(filled), 0.31, 1e-12) << c.name;
    EXPECT_NE(filled.chemical_potential, m.chemical_potential);
  }
}

// eps(k + Q) = -eps(k) with Q = (pi, pi, pi) on the simple cubic lattice, so
// at mu = 0 (half filling) chi0(Q, 0) = (1/N) sum_k tanh(beta eps/2) / (2 eps),
// the limit beta/4 where eps = 0; the extents differ, so Q is (L1/2, L2/2, L3/2).
TEST(Band, SimpleCubicNestingAtHalfFilling) {
  for (const auto& extents : {std::vector<int>{8, 6, 4}, std::vector<int>{6, 6, 6}}) {
    for (const double beta : {0.7, 3.3, 12.0}) {
      const BandModel m{table_of(simple_cubic, extents), beta, 2.0, 0.0};
      EXPECT_NEAR(density(m), 0.5, 1e-15);
      long double sum = 0;
      std::size_t n = m.band.points();
      for (std::size_t k = 0; k < n; ++k) {
        const long double e = energy_ld(simple_cubic, extents, index_of(k, extents));
        sum += std::abs(e) < 1e-15L ? beta / 4.0L : std::tanh(beta * e / 2.0L) / (2.0L * e);
      }
      const std::vector<int> q = {extents[0] / 2, extents[1] / 2, extents[2] / 2};
      const complex chi0 = bare_susceptibility(m, q, complex(0.0, 0.0));
      EXPECT_NEAR(chi0.real(), double(sum / n), 1e-12 * double(sum / n)) << extents[0] << " beta " << beta;
      EXPECT_EQ(chi0.imag(), 0.0);
    }
  }
}

// The triangular lattice has k -> -k and kx <-> ky but not the square's
// mirror kx -> -kx: the table is summed over the whole zone (every q a point
// of the work), and its results still carry the symmetries it has, to
// rounding. The square band's table keeps its wedge.
TEST(Band, SymmetryIsCheckedOnTheTableNeverAssumed) {
  const BandModel tri{table_of(triangular, {12, 12}), 2.0, 2.0, 0.1};
  EXPECT_EQ(grid_point_count(tri, 1), std::size_t(144));
  const BandModel square = band_model(lopsided_model(12));
  EXPECT_EQ(grid_point_count(square, 1), std::size_t(7 * 8 / 2));
  EXPECT_EQ(grid_point_count(BandModel{table_of(simple_cubic, {4, 4, 4}), 1.0, 2.0, 0.0}, 1), std::size_t(64 * 1));
  const std::vector<complex> grid = susceptibility_grid(tri, std::vector<complex>{{0.0, 0.0}});
  // (i, j) -> (j, i) and -> (-i, -j) hold; (i, j) -> (-i, j) does not.
  double mirror = 0.0;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      const complex v = grid[i * 12 + j];
      EXPECT_NEAR(std::abs(v - grid[j * 12 + i]), 0.0, 1e-14);
      EXPECT_NEAR(std::abs(v - grid[((12 - i) % 12) * 12 + (12 - j) % 12]), 0.0, 1e-14);
      mirror = std::max(mirror, std::abs(v - grid[((12 - i) % 12) * 12 + j]));
    }
  }
  EXPECT_GT(mirror, 1e-3);
}

// Threads and shares change nothing in three dimensions either.
TEST(Band, ThreadsAndSharesKeepTheBitsInThreeDimensions) {
  const BandModel m{table_of(simple_cubic, {5, 4, 6}), 2.2, 1.3, 0.45};
  const std::vector<complex> z = {{0.0, 0.0}, {0.3, 0.07}};
  GridOptions one;
  one.threads = 1;
  const std::vector<complex> reference = susceptibility_grid(m, z, Response::spin, one);
  for (const int threads : {2, 3, 7}) {
    GridOptions options;
    options.threads = threads;
    EXPECT_TRUE(test::bits_equal(as_doubles(susceptibility_grid(m, z, Response::spin, options)), as_doubles(reference)));
  }
  const std::size_t total = grid_point_count(m, z.size());
  std::vector<complex> points(total);
  for (std::size_t part = 0; part < 3; ++part) {
    const std::vector<complex> share = susceptibility_grid_share(m, z, GridShare{part, 3});
    for (std::size_t s = 0; s < share.size(); ++s) points[part + 3 * s] = share[s];
  }
  EXPECT_TRUE(test::bits_equal(as_doubles(assemble_grid(m, points, Response::spin)), as_doubles(reference)));
  // The layout: chi_s at q = (i, j, l) is element (i L2 + j) L3 + l of the block.
  const std::vector<int> q = {3, 1, 5};
  EXPECT_TRUE(same_bits(reference[z.size() * 0 + (3 * 4 + 1) * 6 + 5], rpa_spin_susceptibility(m, q, z[0])));
  EXPECT_TRUE(same_bits(reference[120 + (3 * 4 + 1) * 6 + 5], rpa_spin_susceptibility(m, q, z[1])));
}

// Bad tables and models are refused with the function and the value named.
TEST(Band, BadTablesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<int> extents;
    std::vector<double> energies;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{}, {}, "0 dimensions"},
      {{4}, std::vector<double>(4), "1 dimensions"},
      {{2, 2, 2, 2}, std::vector<double>(16), "4 dimensions"},
      {{0, 4}, {}, "extent 0"},
      {{4, -3}, {}, "extent -3"},
      {{3, 4}, std::vector<double>(11), "11 energies for extents {3, 4}"},
      {{2, 2}, {0.0, nan, 1.0, 2.0}, "energy nan at element 1"},
      {{2, 1, 2}, {0.0, 1.0, 2.0, -inf}, "energy -inf at element 3"},
      {{65536, 65536}, {}, "hold more than"},
  };
  for (const auto& c : cases) {
    try {
      const Band band(c.extents, c.energies);
      ADD_FAILURE() << "accepted " << c.says;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("lindhard::Band: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW((void)Band({2, 2}, std::vector<double>(4), -1.0), std::invalid_argument);
  const Band band({2, 3}, std::vector<double>{0, 1, 2, 3, 4, 5});
  struct ModelCase {
    BandModel model;
    const char* says;
  };
  const std::vector<ModelCase> models = {
      {{band, 0.0, 1.0, 0.0}, "beta = 0 must be positive"},
      {{band, inf, 1.0, 0.0}, "beta = inf"},
      {{band, 1.0, nan, 0.0}, "hubbard_u = nan"},
      {{band, 1.0, 1.0, -inf}, "chemical_potential = -inf"},
  };
  for (const auto& c : models) {
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { (void)susceptibility_grid(c.model, std::vector<complex>{{0.0, 0.0}}); },
             [&] { (void)density(c.model); }, [&] { (void)chemical_potential_for_density(c.model, 0.5); }}) {
      try {
        call();
        ADD_FAILURE() << "accepted " << c.says;
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("lindhard::BandModel: ") + c.says), std::string::npos)
            << e.what();
      }
    }
  }
  const BandModel good{band, 1.0, 1.0, 0.0};
  EXPECT_THROW((void)bare_susceptibility(good, std::vector<int>{1, 2, 0}, complex(0.0, 0.0)), std::invalid_argument);
  EXPECT_THROW((void)at_density(good, 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
