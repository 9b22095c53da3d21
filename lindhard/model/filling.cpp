#include <lindhard/model/filling.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <lindhard/model/grid.hpp>
#include <lindhard/model/grid_detail.hpp>
#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

namespace {

// n of a valid model: the bisection below calls it ~50 times, checked once.
double density_of(const BandModel& m) {
  const BandTable band = model_internal::tabulate_band_unchecked(m);
  double sum = 0.0;
  for (const double f : band.occupations) sum += f;
  // N = L1 L2 [L3] is exact in double; on the square lattice L x L.
  return sum / double(band.occupations.size());
}

}  // namespace

double density(const BandModel& m) {
  validate(m);
  return density_of(m);
}

double chemical_potential_for_density(const BandModel& parameters, double target) {
  validate(parameters);
  if (!(target > 0.0 && target < 1.0)) {
    throw std::invalid_argument("lindhard::chemical_potential_for_density: density = " + shortest(target) +
                                " is outside (0, 1)");
  }
  BandModel p = parameters;
  auto excess = [&](double mu) {
    p.chemical_potential = mu;
    return density_of(p) - target;
  };
  // The density rises monotonically with mu from 0 to 1. Start from the band's
  // own range (its energies at mu = 0) and widen by doubling until the
  // target is bracketed; an exponent of beta (mu - eps) beyond ~750 already
  // gives exactly 0 or 1.
  p.chemical_potential = 0.0;
  const BandTable band = model_internal::tabulate_band_unchecked(p);
  double low = band.energies[0], high = band.energies[0];
  for (const double e : band.energies) {
    low = std::min(low, e);
    high = std::max(high, e);
  }
  double width = 1.0 + (high - low) + 1.0 / parameters.beta;
  low -= 1.0;
  high += 1.0;
  for (int widen = 0; excess(low) > 0.0; ++widen) {
    if (widen > 2000) throw std::invalid_argument("lindhard::chemical_potential_for_density: no bracket below");
    low -= width;
    width *= 2.0;
  }
  width = 1.0 + (high - low) + 1.0 / parameters.beta;
  for (int widen = 0; excess(high) < 0.0; ++widen) {
    if (widen > 2000) throw std::invalid_argument("lindhard::chemical_potential_for_density: no bracket above");
    high += width;
    width *= 2.0;
  }
  // Bisection: robust, and 1e-12 in density takes ~50 steps of L^2 exponentials.
  // It ends when the bracket can shrink no further in double: then, at very
  // low temperature, the density steps across the target between two
  // neighbouring doubles and no mu reaches it.
  for (;;) {
    const double mid = 0.5 * (low + high);
    const double value = excess(mid);
    if (std::abs(value) <= 1e-12) return mid;
    if (mid == low || mid == high) break;
    (value < 0.0 ? low : high) = mid;
  }
  throw std::invalid_argument("lindhard::chemical_potential_for_density: density = " + shortest(target) +
                              " is not reached to 1e-12 by any chemical potential at beta = " +
                              shortest(parameters.beta) + " (the density jumps across it at mu = " + shortest(low) +
                              ")");
}

BandModel at_density(BandModel model, double target) {
  model.chemical_potential = chemical_potential_for_density(model, target);
  return model;
}

}  // namespace lindhard
