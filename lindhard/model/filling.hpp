// Filling: the density of electrons and the chemical potential that gives it.
#pragma once

#include <lindhard/model/band.hpp>
#include <lindhard/model/parametric.hpp>

namespace lindhard {

// Electrons per site and spin, n = (1/L^2) sum_k f(eps(k)), over the band as
// tabulated by the grid (model/grid.hpp). 0 < n < 1; half filling is n = 1/2.
[[nodiscard]] double density(const ModelParameters& parameters);

// The chemical potential at which density() equals target, all other
// parameters as given (their chemical_potential is ignored). Bracketed
// bisection on mu to |density - target| <= 1e-12. Throws
// std::invalid_argument for a target outside (0, 1) or not finite, and for
// invalid parameters.
[[nodiscard]] double chemical_potential_for_density(const ModelParameters& parameters, double target);

// The parameters with chemical_potential set by chemical_potential_for_density.
[[nodiscard]] ModelParameters at_density(ModelParameters parameters, double target);

// The same for a band table (model/band.hpp): n = (1/N) sum_k f(eps(k) - mu)
// over its N momenta, and mu solved for it; the functions above are these on
// band_model(parameters), with the same bits.
[[nodiscard]] double density(const BandModel& model);
[[nodiscard]] double chemical_potential_for_density(const BandModel& model, double target);
[[nodiscard]] BandModel at_density(BandModel model, double target);

}  // namespace lindhard
