// Filling: the density of electrons and the chemical potential that gives it.
#pragma once

#include <lindhard/model/band.hpp>

namespace lindhard {

// Electrons per site and spin, n = (1/N) sum_k f(eps(k) - mu) over the
// table's N momenta (L^2 on the square lattice), as the grid tabulates them
// (model/grid.hpp). 0 < n < 1; half filling is n = 1/2. Throws
// std::invalid_argument for an invalid model.
[[nodiscard]] double density(const BandModel& model);

// The chemical potential at which density() equals target, all else as
// given (the model's chemical_potential is ignored). Bracketed bisection on
// mu to |density - target| <= 1e-12. Throws std::invalid_argument for a
// target outside (0, 1) or not finite, for an invalid model, and for a target
// no mu reaches to 1e-12 in double (at very low temperature the density may
// jump across it between two neighbouring doubles).
[[nodiscard]] double chemical_potential_for_density(const BandModel& model, double target);

// The model with chemical_potential set by chemical_potential_for_density.
[[nodiscard]] BandModel at_density(BandModel model, double target);

}  // namespace lindhard
