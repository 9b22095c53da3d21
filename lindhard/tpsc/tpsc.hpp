// The two-particle self-consistent approximation (TPSC; Vilk and Tremblay,
// J. Phys. I France 7, 1309 (1997)) of the one-band Hubbard model on a band
// table, with every frequency sum exact to the compact basis's tolerance.
//
// Level 1. Per site and both spins the density is n; chi1 = 2 chi0 with the
// library's chi0 (per spin, positive on the Matsubara axis, docs/conventions.md),
//   chi_sp = chi1/(1 - (U_sp/2) chi1),  chi_ch = chi1/(1 + (U_ch/2) chi1),
// and the vertices satisfy the two local sum rules
//   (T/N) sum_{q,m} chi_sp(q, i nu_m) = n - 2D,
//   (T/N) sum_{q,m} chi_ch(q, i nu_m) = n + 2D - n^2,
// with the ansatz U_sp = 4 U D/n^2 for the double occupancy D. U_sp is the
// root of the first rule in [0, min(2/max_q chi1(q, 0), 2U/n)) (the left side
// grows and the right side falls with U_sp, so the root is unique), U_ch the
// root of the second in [0, inf). For n > 1 the ansatz and the rules are
// taken for the holes, n -> 2 - n, D -> D + 1 - n (the bubble is the same).
//
// The frequency sums. chi_sp and chi_ch are bosonic responses with a
// non-negative spectral density supported on |w| <= W + U_sp (resp. U_ch),
// W = max eps - min eps: |chi0(q, w)| <= 1/(|w| - W) beyond the continuum, so
// a pole 1 = (U/2)|chi1| lies below W + U. They are evaluated at the bosonic
// nodes of a compact basis (dlr/dlr.hpp) of cutoff beta (W + the vertex's
// bracket), fitted there, and T sum_m is the fit's (chi(0) + chi(beta))/2:
// a fixed weight per node, never a truncated sum. The bubble itself comes
// certified (bubble/bubble.hpp).
//
// Level 2. With G1 = 1/(i w_n - xi_k) at mu1 (the non-interacting mu of
// density n),
//   Sigma(k, i w_n) = (U/8)(T/N) sum_{q,m} V(q, i nu_m) G1(k + q, i w_n + i nu_m),
//   V = 3 U_sp chi_sp + U_ch chi_ch,
// the Hartree term absorbed into mu. In real space and imaginary time it is
// the product Sigma(r, tau) = (U/8) G1(r, tau) V(-r, beta - tau): V(q, tau)
// from the bosonic fit, G1(k, tau) = -exp(-xi tau)/(1 + exp(-beta xi)), FFTs
// to and from r at each time of a fermionic basis, whose fit then gives
// Sigma(k, i w_n) at every n. G2 = 1/(i w_n - (eps_k - mu2) - Sigma) with mu2
// such that G2 holds n; the traces (T/N) sum_{k,n} Sigma G1 (which TPSC makes
// U D - U n^2/4, the check of the implementation) and Sigma G2 are again
// fits at the fermionic nodes, evaluated as (F(0+) - F(beta-))/2.
//
// Errors: std::invalid_argument naming lindhard::Tpsc and the field for
// U <= 0, a density outside (0, 2), an invalid model, and a case without a
// root of either rule.
#pragma once

#include <array>
#include <chrono>
#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/dlr/dlr.hpp>
#include <lindhard/model/band.hpp>

namespace lindhard {

struct TpscOptions {
  // Electrons per site, both spins, in (0, 2); none keeps the model's mu.
  std::optional<double> density;
  double epsilon = 1e-12;  // the bubble's tolerance; the TPSC bases take epsilon/100 (at least 1e-15)
  bool level2 = true;      // the self-energy, mu2 and the traces
  int threads = 0;         // of the bubble; 0: the machine's
  // As BubbleOptions::poll (bubble/bubble.hpp), for the bubble and the
  // sum rules and self-energy after it: called on the calling thread every
  // poll_interval; what it throws abandons the work and is passed on.
  std::function<void()> poll;
  std::chrono::milliseconds poll_interval{50};
  // The bubble's progress (BubbleOptions::progress), most of TPSC's work.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

class Tpsc {
 public:
  explicit Tpsc(const BandModel& model, const TpscOptions& options = {});

  [[nodiscard]] double density() const { return density_; }  // n, both spins
  [[nodiscard]] double spin_vertex() const { return spin_vertex_; }
  [[nodiscard]] double charge_vertex() const { return charge_vertex_; }
  [[nodiscard]] double double_occupancy() const { return double_occupancy_; }
  [[nodiscard]] double chemical_potential() const { return model_.chemical_potential; }  // mu1
  // mu2, and the traces; NaN when level 2 was not asked for.
  [[nodiscard]] double chemical_potential_level2() const { return mu2_; }
  [[nodiscard]] double trace_sigma_g1() const { return trace_g1_; }
  [[nodiscard]] double trace_sigma_g2() const { return trace_g2_; }
  // The left side minus the right side of the spin and of the charge rule.
  [[nodiscard]] std::array<double, 2> sum_rule_residuals() const { return residuals_; }
  // The second-moment length of the static chi_sp around its largest value
  // at Q: xi^2 = (chi_sp(Q)/chi_sp(Q + dq) - 1)/(4 sin^2(pi/L)), chi_sp(Q + dq)
  // the mean over the 2d nearest momenta of the table (dq = 2 pi/L_d along
  // each axis, each axis with its own L_d, the xi^2 of the axes averaged), in
  // units of the lattice spacing.
  [[nodiscard]] double spin_correlation_length() const;

  // chi_sp and chi_ch at every q (row-major, as the band table) for the
  // bosonic index m.
  [[nodiscard]] std::vector<std::complex<double>> chi_spin(long long m) const;
  [[nodiscard]] std::vector<std::complex<double>> chi_charge(long long m) const;
  // Sigma(k, i w_n), w_n = (2n + 1) pi/beta, at every k (row-major);
  // std::logic_error without level 2.
  [[nodiscard]] std::vector<std::complex<double>> self_energy(long long n) const;

  [[nodiscard]] const BandModel& model() const { return model_; }  // at mu1
  [[nodiscard]] const Bubble& bubble() const { return bubble_; }

 private:
  void solve_level1();
  void solve_level2();

  BandModel model_;
  TpscOptions options_;
  double density_ = 0.0;
  Bubble bubble_;
  double spin_vertex_ = 0.0, charge_vertex_ = 0.0, double_occupancy_ = 0.0;
  std::array<double, 2> residuals_{};
  double mu2_, trace_g1_, trace_g2_;
  // The bosonic basis of the sum rules and the level-2 product, its nodes
  // and chi1 at them (every q, node-major).
  std::optional<Dlr> boson_;
  std::vector<long long> boson_nodes_;
  std::vector<std::complex<double>> chi1_nodes_;
  // The fermionic basis of the self-energy and Sigma's coefficients
  // (every k, basis-frequency-major).
  std::optional<Dlr> fermion_;
  std::vector<std::complex<double>> sigma_coefficients_;
  // Set while the constructor's work may be abandoned (model/polled.hpp).
  const bool* stop_ = nullptr;
};

}  // namespace lindhard
