// The studies on a band table: the built-in band through the table route
// with today's bits, and the simple cubic lattice at half filling, whose
// instability is at Q = (pi, pi, pi) with chi0(Q, 0) given by the nesting sum.
#include <lindhard/studies/instability.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>

namespace lindhard {
namespace {

constexpr long double pi_ld = 3.141592653589793238462643383279502884L;

bool same(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

void expect_same(const LeadingInstability& a, const LeadingInstability& b) {
  EXPECT_TRUE(same(a.critical_interaction, b.critical_interaction));
  EXPECT_TRUE(same(a.static_susceptibility, b.static_susceptibility));
  EXPECT_EQ(a.ix, b.ix);
  EXPECT_EQ(a.iy, b.iy);
  EXPECT_EQ(a.iz, b.iz);
  EXPECT_TRUE(same(a.qx, b.qx));
  EXPECT_TRUE(same(a.qy, b.qy));
  EXPECT_TRUE(same(a.qz, b.qz));
}

// eps = -2 (cos kx + cos ky + cos kz) on L1 x L2 x L3, each energy rounded once.
BandModel cubic(std::vector<int> extents, double beta, double u) {
  std::vector<double> energies;
  for (int i = 0; i < extents[0]; ++i) {
    for (int j = 0; j < extents[1]; ++j) {
      for (int l = 0; l < extents[2]; ++l) {
        energies.push_back(double(-2.0L * (std::cos(2 * pi_ld * i / extents[0]) + std::cos(2 * pi_ld * j / extents[1]) +
                                           std::cos(2 * pi_ld * l / extents[2]))));
      }
    }
  }
  return BandModel{Band(extents, energies), beta, u, 0.0};
}

// (1/N) sum_k tanh(beta eps/2) / (2 eps): chi0(Q, 0) at half filling.
long double nesting_sum(const std::vector<int>& extents, long double beta) {
  long double sum = 0;
  for (int i = 0; i < extents[0]; ++i) {
    for (int j = 0; j < extents[1]; ++j) {
      for (int l = 0; l < extents[2]; ++l) {
        const long double e = -2.0L * (std::cos(2 * pi_ld * i / extents[0]) + std::cos(2 * pi_ld * j / extents[1]) +
                                       std::cos(2 * pi_ld * l / extents[2]));
        sum += std::abs(e) < 1e-15L ? beta / 4.0L : std::tanh(beta * e / 2.0L) / (2.0L * e);
      }
    }
  }
  return sum / (long double)(extents[0] * extents[1] * extents[2]);
}

TEST(BandStudies, BuiltInSquareBandHasTodaysBitsThroughTheTable) {
  for (const int size : {8, 11, 16}) {
    SCOPED_TRACE("L " + std::to_string(size));
    ModelParameters p;
    p.lattice_size = size;
    p.beta = 2.7;
    p.hubbard_u = 2.6;
    p.next_hopping = -0.2;
    p.chemical_potential = 0.35;
    BandModel m = BandModel::square_lattice(size, p.hopping, p.next_hopping, p.energy_offset);
    m.beta = p.beta;
    m.hubbard_u = p.hubbard_u;
    m.chemical_potential = p.chemical_potential;
    expect_same(leading_instability(m), leading_instability(band_model(p)));
    for (const bool held : {false, true}) {
      OrderingOptions options;
      options.minimum_temperature = 0.01;
      if (held) options.fixed_density = 0.43;
      const auto by_table = ordering_temperature(m, options);
      const auto by_parameters = ordering_temperature(band_model(p), options);
      ASSERT_EQ(by_table.has_value(), by_parameters.has_value());
      if (!by_table) continue;
      EXPECT_TRUE(same(by_table->temperature, by_parameters->temperature));
      EXPECT_TRUE(same(by_table->chemical_potential, by_parameters->chemical_potential));
      expect_same(by_table->instability, by_parameters->instability);
    }
  }
}

// At half filling the cubic lattice's leading q is Q = (L1/2, L2/2, L3/2)
// and U_c = 1/chi0(Q, 0); at T* found by the search, U chi0(Q, 0; T*) = 1 by
// the nesting sum evaluated independently at that temperature.
TEST(BandStudies, SimpleCubicOrdersAtTheNestingVector) {
  const std::vector<int> extents = {8, 6, 4};
  const BandModel m = cubic(extents, 3.1, 2.0);
  const LeadingInstability found = leading_instability(m);
  EXPECT_EQ(found.ix, 4);
  EXPECT_EQ(found.iy, 3);
  EXPECT_EQ(found.iz, 2);
  EXPECT_DOUBLE_EQ(found.qx, double(pi_ld));
  EXPECT_DOUBLE_EQ(found.qz, double(pi_ld));
  EXPECT_NEAR(found.critical_interaction, double(1.0L / nesting_sum(extents, 3.1L)), 1e-12);
  for (const double u : {2.0, 4.0, 8.0}) {
    OrderingOptions options;
    options.minimum_temperature = 1e-3;
    const auto t = ordering_temperature(BandModel{m.band, 1.0, u, 0.0}, options);
    ASSERT_TRUE(t.has_value()) << u;
    EXPECT_EQ(t->instability.ix, 4);
    EXPECT_EQ(t->instability.iy, 3);
    EXPECT_EQ(t->instability.iz, 2);
    EXPECT_NEAR(double(u * nesting_sum(extents, 1.0L / t->temperature)), 1.0, 1e-8) << u;
    EXPECT_LT(t->temperature, u / 4.0);
  }
  // Holding half filling (mu solved at every T) finds the same T*, mu = 0.
  OrderingOptions held;
  held.fixed_density = 0.5;
  const auto a = ordering_temperature(BandModel{m.band, 1.0, 4.0, 0.0}, held);
  const auto b = ordering_temperature(BandModel{m.band, 1.0, 4.0, 0.0});
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->temperature, b->temperature, 1e-8 * b->temperature);
  EXPECT_NEAR(a->chemical_potential, 0.0, 1e-9);
}

}  // namespace
}  // namespace lindhard
