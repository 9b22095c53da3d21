// The bare bubble chi0(q, i nu_m) at every q of a band table and every
// bosonic frequency at once, through imaginary time, with its error measured
// against the exact zone sum (model/grid.hpp) in every result.
//
// The route. With xi_k = eps_k - mu and G0(k, tau) = -exp(-xi tau)/(1 + exp(-beta xi)),
//   chi0(q, tau) = (1/N) sum_k G0(k, beta - tau) G0(k + q, tau)
//                = (1/N) sum_k f_k (1 - f_{k+q}) exp((xi_k - xi_{k+q}) tau),
// a cyclic correlation over the lattice for each tau: FFTs in k give it with
// no aliasing. Its transform int_0^beta exp(i nu_m tau) chi0(q, tau) dtau is
// the grid's chi0(q, i nu_m) (model/parametric.hpp's convention, the
// degenerate pairs' limit beta f (1 - f) at nu = 0 included). chi0(q, tau) is
// the Lehmann form int K(tau, w) rho_q(w) dw with
//   rho_q = (1/N) sum_k [f_k (1 - f_{k+q}) + (1 - f_k) f_{k+q}] delta(w - xi_{k+q} + xi_k) >= 0,
// supported on |w| <= the band's width W = max eps - min eps, so the compact
// basis of dlr/dlr.hpp for the cutoff beta W and the tolerance epsilon/10
// holds it (the tenth: see the certificate): chi0 is computed at the basis's r times only, and one r x r solve gives
// the coefficients c_l(q) of every q; then
//   chi0(q, tau)     = sum_l c_l(q) K(tau/beta, w_l),
//   chi0(q, i nu_m)  = beta sum_l c_l(q) tanh(w_l/2)/(w_l - 2 pi i m)   (dimensionless w_l),
// at any tau in [0, beta] and any integer m, negative included. chi0(q, tau)
// is real for any band; chi0(q, i nu_m) is real where the band has inversion
// symmetry (eps_k = eps_-k) and complex otherwise.
//
// The transforms are real: the two real sequences of a time go through one
// complex FFT, and the real correlations of two times come back through
// another, 1.5 FFTs of N points per time.
//
// Cost and memory. r (2N exponentials + 1.5 FFTs of N points) + r^2 N; the
// coefficients take r N doubles (8 r N bytes, estimated before any work and
// refused with ResultTooLarge, model/grid.hpp, when the machine could not
// hold them), and each thread 2 N complex values of scratch. Threads take
// whole times and whole pieces of q, each computed in one fixed order, so the
// result is the same bits for any thread count.
//
// The certificate. Every bubble carries
//   bound          the basis's tolerance times max_q ||rho_q||_1 (||rho_q||_1 =
//                  chi0(q, 0+) + chi0(q, beta-), computed exactly by the same
//                  correlation): the representation's promise for chi0(q,
//                  tau); the Matsubara values, integrals over [0, beta], are
//                  bounded by beta times this. The certificate's limit below
//                  holds them to epsilon relative to chi0 itself, which the
//                  basis built at epsilon alone misses by up to a factor 2 at
//                  low temperature; built at epsilon/10 it meets it;
//   samples        the exact zone sum (bare_susceptibility, model/grid.hpp)
//                  at `samples` points (q, m) drawn from std::mt19937_64(seed):
//                  m = 0 and m = 10^4 among them, the rest with |m| spread
//                  log-uniformly up to 10^4;
//   max_deviation  the largest |bubble - exact| over them, where, and
//   max_abs        the largest |exact| over them.
// When max_deviation exceeds 10 epsilon max_abs the constructor throws
// std::runtime_error naming the point, unless check is CertificateCheck::off.
#pragma once

#include <chrono>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <lindhard/dlr/dlr.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/band.hpp>

namespace lindhard {

namespace bubble_internal {
struct Access;
}

enum class CertificateCheck { enforce, off };

struct BubbleOptions {
  double epsilon = 1e-12;         // the basis's tolerance, in [1e-15, 1e-2]
  int threads = 0;                // 0: std::thread::hardware_concurrency()
  std::size_t samples = 256;      // exact points of the certificate, >= 2 (0 when check is off skips them)
  std::uint64_t seed = 20221114;  // of the certificate's points
  CertificateCheck check = CertificateCheck::enforce;
  // The memory the bubble may take, in bytes; 0: the machine's physical memory.
  double memory_limit = 0.0;
  // As GridOptions::poll (model/grid.hpp): when set, called on the calling
  // thread every poll_interval while the bubble is computed, which then runs
  // on other threads. It may throw to abandon the work: the bubble stops
  // within one time of the basis, one piece of the fit or a few points of the
  // certificate, and the exception is passed on to the caller.
  std::function<void()> poll;
  std::chrono::milliseconds poll_interval{50};
  // Called after each step of the work (a time of the basis, a piece of the
  // fit, a group of the certificate's points) with the steps done and their
  // total, from whichever thread finished it, never two at a time.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct BubbleCertificate {
  double epsilon = 0.0;        // as asked
  double basis_epsilon = 0.0;  // the basis's tolerance: epsilon/10 (at least 1e-15)
  double rho_norm = 0.0;       // max over q of ||rho_q||_1
  double bound = 0.0;          // basis_epsilon rho_norm
  std::size_t samples = 0;
  std::uint64_t seed = 0;
  double max_deviation = 0.0;
  std::vector<int> worst_q;  // indices of the worst point's q
  long long worst_m = 0;     // and its bosonic index
  double max_abs = 0.0;
  bool passed = true;  // max_deviation <= 10 epsilon max_abs
};

// What Bubble::matsubara and Bubble::tau compute, from the coefficients alone
// (c_l(q) at [l * points + q], points = coefficients.size() / frequencies.size())
// and the basis's dimensionless frequencies w_l: a bubble kept in a file is
// re-evaluated to the same bits without being computed again.
[[nodiscard]] std::vector<std::complex<double>> bubble_matsubara(std::span<const double> frequencies, double beta,
                                                                 std::span<const double> coefficients,
                                                                 std::span<const long long> m);
[[nodiscard]] std::vector<double> bubble_tau(std::span<const double> frequencies, double beta,
                                             std::span<const double> coefficients, double t);

class Bubble {
 public:
  // Throws std::invalid_argument for an invalid model (validate, model/band.hpp)
  // or options, ResultTooLarge before any work when the coefficients could
  // not fit in memory, and std::runtime_error when the certificate fails
  // (see the banner).
  explicit Bubble(const BandModel& model, const BubbleOptions& options = {});

  [[nodiscard]] std::size_t rank() const { return basis_.rank(); }
  // The real frequencies w_l/beta (energies) and the times beta tau_j of the basis.
  [[nodiscard]] std::vector<double> frequencies() const;
  [[nodiscard]] std::vector<double> times() const;
  [[nodiscard]] const Dlr& basis() const { return basis_; }
  [[nodiscard]] std::span<const int> extents() const { return model_.band.extents(); }
  [[nodiscard]] std::size_t points() const { return model_.band.points(); }
  [[nodiscard]] double beta() const { return model_.beta; }
  // c_l(q) at [l * points() + q], q in the table's row-major order.
  [[nodiscard]] std::span<const double> coefficients() const { return {coefficients_.get(), rank() * points()}; }
  [[nodiscard]] const BubbleCertificate& certificate() const { return certificate_; }

  // chi0 (chi_s = chi0/(1 - U chi0), chi_c = chi0/(1 + U chi0)) at every q for
  // each bosonic index m[i], at [i * points() + q].
  [[nodiscard]] std::vector<std::complex<double>> matsubara(std::span<const long long> m) const;
  [[nodiscard]] std::vector<std::complex<double>> spin(std::span<const long long> m) const;
  [[nodiscard]] std::vector<std::complex<double>> charge(std::span<const long long> m) const;
  // chi0 at one q (indices taken modulo the extents) and one m.
  [[nodiscard]] std::complex<double> at(std::span<const int> q, long long m) const;
  // chi0(q, tau) at every q for 0 <= tau <= beta (std::invalid_argument outside).
  [[nodiscard]] std::vector<double> tau(double t) const;
  // The equal-time chi0(q, tau = 0+) = (1/N) sum_k f_k (1 - f_{k+q}). With
  // inversion symmetry it equals chi0(q, beta-) and T sum_m chi0(q, i nu_m);
  // without, that symmetric sum gives the mean of the two.
  [[nodiscard]] std::vector<double> equal_time() const { return tau(0.0); }

  // The certificate again, from the coefficients as they are, at `samples`
  // points from `seed` (see the banner); it does not throw when it fails.
  [[nodiscard]] BubbleCertificate certify(std::size_t samples, std::uint64_t seed) const;
  // Throws std::runtime_error naming the worst point when the certificate
  // did not pass.
  static void require_passed(const BubbleCertificate& certificate);

  // The bytes a bubble of this model needs (coefficients and scratch), as
  // estimated before the work.
  [[nodiscard]] static double memory_estimate(const BandModel& model, const BubbleOptions& options = {});

 private:
  friend struct bubble_internal::Access;
  // The work of the constructor, and certify, abandoned
  // (WorkAbandoned) once *stop is set.
  void compute(const BubbleOptions& options, const bool* stop);
  [[nodiscard]] BubbleCertificate certify(std::size_t samples, std::uint64_t seed, const bool* stop,
                                          const std::function<void()>& step) const;
  BandModel model_;
  Dlr basis_;
  double epsilon_ = 0.0;
  // Not a vector: its r N values are written once by the fit, and zeroing
  // them first would cost as much again.
  std::shared_ptr<double[]> coefficients_;
  double rho_norm_ = 0.0;
  BubbleCertificate certificate_;
};

}  // namespace lindhard
