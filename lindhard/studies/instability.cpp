#include <lindhard/studies/instability.hpp>

#include <cmath>
#include <complex>
#include <sstream>
#include <stdexcept>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/constants.hpp>

namespace lindhard {

namespace {

StaticGridSource local_grid(int threads) {
  return [threads](const ModelParameters& p) {
    GridOptions options;
    options.degenerate = DegenerateTerms::limit;
    options.threads = threads;
    const std::complex<double> zero{0.0, 0.0};
    return susceptibility_grid(p, std::span(&zero, 1), Response::bare, options);
  };
}

}  // namespace

LeadingInstability leading_instability(const ModelParameters& p, int threads) {
  return leading_instability(p, local_grid(threads));
}

LeadingInstability leading_instability(const ModelParameters& p, const StaticGridSource& static_grid) {
  validate(p);
  const auto grid = static_grid(p);
  if (grid.size() != std::size_t(p.lattice_size) * p.lattice_size) {
    throw std::invalid_argument("lindhard::leading_instability: the static grid has " + std::to_string(grid.size()) +
                                " values for L = " + std::to_string(p.lattice_size));
  }
  double largest = grid[0].real();
  for (const auto& value : grid) largest = std::max(largest, value.real());
  const double tie = largest - 4.0 * std::abs(largest) * std::numeric_limits<double>::epsilon();
  std::size_t best = 0;
  while (grid[best].real() < tie) ++best;
  const int size = p.lattice_size;
  const double step = (2.0 * PI) / double(size);
  LeadingInstability result{};
  result.static_susceptibility = grid[best].real();
  result.critical_interaction = 1.0 / result.static_susceptibility;
  result.ix = int(best / size);
  result.iy = int(best % size);
  result.qx = result.ix * step;
  result.qy = result.iy * step;
  return result;
}

std::optional<OrderingTemperature> ordering_temperature(const ModelParameters& parameters,
                                                        const OrderingOptions& options) {
  return ordering_temperature(parameters, options, local_grid(options.threads));
}

std::optional<OrderingTemperature> ordering_temperature(const ModelParameters& parameters,
                                                        const OrderingOptions& options,
                                                        const StaticGridSource& static_grid) {
  validate(parameters);
  if (!(options.minimum_temperature > 0.0) || !std::isfinite(options.minimum_temperature)) {
    std::ostringstream message;
    message << "lindhard::ordering_temperature: minimum_temperature = " << options.minimum_temperature
            << " must be positive and finite";
    throw std::invalid_argument(message.str());
  }
  if (options.scan_points_per_decade < 1) {
    throw std::invalid_argument("lindhard::ordering_temperature: scan_points_per_decade = " +
                                std::to_string(options.scan_points_per_decade) + " must be at least 1");
  }
  const double u = parameters.hubbard_u;
  if (!(u > 0.0)) return std::nullopt;  // chi0(q, 0) >= 0: no spin instability without repulsion

  ModelParameters p = parameters;
  auto at = [&](double beta) {
    p.beta = beta;
    if (options.fixed_density) p.chemical_potential = chemical_potential_for_density(p, *options.fixed_density);
    return leading_instability(p, static_grid);
  };
  if (options.fixed_density) (void)chemical_potential_for_density(p, *options.fixed_density);  // checks it early
  auto unstable = [&](const LeadingInstability& found) { return u * found.static_susceptibility >= 1.0; };

  const double beta_max = 1.0 / options.minimum_temperature;
  const double ratio = std::pow(10.0, 1.0 / options.scan_points_per_decade);
  double stable_beta = 4.0 / u;  // T = U/4: stable for certain
  if (stable_beta >= beta_max) return std::nullopt;
  double unstable_beta = 0.0;
  LeadingInstability found{};
  for (double beta = stable_beta;;) {
    const double next = std::min(beta * ratio, beta_max);
    found = at(next);
    if (unstable(found)) {
      stable_beta = beta;
      unstable_beta = next;
      break;
    }
    if (next == beta_max) return std::nullopt;
    beta = next;
  }
  while ((unstable_beta - stable_beta) > 1e-10 * stable_beta) {
    const double mid = std::sqrt(stable_beta * unstable_beta);
    const LeadingInstability trial = at(mid);
    if (unstable(trial)) {
      unstable_beta = mid;
      found = trial;
    } else {
      stable_beta = mid;
    }
  }
  const double beta_star = std::sqrt(stable_beta * unstable_beta);
  const LeadingInstability at_star = at(beta_star);
  return OrderingTemperature{1.0 / beta_star, p.chemical_potential, at_star};
}

}  // namespace lindhard
