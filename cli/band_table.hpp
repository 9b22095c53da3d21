// The subcommands on a band given as a table (--band FILE, a .npy file):
// grid, instability and ordering-temperature, with the square lattice's own
// options refused beside it. They run in one process (the band's grid is not
// spread over MPI ranks: every rank computes it, rank 0 writes).
#pragma once

#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/parametric.hpp>

#include "options.hpp"

namespace lindhard::cli {

// The model on the table: the file read and checked, --beta, -U and
// --chemical-potential beside it; with `solve_density`, mu solved for a given
// --density. Throws UsageError naming the file or the option.
[[nodiscard]] BandModel band_model_of(const ModelOptions& options, bool solve_density);

void run_band_grid(const ModelOptions& options, const std::vector<int>& matsubara, const std::vector<double>& omegas,
                   double delta, DegenerateTerms degenerate);
void run_band_instability(const ModelOptions& options);
void run_band_ordering_temperature(const ModelOptions& options, double minimum_temperature, int scan_points);

}  // namespace lindhard::cli
