// A one-band dispersion given as data: eps on an L1 x L2 grid of reduced
// momenta, or L1 x L2 x L3 in three dimensions, and the model around it.
//
// Element [i][j] (or [i][j][l]) of the table, in row-major order, is eps at
// k = 2 pi (i/L1, j/L2[, l/L3]) in reduced coordinates: k = sum_d (i_d/L_d) b_d
// over the reciprocal lattice's basis b_d, whatever the lattice (square,
// rectangular, triangular, cubic, ...). On such a grid k + q is again a grid
// momentum, read at index (i + i_q) mod L1, ..., so the response needs nothing
// of the lattice but the table: chi0(q, z) = (1/N) sum_k [f(eps(k+q) - mu) -
// f(eps(k) - mu)] / (z - eps(k+q) + eps(k)), N = L1 L2 [L3]. The table holds
// the band with its own offset; mu, beta and U come beside it (BandModel).
//
// BandModel is the one model of everything that sums over the zone: the grid,
// chi0 at a grid q, the RPA responses, the filling, the studies and their MPI
// spread. The square lattice is one such table, built by
// BandModel::square_lattice (or band_model(parameters) from the closed form's
// ModelParameters) with the cosines that make symmetric energies equal bit for
// bit. What needs the closed form -- eps(k) at any k, chi0 at an off-grid q,
// G0 -- stays with ModelParameters (model/parametric.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <lindhard/model/parametric.hpp>

namespace lindhard {

// The most momenta a table may hold: as many as the largest square lattice.
inline constexpr std::size_t MAX_BAND_POINTS = std::size_t(MAX_LATTICE_SIZE) * std::size_t(MAX_LATTICE_SIZE);

class Band {
 public:
  // Throws std::invalid_argument naming lindhard::Band and the offending
  // value when there are not 2 or 3 extents, an extent is below 1, their
  // product exceeds MAX_BAND_POINTS or differs from energies.size(), or an
  // energy (or the scale) is not finite.
  //
  // scale is the band's energy scale W of the degenerate-term tolerance
  // 64 eps_mach (W + |mu|) (model/parametric.hpp, DegenerateTerms::limit): pairs
  // closer than that count as degenerate at z = 0. By default it is the
  // largest |eps| of the table; square_band gives its own 4|t| + 4|t'| +
  // |offset|, the square lattice's. The copies of a Band share its energies.
  Band(std::vector<int> extents, std::vector<double> energies, std::optional<double> scale = std::nullopt);

  [[nodiscard]] std::span<const int> extents() const { return extents_; }
  [[nodiscard]] int dimensions() const { return int(extents_.size()); }
  // N, the number of momenta.
  [[nodiscard]] std::size_t points() const { return energies_->size(); }
  [[nodiscard]] std::span<const double> energies() const { return *energies_; }
  [[nodiscard]] double scale() const { return scale_; }

  friend bool operator==(const Band& a, const Band& b) {
    return a.extents_ == b.extents_ && a.scale_ == b.scale_ && *a.energies_ == *b.energies_;
  }

 private:
  std::vector<int> extents_;
  std::shared_ptr<const std::vector<double>> energies_;
  double scale_ = 0.0;
};

// The model on a band table: the counterpart of ModelParameters, whose band
// fields the table replaces.
struct BandModel {
  Band band;
  // The square lattice's defaults (model/parametric.hpp).
  double beta = ModelParameters{}.beta;                              // inverse temperature, > 0
  double hubbard_u = ModelParameters{}.hubbard_u;                    // U of the RPA responses
  double chemical_potential = ModelParameters{}.chemical_potential;  // mu, subtracted from every energy

  // The square lattice: the band 2t (cos kx + cos ky) + 4t' cos kx cos ky +
  // offset on its L x L momenta (square_band), with the default beta, U and
  // mu above; set those fields afterwards. Throws std::invalid_argument
  // naming the field and its value for an L outside 1 .. MAX_LATTICE_SIZE or
  // a hopping or offset that is not finite.
  [[nodiscard]] static BandModel square_lattice(int lattice_size, double hopping = ModelParameters{}.hopping,
                                                double next_hopping = ModelParameters{}.next_hopping,
                                                double energy_offset = ModelParameters{}.energy_offset);

  friend bool operator==(const BandModel&, const BandModel&) = default;
};

// Throws std::invalid_argument naming lindhard::BandModel, the field and its
// value when beta is not positive and finite or hubbard_u or
// chemical_potential is not finite (the Band checked itself when it was made).
void validate(const BandModel& model);

// The square lattice's band 2t (cos kx + cos ky) + 4t' cos kx cos ky + offset
// on its L x L momenta, without mu, as the grid tabulates it (model/grid.hpp),
// with its scale. Validates the parameters.
[[nodiscard]] Band square_band(const ModelParameters& parameters);

// The parameters' model as a band table: square_band, and their beta, U and
// mu. The same model as BandModel::square_lattice with those fields set.
[[nodiscard]] BandModel band_model(const ModelParameters& parameters);
// The same, its tabulation (L^2 energies, seconds on the largest lattices)
// abandoned on request: poll is called on the calling thread every
// poll_interval meanwhile, as GridOptions::poll (model/grid.hpp) is, and what
// it throws is passed on within a row of the table.
[[nodiscard]] BandModel band_model(const ModelParameters& parameters, const std::function<void()>& poll,
                                   std::chrono::milliseconds poll_interval = std::chrono::milliseconds(50));

namespace model_internal {
// cos(2 pi m/L), m = 0 .. L-1, with the symmetries of model/grid.hpp exact.
[[nodiscard]] std::vector<double> lattice_cosines(int size);
}  // namespace model_internal

}  // namespace lindhard
