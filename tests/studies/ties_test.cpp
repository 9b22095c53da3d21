#include <lindhard/studies/instability.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>

namespace lindhard {
namespace {

// Away from half filling with t' != 0 the static chi0 takes its maximum at
// several symmetry-related q at once, equal to the last bit. q* is then the
// first of them in the grid's order (element i L + j), whatever order the
// work ran in: here (5, 6) and not (6, 5), (7, 6) or (6, 7).
TEST(LeadingInstability, TiedMaximaGiveTheFirstInGridOrder) {
  ModelParameters p;
  p.lattice_size = 12;
  p.beta = 5.3;
  p.next_hopping = -0.2;
  p.energy_offset = 0.0;
  p.chemical_potential = at_density(band_model(p), 0.37).chemical_potential;
  const std::complex<double> zero{0.0, 0.0};
  const auto grid = susceptibility_grid(band_model(p), std::span(&zero, 1));
  double largest = grid[0].real();
  for (const auto& value : grid) largest = std::max(largest, value.real());
  std::vector<int> maxima;
  for (int k = 0; k < int(grid.size()); ++k) {
    if (grid[k].real() == largest) maxima.push_back(k);
  }
  ASSERT_GE(maxima.size(), 2u) << "no tie: the case no longer tests the tie-break";
  for (const int threads : {1, 2, 3}) {
    const LeadingInstability found = leading_instability(band_model(p), threads);
    EXPECT_EQ(found.ix * p.lattice_size + found.iy, maxima.front()) << threads << " threads";
    EXPECT_EQ(found.static_susceptibility, largest);
  }
}

}  // namespace
}  // namespace lindhard
