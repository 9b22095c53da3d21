/*
 * Builds and checks band tables, and the models that pair a table with beta, U and mu. The Band
 * constructor validates the extents and energies before it keeps them: 2 or 3 extents, each at
 * least 1, a product no larger than MAX_BAND_POINTS that equals the energy count, and finite
 * energies. It then stores the energies once in a shared const vector. lattice_cosines folds each
 * index into the first quadrant so that symmetric momenta get bit-identical cosines. The square
 * lattice's table is built row by row from those cosines, checking a stop flag between rows, and
 * the polled band_model runs that build under run_polled.
 */
#include <lindhard/model/band.hpp>

#include <lindhard/model/polled.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

namespace {

[[noreturn]] void reject(const std::string& what) { throw std::invalid_argument("lindhard::Band: " + what); }

std::string extents_text(const std::vector<int>& extents) {
  std::string s = "{";
  // The first extent gets no separator, so {4, 5} prints as "{4, 5}".
  for (std::size_t d = 0; d < extents.size(); ++d) s += (d ? ", " : "") + std::to_string(extents[d]);
  return s + "}";
}

// cos(2 pi m/L) for m in the first quadrant, rounded once from long double.
double quadrant_cosine(int m, int size) {
  constexpr long double pi = 3.141592653589793238462643383279502884L;
  // The angle and cosine are formed in long double and rounded to double only at the end.
  return static_cast<double>(std::cos(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(size)));
}

}  // namespace

Band::Band(std::vector<int> extents, std::vector<double> energies, std::optional<double> scale)
    : extents_(std::move(extents)) {
  if (extents_.size() != 2 && extents_.size() != 3) {
    reject("extents " + extents_text(extents_) + " have " + std::to_string(extents_.size()) +
           " dimensions; a table has 2 or 3");
  }
  std::size_t points = 1;
  for (const int extent : extents_) {
    if (extent < 1) reject("extent " + std::to_string(extent) + " of " + extents_text(extents_) + " is below 1");
    // The limit is checked after each factor, so the running product never exceeds the limit by
    // more than one extent.
    points *= std::size_t(extent);
    if (points > MAX_BAND_POINTS) {
      reject("extents " + extents_text(extents_) + " hold more than " + std::to_string(MAX_BAND_POINTS) +
             " momenta");
    }
  }
  if (energies.size() != points) {
    reject(std::to_string(energies.size()) + " energies for extents " + extents_text(extents_) + ", which hold " +
           std::to_string(points));
  }
  // Starting at 0 makes the default scale the largest magnitude: energies {-4, 2} give 4.
  double largest = 0.0;
  for (std::size_t k = 0; k < energies.size(); ++k) {
    if (!std::isfinite(energies[k])) reject("energy " + shortest(energies[k]) + " at element " + std::to_string(k) + " is not finite");
    largest = std::max(largest, std::abs(energies[k]));
  }
  // The negated form also rejects a NaN scale, which would fail both comparisons.
  if (scale && !(std::isfinite(*scale) && *scale >= 0.0)) reject("scale = " + shortest(*scale) + " is not finite and >= 0");
  scale_ = scale ? *scale : largest;
  // Copies of the Band share this one immutable vector.
  energies_ = std::make_shared<const std::vector<double>>(std::move(energies));
}

void validate(const BandModel& m) {
  auto require = [](const char* field, double value, bool ok, const char* requirement) {
    if (!ok) throw std::invalid_argument(std::string("lindhard::BandModel: ") + field + " = " + shortest(value) + " " + requirement);
  };
  require("beta", m.beta, std::isfinite(m.beta) && m.beta > 0.0, "must be positive and finite");
  require("hubbard_u", m.hubbard_u, std::isfinite(m.hubbard_u), "is not finite");
  require("chemical_potential", m.chemical_potential, std::isfinite(m.chemical_potential), "is not finite");
}

namespace model_internal {

std::vector<double> lattice_cosines(int size) {
  std::vector<double> c(size);
  for (int i = 0; i < size; ++i) {
    // For L = 8, i = 6 folds to m = 2, the same cosine as i = 2.
    const int m = std::min(i, size - i);  // cos(2 pi (L - m)/L) = cos(2 pi m/L)
    // For L = 8, m = 2 is the quarter turn, so it is stored as an exact 0 instead of a rounded
    // cos(pi/2).
    if (size % 2 == 0 && 4 * m == size) {
      c[i] = 0.0;
    } else if (size % 2 == 0 && 4 * m > size) {
      // For L = 8, m = 3 gives -quadrant_cosine(1, 8), so c[3] is exactly -c[1].
      c[i] = -quadrant_cosine(size / 2 - m, size);  // cos(pi - x) = -cos x
    } else {
      c[i] = quadrant_cosine(m, size);
    }
  }
  return c;
}

}  // namespace model_internal

namespace {

// The square lattice's table, abandoned (WorkAbandoned) between
// rows once *stop is set.
Band square_band_stoppable(const ModelParameters& p, const bool* stop) {
  // The parameters are validated before lattice_size sizes any table.
  validate(p);
  const int size = p.lattice_size;
  const std::vector<double> c = model_internal::lattice_cosines(size);
  // mu = 0 here, so that eps - mu, formed later, rounds as band_from_cosines
  // with the parameters' own mu does: (e + offset) - 0 is e + offset exactly.
  ModelParameters without_mu = p;
  without_mu.chemical_potential = 0.0;
  // Reserved, not zeroed: the pages are touched row by row, between the
  // checks of `stop`, instead of all at once before them.
  std::vector<double> energies;
  energies.reserve(std::size_t(size) * size);
  for (int i = 0; i < size; ++i) {
    // The flag is checked once per row, so an abandoned build stops within one row of L energies.
    stop_if_abandoned(stop);
    for (int j = 0; j < size; ++j) energies.push_back(band_from_cosines<double>(without_mu, c[i], c[j]));
  }
  // This last check covers the final row before the Band is constructed.
  stop_if_abandoned(stop);
  // The scale is the square lattice's closed-form value, not the table's largest |eps|.
  return Band({size, size}, std::move(energies), square_band_scale<double>(p));
}

}  // namespace

Band square_band(const ModelParameters& p) { return square_band_stoppable(p, nullptr); }

BandModel BandModel::square_lattice(int lattice_size, double hopping, double next_hopping, double energy_offset) {
  ModelParameters p;
  p.lattice_size = lattice_size;
  p.hopping = hopping;
  p.next_hopping = next_hopping;
  p.energy_offset = energy_offset;
  return band_model(p);
}

BandModel band_model(const ModelParameters& p) {
  return BandModel{square_band(p), p.beta, p.hubbard_u, p.chemical_potential};
}

BandModel band_model(const ModelParameters& p, const std::function<void()>& poll,
                     std::chrono::milliseconds poll_interval) {
  // The parameters are checked before run_polled is entered.
  validate(p);
  Band band = run_polled(poll, poll_interval,
                                     [&](bool& abandoned) { return square_band_stoppable(p, &abandoned); });
  return BandModel{std::move(band), p.beta, p.hubbard_u, p.chemical_potential};
}

}  // namespace lindhard
