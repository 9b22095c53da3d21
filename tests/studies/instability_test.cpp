/*
 * Checks the leading static instability and the ordering-temperature search against a brute-force
 * scan of the zero-frequency bare susceptibility over every lattice momentum. The scan's maximum
 * is the oracle: the critical interaction must be its reciprocal, and at the temperature found U
 * times it must be one. Other cases cover the nested half-filled band peaking at (pi, pi), a fixed
 * density where mu is solved at each temperature, no ordering above the temperature floor, and
 * rejected options.
 */
#include <lindhard/studies/instability.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/constants.hpp>

namespace lindhard {
namespace {

using complex = std::complex<double>;

// The brute-force oracle: the scalar function at every lattice q.
double largest_static_chi0(const ModelParameters& p, int* best_i = nullptr, int* best_j = nullptr) {
  // Momenta run over q = 2 pi (i, j) / L at zero frequency.
  const int size = p.lattice_size;
  double largest = -1;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const double v =
          bare_susceptibility(p, i * 2.0 * PI / size, j * 2.0 * PI / size, {0.0, 0.0}, DegenerateTerms::limit).real();
      // The relative 1e-12 margin keeps the first of values equal to rounding, so symmetric peaks
      // report the lowest (i, j) in scan order.
      if (v > largest * (1 + 1e-12)) {
        largest = v;
        if (best_i) *best_i = i;
        if (best_j) *best_j = j;
      }
    }
  }
  return largest;
}

TEST(Instability, CriticalInteractionMatchesBruteForceScan) {
  for (const double density_target : {0.5, 0.37}) {
    for (const int size : {8, 12}) {
      ModelParameters p;
      p.lattice_size = size;
      p.beta = 5.3;
      p.next_hopping = -0.2;
      // mu is solved so the band holds the target density at this beta.
      p.chemical_potential = at_density(band_model(p), density_target).chemical_potential;
      SCOPED_TRACE("n " + std::to_string(density_target) + " L " + std::to_string(size));
      const LeadingInstability found = leading_instability(band_model(p), 2);
      const double largest = largest_static_chi0(p);
      EXPECT_NEAR(found.static_susceptibility, largest, 1e-13 * largest);
      // EXPECT_DOUBLE_EQ allows a few ulps, so the critical interaction must be the reciprocal of
      // the maximum to within rounding.
      EXPECT_DOUBLE_EQ(found.critical_interaction, 1.0 / largest);
      const double at_q = bare_susceptibility(p, found.qx, found.qy, {0.0, 0.0}, DegenerateTerms::limit).real();
      EXPECT_NEAR(at_q, largest, 1e-13 * largest);
      // The returned momentum must be the lattice point 2 pi ix / L.
      EXPECT_DOUBLE_EQ(found.qx, found.ix * 2.0 * PI / size);
    }
  }
}

// The nested half-filled band orders at Q = (pi, pi).
TEST(Instability, HalfFilledNestedBandPeaksAtPiPi) {
  ModelParameters p;
  p.lattice_size = 16;
  p.beta = 3.0;
  p.energy_offset = 0.0;
  const LeadingInstability found = leading_instability(band_model(p));
  // On L = 16 the index 8 is L/2, i.e. q = pi.
  EXPECT_EQ(found.ix, 8);
  EXPECT_EQ(found.iy, 8);
  EXPECT_EQ(found.qx, PI);
}

TEST(OrderingTemperature, SatisfiesTheCriterionWithinItsBracket) {
  for (const double u : {2.0, 3.3}) {
    ModelParameters p;
    p.lattice_size = 12;
    p.energy_offset = 0.0;
    p.hubbard_u = u;
    const auto t = ordering_temperature(band_model(p));
    ASSERT_TRUE(t.has_value()) << u;
    SCOPED_TRACE("U " + std::to_string(u) + " T* " + std::to_string(t->temperature));
    EXPECT_GT(t->temperature, 0.0);
    EXPECT_LT(t->temperature, u / 4.0);
    // U chi0(q*, 0; T*) = 1 to the bisection's 1e-10 in beta.
    p.beta = 1.0 / t->temperature;
    EXPECT_NEAR(u * largest_static_chi0(p), 1.0, 1e-8);
    // Stable just above, unstable just below.
    p.beta = (1.0 - 1e-6) / t->temperature;
    EXPECT_LT(u * largest_static_chi0(p), 1.0);
    p.beta = (1.0 + 1e-6) / t->temperature;
    EXPECT_GT(u * largest_static_chi0(p), 1.0);
    // On L = 12 the index 6 is L/2, i.e. q = pi.
    EXPECT_EQ(t->instability.ix, 6);
  }
}

// At a fixed filling mu moves with T; the criterion holds at T* with the mu
// solved there, and that mu gives the filling.
TEST(OrderingTemperature, AtFixedDensityTheCriterionHoldsWithItsOwnMu) {
  ModelParameters p;
  p.lattice_size = 12;
  p.next_hopping = -0.2;
  p.hubbard_u = 3.0;
  OrderingOptions options;
  options.fixed_density = 0.4;
  const auto t = ordering_temperature(band_model(p), options);
  ASSERT_TRUE(t.has_value());
  p.beta = 1.0 / t->temperature;
  p.chemical_potential = t->chemical_potential;
  // The returned mu must reproduce the requested filling at T*.
  EXPECT_NEAR(density(band_model(p)), 0.4, 1e-12);
  EXPECT_NEAR(p.hubbard_u * largest_static_chi0(p), 1.0, 1e-8);
  // A filling of 1.2 is rejected with invalid_argument.
  options.fixed_density = 1.2;
  EXPECT_THROW((void)ordering_temperature(band_model(p), options), std::invalid_argument);
}

TEST(OrderingTemperature, NoneAboveTheMinimumTemperature) {
  ModelParameters p;
  p.lattice_size = 8;
  p.hubbard_u = 0.3;  // far below the bandwidth-scale U_c of the offset band at any T >= 0.05
  OrderingOptions options;
  options.minimum_temperature = 0.05;
  EXPECT_FALSE(ordering_temperature(band_model(p), options).has_value());
  // A negative U yields no ordering temperature either.
  p.hubbard_u = -1.0;
  EXPECT_FALSE(ordering_temperature(band_model(p), options).has_value());
}

TEST(OrderingTemperature, RejectsInvalidOptions) {
  OrderingOptions options;
  options.minimum_temperature = 0.0;
  // A zero temperature floor and zero scan points per decade each throw.
  EXPECT_THROW((void)ordering_temperature(BandModel::square_lattice(8), options), std::invalid_argument);
  options.minimum_temperature = 1e-3;
  options.scan_points_per_decade = 0;
  EXPECT_THROW((void)ordering_temperature(BandModel::square_lattice(8), options), std::invalid_argument);
  BandModel m = BandModel::square_lattice(8);
  m.beta = std::nan("");  // validated even though T* does not use it
  EXPECT_THROW((void)ordering_temperature(m), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
