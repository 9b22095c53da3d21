// Level 2: the self-energy of the spin and charge fluctuations, as a product
// in real space and imaginary time (tpsc.hpp).
#include <lindhard/tpsc/tpsc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include <lindhard/dlr/statistics.hpp>
#include <lindhard/fft/direction.hpp>
#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/tpsc/tpsc_detail.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;

}  // namespace

void Tpsc::solve_level2() {
  const double u = model_.hubbard_u, beta = model_.beta, mu1 = model_.chemical_potential;
  const std::size_t points = bubble_.points();
  const auto e = model_.band.energies();
  const auto [lowest, highest] = std::minmax_element(e.begin(), e.end());
  const double width = *highest - *lowest;
  const double xi_max = std::max(std::abs(*highest - mu1), std::abs(*lowest - mu1));
  const double vertex = std::max(spin_vertex_, charge_vertex_);
  const double tolerance = std::max(1e-15, options_.epsilon / 100.0);

  // V at the bosonic nodes, every q, and the map from node values to V(q, tau).
  const Dlr& boson = *boson_;
  const std::size_t rb = boson.rank();
  std::vector<complex> v(rb * points);
  for (std::size_t i = 0; i < rb * points; ++i) {
    const complex chi = chi1_nodes_[i];
    v[i] = 3.0 * spin_vertex_ * chi / (1.0 - 0.5 * spin_vertex_ * chi) + charge_vertex_ * chi / (1.0 + 0.5 * charge_vertex_ * chi);
  }
  // V's coefficients at every q, [q * rb + l].
  {
    const tpsc_internal::NodeFit fit(boson, Statistics::boson, boson_nodes_);
    std::vector<complex> x(rb), c(rb * points);
    for (std::size_t q = 0; q < points; ++q) {
      for (std::size_t j = 0; j < rb; ++j) x[j] = v[j * points + q] / beta;
      fit.solve(x);
      std::copy(x.begin(), x.end(), c.begin() + std::ptrdiff_t(q * rb));
    }
    v.swap(c);
  }

  // Sigma's spectrum lies within xi_max + W + the vertex (G1's and V's
  // together); G2's within that and its own band at mu2, which stays within
  // W + U of mu1.
  fermion_.emplace(std::max(1.0, beta * (2.0 * xi_max + 2.0 * width + vertex + u)), tolerance);
  const Dlr& fermion = *fermion_;
  const std::size_t rf = fermion.rank();

  std::vector<std::size_t> shape(bubble_.extents().begin(), bubble_.extents().end());
  const FftPlan plan(shape);
  const double inverse = 1.0 / double(points);
  // Sigma(k, tau_j) at the fermionic basis's times: real and imaginary parts
  // as separate functions, [j * 2N + 2k + part].
  std::vector<double> sigma(rf * 2 * points);
  std::vector<complex> vq(points), g(points);
  std::vector<double> phi(rb);
  for (std::size_t j = 0; j < rf; ++j) {
    const double t = fermion.times()[j];
    // V(q, beta - tau) from the fit: phi_l = K(1 - t, w_l).
    for (std::size_t l = 0; l < rb; ++l) phi[l] = Dlr::time_kernel(1.0 - t, boson.frequencies()[l]);
    for (std::size_t q = 0; q < points; ++q) {
      complex sum = 0.0;
      for (std::size_t l = 0; l < rb; ++l) sum += phi[l] * v[q * rb + l];
      vq[q] = sum;
    }
    // V(-r, beta - tau) = (1/N) sum_q exp(-i q r) V(q, beta - tau).
    plan.execute(vq, Direction::forward);
    // G1(r, tau) = (1/N) sum_k exp(i k r) G1(k, tau).
    for (std::size_t k = 0; k < points; ++k) g[k] = -Dlr::time_kernel(t, beta * (e[k] - mu1));
    plan.execute(g, Direction::backward);
    for (std::size_t r = 0; r < points; ++r) g[r] *= (u / 8.0) * inverse * inverse * vq[r];
    plan.execute(g, Direction::forward);
    for (std::size_t k = 0; k < points; ++k) {
      sigma[j * 2 * points + 2 * k] = g[k].real();
      sigma[j * 2 * points + 2 * k + 1] = g[k].imag();
    }
  }
  fermion.fit_times(sigma, sigma, 2 * points);
  sigma_coefficients_.resize(rf * points);
  for (std::size_t l = 0; l < rf; ++l)
    for (std::size_t k = 0; k < points; ++k)
      sigma_coefficients_[l * points + k] = complex(sigma[l * 2 * points + 2 * k], sigma[l * 2 * points + 2 * k + 1]);

  // Sigma, G1 at the fermionic nodes; the functionals -F(beta-) (the
  // density of a Green's function) and (F(0+) - F(beta-))/2 (T sum_n F).
  const std::vector<long long> nodes = fermion.matsubara_nodes(Statistics::fermion);
  const tpsc_internal::NodeFit fit(fermion, Statistics::fermion, nodes);
  std::vector<double> occupation(rf), sum(rf);
  for (std::size_t l = 0; l < rf; ++l) {
    const double w = fermion.frequencies()[l];
    occupation[l] = -Dlr::time_kernel(1.0, w);
    sum[l] = 0.5 * (Dlr::time_kernel(0.0, w) - Dlr::time_kernel(1.0, w));
  }
  std::vector<complex> sigma_nodes(rf * points);
  for (std::size_t i = 0; i < rf; ++i) {
    const std::vector<complex> s = self_energy(nodes[i]);
    std::copy(s.begin(), s.end(), sigma_nodes.begin() + std::ptrdiff_t(i * points));
  }
  auto frequency = [&](std::size_t i) { return complex(0.0, double(2 * nodes[i] + 1) * std::numbers::pi / beta); };

  // (1/N) sum_k phi(F_k) for F_k(i w) = value(k, i, Sigma) at the nodes: the
  // fit at each k, the functional phi of its coefficients.
  auto zone_sum = [&](const std::vector<double>& functional, auto value) {
    return inverse * tpsc_internal::chunked_sum(points, options_.threads, [&](std::size_t begin, std::size_t end) {
      std::vector<complex> x(rf);
      double part = 0.0;
      for (std::size_t k = begin; k < end; ++k) {
        for (std::size_t i = 0; i < rf; ++i) x[i] = value(k, frequency(i), sigma_nodes[i * points + k]) / beta;
        fit.solve(x);
        double s = 0.0;
        for (std::size_t l = 0; l < rf; ++l) s += functional[l] * x[l].real();
        part += s;
      }
      return part;
    });
  };
  // Both spins' density of G2 at mu.
  auto g2 = [&](double mu) {
    return [&e, mu](std::size_t k, complex z, complex s) { return 1.0 / (z - (e[k] - mu) - s); };
  };
  auto density2 = [&](double mu) { return 2.0 * zone_sum(occupation, g2(mu)); };
  // Each density above costs a fit at every k. A guess first, from the same
  // functional applied to the node values through one precomputed weight
  // vector (w_i = phi . A^-1 e_i): N r operations instead of N r^2, but it
  // cancels to some 1e-6 (the weights are far larger than any coefficient),
  // so it only places a narrow bracket, widened until it holds, and the
  // fitted density's root is found within it: some 6 fitted sweeps instead
  // of some 14 across the whole reach.
  std::vector<complex> weights(rf);
  for (std::size_t i = 0; i < rf; ++i) {
    std::vector<complex> unit(rf, complex(0.0));
    unit[i] = 1.0;
    fit.solve(unit);
    for (std::size_t l = 0; l < rf; ++l) weights[i] += occupation[l] * unit[l];
  }
  auto guess_density = [&](double mu) {
    const auto value = g2(mu);
    return 2.0 * inverse * tpsc_internal::chunked_sum(points, options_.threads, [&](std::size_t begin, std::size_t end) {
      double part = 0.0;
      for (std::size_t k = begin; k < end; ++k) {
        complex s = 0.0;
        for (std::size_t i = 0; i < rf; ++i) s += weights[i] * (value(k, frequency(i), sigma_nodes[i * points + k]) / beta);
        part += s.real();
      }
      return part;
    });
  };
  const double reach = width + u + vertex;
  const double low_end = mu1 - reach, high_end = mu1 + reach;
  // Remembered, so that the bracket's ends are not fitted again by the check
  // and by the root finder.
  std::vector<std::pair<double, double>> seen;
  auto excess = [&](double mu) {
    for (const auto& [at, value] : seen)
      if (at == mu) return value;
    seen.emplace_back(mu, density2(mu) - density_);
    return seen.back().second;
  };
  double low = low_end, high = high_end;
  {
    const auto guess_excess = [&](double mu) { return guess_density(mu) - density_; };
    double centre = mu1;
    if (guess_excess(low_end) < 0.0 && guess_excess(high_end) > 0.0) centre = tpsc_internal::find_root(guess_excess, low_end, high_end);
    // The density grows with mu: widen each side until it holds the root.
    for (double step = 1e-6 * std::max(1.0, width);; step *= 16.0) {
      low = std::max(low_end, centre - step);
      if (low == low_end || excess(low) < 0.0) break;
    }
    for (double step = 1e-6 * std::max(1.0, width);; step *= 16.0) {
      high = std::min(high_end, centre + step);
      if (high == high_end || excess(high) > 0.0) break;
    }
  }
  if (!(excess(low) < 0.0 && excess(high) > 0.0))
    throw std::runtime_error("lindhard::Tpsc: no level-2 chemical potential within W + U + max vertex of mu1");
  mu2_ = tpsc_internal::find_root(excess, low, high);
  trace_g1_ = zone_sum(sum, [&](std::size_t k, complex z, complex s) { return s / (z - (e[k] - mu1)); });
  trace_g2_ = zone_sum(sum, [&](std::size_t k, complex z, complex s) { return s / (z - (e[k] - mu2_) - s); });
}

std::vector<complex> Tpsc::self_energy(long long n) const {
  if (!fermion_) throw std::logic_error("lindhard::Tpsc::self_energy: level 2 was not computed (TpscOptions::level2)");
  const std::size_t points = bubble_.points(), rf = fermion_->rank();
  std::vector<complex> out(points, complex(0.0));
  for (std::size_t l = 0; l < rf; ++l) {
    const complex k = model_.beta * Dlr::matsubara_kernel(Statistics::fermion, n, fermion_->frequencies()[l]);
    const complex* c = sigma_coefficients_.data() + l * points;
    for (std::size_t q = 0; q < points; ++q) out[q] += c[q] * k;
  }
  return out;
}

}  // namespace lindhard
