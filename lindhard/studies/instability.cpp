/*
 * Finds the momentum at which the static bare susceptibility table peaks, and the highest
 * temperature at which U times that peak reaches 1. leading_instability_of takes the whole table
 * from a StaticGridSource, checks its size against the band's extents, picks the first row-major
 * point within a few ulps of the maximum, and turns that index into per-axis indices and momenta.
 * ordering_temperature_of runs that search at trial values of beta, solving mu again each time
 * when the density is held. It first steps beta up geometrically from 4/U, then bisects in log
 * beta. The public overloads either build a local source with a thread count or use the caller's
 * source.
 */
#include <lindhard/studies/instability.hpp>

#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

namespace {

std::vector<int> extents_of(const BandModel& m) { return {m.band.extents().begin(), m.band.extents().end()}; }

// The static grid, computed here.
StaticGridSource local_grid(int threads) {
  // Only the frequency z = 0 is passed, so the table has one value per grid point. threads is
  // captured by value, so the source can still be used after local_grid returns.
  return [threads](const BandModel& m) {
    GridOptions options;
    options.degenerate = DegenerateTerms::limit;
    options.threads = threads;
    const std::complex<double> zero{0.0, 0.0};
    return susceptibility_grid(m, std::span(&zero, 1), Response::bare, options);
  };
}

// The search on a model already checked.
LeadingInstability leading_instability_of(const BandModel& p, const StaticGridSource& static_grid) {
  const auto grid = static_grid(p);
  const std::vector<int> extents = extents_of(p);
  std::size_t points = 1;
  for (const int extent : extents) points *= std::size_t(extent);
  // The message names the shape it expected. A square 2D grid gives "L = 64"; extents {2, 3, 4}
  // give "extents 2 x 3 x 4".
  if (grid.size() != points) {
    std::string shape;
    if (extents.size() == 2 && extents[0] == extents[1]) {
      shape = "L = " + std::to_string(extents[0]);
    } else {
      for (const int extent : extents) shape += (shape.empty() ? "extents " : " x ") + std::to_string(extent);
    }
    throw std::invalid_argument("lindhard::leading_instability: the static grid has " + std::to_string(grid.size()) +
                                " values for " + shape);
  }
  double largest = grid[0].real();
  for (const auto& value : grid) largest = std::max(largest, value.real());
  // Any value at or above tie counts as a maximum. For largest = 0.5 this gives tie = 0.5 - 2 eps.
  const double tie = largest - 4.0 * std::abs(largest) * std::numeric_limits<double>::epsilon();
  // best stops at the first row-major index that reaches tie. The maximum itself reaches it, so
  // the scan never runs past the table.
  std::size_t best = 0;
  while (grid[best].real() < tie) ++best;
  LeadingInstability result{};
  result.static_susceptibility = grid[best].real();
  result.critical_interaction = 1.0 / result.static_susceptibility;
  // Row-major index -> one index per axis, each momentum 2 pi i_d/L_d.
  int index[3] = {0, 0, 0};
  std::size_t rest = best;
  // Row-major order means the last axis varies fastest. With extents {4, 4} and best = 9, d = 1
  // gives 9 % 4 = 1 with 2 left over, and d = 0 gives 2, so the point is (2, 1). Axes the model
  // lacks stay 0.
  for (std::size_t d = extents.size(); d-- > 0;) {
    index[d] = int(rest % std::size_t(extents[d]));
    rest /= std::size_t(extents[d]);
  }
  double momentum[3] = {0.0, 0.0, 0.0};
  for (std::size_t d = 0; d < extents.size(); ++d) momentum[d] = grid_momentum(index[d], extents[d]);
  result.ix = index[0];
  result.iy = index[1];
  result.iz = index[2];
  result.qx = momentum[0];
  result.qy = momentum[1];
  result.qz = momentum[2];
  return result;
}

std::optional<OrderingTemperature> ordering_temperature_of(const BandModel& parameters,
                                                           const OrderingOptions& options,
                                                           const StaticGridSource& static_grid) {
  validate(parameters);
  if (!(options.minimum_temperature > 0.0) || !std::isfinite(options.minimum_temperature)) {
    throw std::invalid_argument("lindhard::ordering_temperature: minimum_temperature = " +
                                shortest(options.minimum_temperature) + " must be positive and finite");
  }
  if (options.scan_points_per_decade < 1) {
    throw std::invalid_argument("lindhard::ordering_temperature: scan_points_per_decade = " +
                                std::to_string(options.scan_points_per_decade) + " must be at least 1");
  }
  const double u = parameters.hubbard_u;
  // The negated test also returns for a NaN U.
  if (!(u > 0.0)) return std::nullopt;  // chi0(q, 0) >= 0: no spin instability without repulsion

  BandModel p = parameters;
  auto at = [&](double beta) {
    p.beta = beta;
    if (options.fixed_density) p.chemical_potential = chemical_potential_for_density(p, *options.fixed_density);
    return leading_instability_of(p, static_grid);
  };
  // The result is discarded; the call only makes a density outside its range throw before any grid
  // is computed.
  if (options.fixed_density) (void)chemical_potential_for_density(p, *options.fixed_density);  // checks it early
  auto unstable = [&](const LeadingInstability& found) { return u * found.static_susceptibility >= 1.0; };

  const double beta_max = 1.0 / options.minimum_temperature;
  // With 16 points per decade, beta grows by a factor of 10^(1/16), about 1.155, per step.
  const double ratio = std::pow(10.0, 1.0 / options.scan_points_per_decade);
  double stable_beta = 4.0 / u;  // T = U/4: stable for certain
  // For U = 2, the scan starts at beta = 2. A minimum_temperature of 0.5 or more leaves nothing to
  // scan.
  if (stable_beta >= beta_max) return std::nullopt;
  double unstable_beta = 0.0;
  LeadingInstability found{};
  // The starting beta is never evaluated. The last step is clamped to beta_max, and the first
  // unstable next closes the bracket.
  for (double beta = stable_beta;;) {
    const double next = std::min(beta * ratio, beta_max);
    found = at(next);
    if (unstable(found)) {
      stable_beta = beta;
      unstable_beta = next;
      break;
    }
    // This exact comparison is enough, because std::min returns beta_max itself once it is
    // reached.
    if (next == beta_max) return std::nullopt;
    beta = next;
  }
  while ((unstable_beta - stable_beta) > 1e-10 * stable_beta) {
    // The geometric mean bisects log beta, which matches the geometric scan.
    const double mid = std::sqrt(stable_beta * unstable_beta);
    const LeadingInstability trial = at(mid);
    if (unstable(trial)) {
      unstable_beta = mid;
      found = trial;
    } else {
      stable_beta = mid;
    }
  }
  // The returned instability and mu are evaluated at beta_star itself, not at either end of the
  // bracket.
  const double beta_star = std::sqrt(stable_beta * unstable_beta);
  const LeadingInstability at_star = at(beta_star);
  return OrderingTemperature{1.0 / beta_star, p.chemical_potential, at_star};
}

}  // namespace

LeadingInstability leading_instability(const BandModel& m, int threads) {
  return leading_instability(m, local_grid(threads));
}

LeadingInstability leading_instability(const BandModel& m, const StaticGridSource& static_grid) {
  // The model is checked here; leading_instability_of assumes it is valid.
  validate(m);
  return leading_instability_of(m, static_grid);
}

std::optional<OrderingTemperature> ordering_temperature(const BandModel& m, const OrderingOptions& options) {
  return ordering_temperature(m, options, local_grid(options.threads));
}

std::optional<OrderingTemperature> ordering_temperature(const BandModel& m, const OrderingOptions& options,
                                                        const StaticGridSource& static_grid) {
  // ordering_temperature_of checks the model and the options itself.
  return ordering_temperature_of(m, options, static_grid);
}

}  // namespace lindhard
