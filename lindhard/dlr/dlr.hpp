// The discrete Lehmann representation: a function of imaginary time given by
// a spectral density on a bounded real-frequency window,
//   G(tau) = integral K(tau, w) rho(w) dw,  K(tau, w) = exp(-w tau)/(1 + exp(-w)),
// with tau in [0, 1] and w in [-cutoff, cutoff] (dimensionless: tau = t/beta,
// w = beta x energy, cutoff = beta x the width of the spectrum), is held to a
// tolerance epsilon by r terms,
//   G(tau) = sum_l c_l K(tau, w_l),  l = 0 .. r-1,
// at r real frequencies w_l that depend on the cutoff and epsilon only. Any rho
// with integral |rho| <= 1 is represented to within about epsilon, and r grows
// as log(cutoff) log(1/epsilon).
//
// How the nodes are found. K is sampled on a composite Chebyshev grid: 24
// points per panel, panels halving in width toward w = 0 (down to a width of
// about 1) and toward tau = 0 and tau = 1 (down to about 1/cutoff), where K
// changes fastest. A column-pivoted Gram-Schmidt on that matrix, its rows
// weighted by the panels' quadrature so that a column's norm is its L2 norm
// over tau, picks frequencies until no column's remainder exceeds epsilon:
// those are the w_l and r their number (the rank so defined does not move
// when the grid is refined). A second pivoted pass,
// on the rows of the r chosen columns, picks r times tau_j at which the
// coefficients are fitted; a third, on the Matsubara transform of the columns
// over the indices |n| <= max(64, cutoff), picks r Matsubara indices of
// either statistics. Every step is scalar code in a fixed order with no
// threads (dlr/linear_algebra_detail.hpp), so the nodes are the same bits
// wherever they are computed (tests/dlr/ pins them by a golden file).
//
// The Matsubara transforms of a term, integral_0^1 exp(i w_n tau) K(tau, w) dtau:
//   fermions  w_n = (2n+1) pi:  1/(w - i w_n),
//   bosons    w_n = 2n pi:      tanh(w/2)/(w - i w_n)  (1/2 at w = n = 0).
// For a physical beta the times scale by beta and the transforms gain a factor
// beta: G(i w_n) = beta sum_l c_l K_n(w_l) with the dimensionless w_n above.
//
// Memory is r values per function and O(r x the fine grid) while the basis is
// built; nothing grows with beta beyond the rank. Invalid arguments throw
// std::invalid_argument naming lindhard::Dlr and the value.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include <lindhard/dlr/statistics.hpp>

namespace lindhard {

class Dlr {
 public:
  // cutoff > 0 and finite (up to 1e8); 1e-15 <= epsilon < 1.
  Dlr(double cutoff, double epsilon);

  [[nodiscard]] double cutoff() const { return cutoff_; }
  [[nodiscard]] double epsilon() const { return epsilon_; }
  [[nodiscard]] std::size_t rank() const { return frequencies_.size(); }
  // The real frequencies w_l in increasing order, in [-cutoff, cutoff].
  [[nodiscard]] std::span<const double> frequencies() const { return frequencies_; }
  // The fitting times tau_j in increasing order, in (0, 1).
  [[nodiscard]] std::span<const double> times() const { return times_; }

  // The r Matsubara indices n (increasing) at which a function of these
  // statistics is fitted by fit_matsubara. Computed on each call.
  [[nodiscard]] std::vector<long long> matsubara_nodes(Statistics statistics) const;

  // The kernel and its transforms (see the banner), exactly as used by the fits.
  [[nodiscard]] static double time_kernel(double tau, double w);
  [[nodiscard]] static std::complex<double> matsubara_kernel(Statistics statistics, long long n, double w);

  // Coefficients c_l from the values G(tau_j) at times(), r each.
  void fit_times(std::span<const std::complex<double>> values, std::span<std::complex<double>> coefficients) const;
  // The same for many real functions at once, the one r x r factorisation
  // applied to all of them: values[j * count + f] is G_f(tau_j) and
  // coefficients[l * count + f] receives c_l of function f (the two spans may
  // be the same array). Every function's coefficients have the bits they
  // would have alone.
  void fit_times(std::span<const double> values, std::span<double> coefficients, std::size_t count) const;
  // The same in place on the functions first .. last-1 of such an array only,
  // with the same bits: pieces of one array can be fitted by different threads.
  void fit_times_in_place(std::span<double> values, std::size_t count, std::size_t first, std::size_t last) const;
  // Coefficients c_l from G(i w_n) at the indices n = nodes (those of
  // matsubara_nodes(statistics)), dimensionless (beta = 1).
  void fit_matsubara(Statistics statistics, std::span<const long long> nodes,
                     std::span<const std::complex<double>> values, std::span<std::complex<double>> coefficients) const;

  // G(tau) for tau in [0, 1], and G(i w_n) (dimensionless, beta = 1), from r
  // coefficients.
  [[nodiscard]] std::complex<double> evaluate_time(std::span<const std::complex<double>> coefficients,
                                                   double tau) const;
  [[nodiscard]] std::complex<double> evaluate_matsubara(Statistics statistics,
                                                        std::span<const std::complex<double>> coefficients,
                                                        long long n) const;

 private:
  double cutoff_ = 0.0;
  double epsilon_ = 0.0;
  std::vector<double> frequencies_;
  std::vector<double> times_;
  // K(tau_j, w_l) factorised by dlr_internal::lu_factor.
  std::vector<double> time_lu_;
  std::vector<std::size_t> time_pivots_;
};

}  // namespace lindhard
