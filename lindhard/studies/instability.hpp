// Where the paramagnet becomes unstable: the Stoner criterion of the RPA spin
// response, U chi0(q*, 0) = 1.
//
// This library carries no spin factor: chi_s = chi0 / (1 - U chi0), with chi0
// the bubble of model/grid.hpp. Codes that put the spin sum (a factor 2)
// into their bubble, chi0' = 2 chi0, write the same instability as
// U chi0' = 2, and their U_c in terms of their own bubble is 2/chi0'(q*, 0) =
// 1/chi0(q*, 0): the critical interaction itself is the same number. Codes
// that define chi_s = chi0' / (1 - (U/2) chi0') agree as well; only a code
// with chi0' / (1 - U chi0') has U_c' = U_c / 2.
//
// All static responses here use DegenerateTerms::limit: at z = 0 the
// Fermi-surface terms -f'(eps) are part of chi0, and the instability is about
// exactly those.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <vector>

#include <lindhard/model/band.hpp>

namespace lindhard {

struct LeadingInstability {
  double critical_interaction;  // U_c = 1 / chi0(q*, 0)
  double static_susceptibility;  // chi0(q*, 0)
  // q* = 2 pi (ix/L1, iy/L2[, iz/L3]), 0 <= i_d < L_d, and qx, qy, qz its
  // reduced components 2 pi i_d/L_d (grid_momentum): on the square lattice
  // q* = (ix, iy) 2 pi/L in units of 1/a. iz and qz are 0 in two dimensions.
  int ix, iy;
  double qx, qy;
  int iz = 0;
  double qz = 0.0;
};

// q* = argmax over the table's q of Re chi0(q, 0) (the model's beta and mu;
// its hubbard_u is not used), searched in row-major order. Values within 4
// ulps of the maximum count as ties (symmetry partners are equal to the bit
// on the grid; q unrelated by the lattice's symmetry may still agree to
// rounding), and the tie goes to the smallest row-major index (i L + j on the
// square lattice), so q* is reproducible. threads as in model/grid.hpp.
// Throws std::invalid_argument for an invalid model.
[[nodiscard]] LeadingInstability leading_instability(const BandModel& model, int threads = 0);

// Where the studies get the static chi0 of the whole table from: given the
// model, the values susceptibility_grid(model, {0}, Response::bare) returns
// under DegenerateTerms::limit (model/grid.hpp), in its layout, however they
// are computed -- spread over processes, for instance (lindhard/mpi/). The
// overloads below taking one search exactly what the others search, so equal
// grids give equal results. The model handed to it is valid.
using StaticGridSource = std::function<std::vector<std::complex<double>>(const BandModel&)>;

[[nodiscard]] LeadingInstability leading_instability(const BandModel& model, const StaticGridSource& static_grid);

struct OrderingOptions {
  double minimum_temperature = 1e-3;  // T_min: no search below it
  int scan_points_per_decade = 16;    // the downward scan in T before the bisection
  int threads = 0;
  // Hold the filling instead of the chemical potential: at every temperature
  // tried, mu is solved for this density (model/filling.hpp). Empty: mu as given.
  std::optional<double> fixed_density;
};

struct OrderingTemperature {
  double temperature;              // T* = 1/beta*
  double chemical_potential;       // mu at T* (as given, or solved for the fixed density)
  LeadingInstability instability;  // q* and chi0 at T*
};

// The ordering temperature T*(U) for U = model.hubbard_u (its beta is not
// used): the highest T at which U max_q chi0(q, 0; T) = 1. Above T = U/4
// there is none, since chi0(q, 0) <= beta/4 for every q (the mean value
// theorem on f, whose slope is at most beta/4). The search scans T downwards
// from U/4 on a geometric grid, then bisects on beta between the last stable
// and the first unstable point to a relative 1e-10; an unstable window
// narrower than one scan step can be missed. Returns std::nullopt when the
// paramagnet is stable down to minimum_temperature (U <= 0 included). The
// model and the options are checked once, before the search: std::invalid_argument
// for an invalid model or options (a fixed density outside (0, 1) included).
[[nodiscard]] std::optional<OrderingTemperature> ordering_temperature(const BandModel& model,
                                                                      const OrderingOptions& options = {});
// The same on grids from `static_grid` (options.threads is then not used).
[[nodiscard]] std::optional<OrderingTemperature> ordering_temperature(const BandModel& model,
                                                                      const OrderingOptions& options,
                                                                      const StaticGridSource& static_grid);

}  // namespace lindhard
