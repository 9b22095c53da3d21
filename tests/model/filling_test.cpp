#include <lindhard/model/filling.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "model/lindhard_oracle.hpp"

namespace lindhard {
namespace {

long double density_ld(const ModelParameters& p) {
  long double n = 0;
  for (int i = 0; i < p.lattice_size; ++i) {
    for (int j = 0; j < p.lattice_size; ++j) n += test::fermi_ld(p, test::lattice_band_ld(p, i, j));
  }
  return n / (p.lattice_size * p.lattice_size);
}

TEST(Filling, DensityMatchesOracleAndIsOneHalfAtParticleHoleSymmetry) {
  ModelParameters p;
  p.energy_offset = 0.0;
  for (const int size : {4, 7, 16}) {
    for (const double beta : {0.37, 5.3, 40.0}) {
      p.lattice_size = size;
      p.beta = beta;
      // eps(k + Q) = -eps(k) pairs f with 1 - f; an odd lattice has no Q on it
      // and is compared with the oracle only.
      if (size % 2 == 0) {
        EXPECT_NEAR(density(band_model(p)), 0.5, 1e-15) << size << " " << beta;
      }
      EXPECT_NEAR(density(band_model(p)), static_cast<double>(density_ld(p)), 1e-15) << size << " " << beta;
    }
  }
}

TEST(Filling, ChemicalPotentialRoundTrip) {
  for (const double target : {0.02, 0.31, 0.5, 0.8755, 0.99}) {
    for (const double beta : {0.37, 5.3}) {
      for (const double next_hopping : {0.0, -0.3}) {
        ModelParameters p;
        p.lattice_size = 12;
        p.beta = beta;
        p.next_hopping = next_hopping;
        p.chemical_potential = 17.0;  // ignored
        SCOPED_TRACE("n " + std::to_string(target) + " beta " + std::to_string(beta));
        ModelParameters solved = p;
        solved.chemical_potential = at_density(band_model(p), target).chemical_potential;
        EXPECT_NEAR(static_cast<double>(density_ld(solved)), target, 1.5e-12);
        EXPECT_EQ(solved.chemical_potential, chemical_potential_for_density(band_model(p), target));
      }
    }
  }
  // Half filling of the nested band sits at mu = offset.
  ModelParameters p;
  p.beta = 2.0;
  EXPECT_NEAR(chemical_potential_for_density(band_model(p), 0.5), p.energy_offset, 1e-10);
}

TEST(Filling, RejectsDensitiesOutsideTheOpenUnitInterval) {
  for (const double target : {0.0, 1.0, -0.2, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    try {
      (void)chemical_potential_for_density(BandModel::square_lattice(8), target);
      ADD_FAILURE() << target;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("density"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW((void)BandModel::square_lattice(0), std::invalid_argument);
  BandModel hot = BandModel::square_lattice(4);
  hot.beta = 0.0;
  EXPECT_THROW((void)density(hot), std::invalid_argument);
  EXPECT_THROW((void)chemical_potential_for_density(hot, 0.3), std::invalid_argument);
  // At very low temperature on a small lattice the density is a staircase in
  // mu: a target between two steps is reported, not approximated.
  ModelParameters cold;
  cold.lattice_size = 2;
  cold.beta = 1e6;
  EXPECT_THROW((void)chemical_potential_for_density(band_model(cold), 0.3), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
