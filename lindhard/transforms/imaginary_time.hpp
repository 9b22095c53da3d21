// Imaginary time <-> Matsubara frequency on N = 2^m imaginary times (m >= 3)
// at any inverse temperature, with the high-frequency tail handled in closed
// form, for one function or for many (a lattice of Green's functions) at once.
// The fixed eight-time transforms of matsubara.hpp are a separate family and
// stay as they are; docs/imaginary_time.md compares the two.
//
// Grids (beta > 0 the inverse temperature, N the length of a row):
//   times        entry l of a row is tau_l = l beta/N, l = 0..N-1; at l = 0
//                the value is the limit from above, G(0+).
//   frequencies  entry j of a row is the Matsubara index n = j - N/2,
//                j = 0..N-1, in increasing order:
//                fermions omega_n = (2n+1) pi/beta, from -(N-1) pi/beta to
//                         (N-1) pi/beta, so entry N-1-j is -omega of entry j;
//                bosons   nu_n = 2n pi/beta, from -N pi/beta to (N-2) pi/beta,
//                         nu_0 at entry N/2; entry 0 has no partner +N pi/beta.
//                matsubara_frequencies returns exactly these, in this order.
// Sign and normalisation (the only ones used anywhere in this file):
//   G(i w_n) = integral_0^beta exp(+i w_n tau) G(tau) dtau,
//   G(tau)   = (1/beta) sum_n exp(-i w_n tau) G(i w_n),
// with G(tau + beta) = -G(tau) for fermions and +G(tau) for bosons. A free
// level eps is G(tau) = -exp(-eps tau)(1 - f(eps)), G(i omega_n) =
// 1/(i omega_n - eps); a bosonic pole is chi(tau) = -exp(-eps tau)(1 + b(eps)),
// chi(i nu_n) = 1/(i nu_n - eps). Values are complex throughout; nothing
// assumes a real G(tau) or G(-i w) = conj G(i w).
//
// The tail. A function whose transform falls off as
//   G(i w) = c1/(i w) + c2/(i w)^2 + c3/(i w)^3 + O(w^-4)
// has, continued to negative times by its (anti)periodicity, the jumps
// c1 = -[G], c2 = [G'], c3 = -[G''] at tau = 0, where [f] = f(0+) - f(0-)
// and f(0-) = -f(beta-) for fermions, +f(beta-) for bosons. A free level has
// (c1, c2, c3) = (1, eps, eps^2); a sum of poles sum_k a_k/(i w - e_k) has
// c_p = sum_k a_k e_k^(p-1). Sampled on N points, those jumps are what limits
// a plain sum to O(1/N). Here a model T with exactly the three moments and a
// closed form in both domains is taken out, the remainder R = G - T (whose
// value and first two derivatives are continuous across tau = 0, so its
// coefficients fall as w^-4) goes through the FFT, and T is added back:
//   fermions  T(i omega_n) = c1/(i omega_n) + c2/(i omega_n)^2 + c3/(i omega_n)^3,
//             T(tau) = -c1/2 + c2 (2 tau - beta)/4 + c3 tau (beta - tau)/4;
//   bosons    T(i nu_n) = the same sum for n != 0, T(i nu_0) = 0,
//             T(tau) = c1 B1(x) - c2 beta B2(x)/2 + c3 beta^2 B3(x)/6, x = tau/beta,
//             the Bernoulli polynomials B1 = x - 1/2, B2 = x^2 - x + 1/6,
//             B3 = x^3 - 3x^2/2 + x/2 (zero mean, so no value at nu_0).
//
// Accuracy, with c4 the next moment (sum_k a_k e_k^3 for poles):
//   tau_to_freq  the sum over the samples of R (the trapezoidal rule) is off
//                by the aliases sum_{k != 0} R(i w_{n + kN}): O(N^-4) at every
//                returned frequency, about |c4| (beta/(pi N))^4 at the window's
//                edges.
//   freq_to_tau  the window of R is summed exactly; what is lost is R outside
//                it: O(N^-3) at the times next to 0 and beta, about
//                |c4| beta^3 / (3 pi^4 N^3), less in between.
// Both need the window to reach the asymptotic region: pi N/beta well above
// the function's spectral width. Below that the model (which grows as
// c3 beta^2 in time) can make matters worse than the plain sum.
//
// Moments given or fitted. Every transform takes the moments (c1, c2, c3) of
// each row, or, without them, fits them from the row it transforms:
//   from times        the jumps above, from one-sided polynomials of degree 4
//                     through tau_0..tau_4 and through the last five samples
//                     continued to negative times (errors O(h^5), O(h^4),
//                     O(h^3) in c1, c2, c3 with h = beta/N, which keeps the
//                     O(N^-4));
//   from frequencies  least squares on the top quarter of the positive half of
//                     the window and its mirror image: the odd part
//                     (G(i w) - G(-i w))/2 times i w is c1 + c3 y + c5 y^2 +
//                     ..., the even part times (i w)^2 is c2 + c4 y + ...,
//                     y = 1/(i w)^2, each fitted by a cubic in y (a line for
//                     N = 8, which has two pairs there) and read at y = 0.
// Moments that are known exactly (c1 = 1 for any fermion propagator) are
// better passed than fitted; tail_moments_from_tau and tail_moments_from_freq
// show what a fit gives.
//
// Arguments are checked before any data is touched; anything outside these
// contracts throws std::invalid_argument naming the function and the value:
// beta not positive and finite; a length that is not a power of two from 8 to
// FftPlan::max_length (fft/fft_plan.hpp); arrays of different sizes, or
// arrays that overlap without being the same; a moment that is not finite.
// Each call builds its FFT tables and twiddles once (O(N) memory, possibly
// std::bad_alloc) and uses them for every row; nothing writes to a stream.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include <lindhard/dlr/dlr.hpp>
#include <lindhard/dlr/statistics.hpp>

namespace lindhard {

// The coefficients of G(i w) ~ c1/(i w) + c2/(i w)^2 + c3/(i w)^3.
struct TailMoments {
  std::complex<double> c1;
  std::complex<double> c2;
  std::complex<double> c3;
};

// frequencies[j] = w_n with n = j - N/2, N = frequencies.size() (any size,
// 0 included): (2n+1) pi/beta for fermions, 2n pi/beta for bosons. For a
// power-of-two N these are the frequencies of the transforms below, in their
// order.
void matsubara_frequencies(std::span<double> frequencies, double beta, Statistics statistics);

// G(i w_n) at the N frequencies of the window from G(tau_l) at the N times,
// N = tau_values.size() = freq_values.size(). The two spans may be the same
// array (in place). The first form uses the given moments, the second fits
// them from tau_values.
void tau_to_freq(std::span<const std::complex<double>> tau_values, std::span<std::complex<double>> freq_values,
                 double beta, Statistics statistics, const TailMoments& moments);
void tau_to_freq(std::span<const std::complex<double>> tau_values, std::span<std::complex<double>> freq_values,
                 double beta, Statistics statistics);

// G(tau_l) at the N times from G(i w_n) at the N frequencies of the window;
// with the same moments, the exact inverse of tau_to_freq (to rounding) and
// it of this. The second form fits the moments from freq_values.
void freq_to_tau(std::span<const std::complex<double>> freq_values, std::span<std::complex<double>> tau_values,
                 double beta, Statistics statistics, const TailMoments& moments);
void freq_to_tau(std::span<const std::complex<double>> freq_values, std::span<std::complex<double>> tau_values,
                 double beta, Statistics statistics);

// The same for many functions: rows of `length` contiguous values, row r at
// [r * length, (r + 1) * length) of both arrays (for a lattice, one row per
// momentum). The arrays have one size, a multiple of length (0 rows is
// allowed). moments holds none (each row's moments are fitted from that
// row), one (shared by every row) or one per row. Each row comes out bit for
// bit as the single-row form would give it.
void tau_to_freq_rows(std::span<const std::complex<double>> tau_values, std::span<std::complex<double>> freq_values,
                      std::size_t length, double beta, Statistics statistics,
                      std::span<const TailMoments> moments = {});
void freq_to_tau_rows(std::span<const std::complex<double>> freq_values, std::span<std::complex<double>> tau_values,
                      std::size_t length, double beta, Statistics statistics,
                      std::span<const TailMoments> moments = {});

// The moments the transforms fit when none are given (see the banner).
[[nodiscard]] TailMoments tail_moments_from_tau(std::span<const std::complex<double>> tau_values, double beta,
                                                Statistics statistics);
[[nodiscard]] TailMoments tail_moments_from_freq(std::span<const std::complex<double>> freq_values, double beta,
                                                 Statistics statistics);

// Functions given on the compact basis (dlr/dlr.hpp) instead of N equally
// spaced times: a few dozen values hold G to the basis's epsilon (for a
// spectrum within beta |w| <= basis.cutoff() and integral |rho| <= 1), with
// no tail to model. At inverse temperature beta,
//   dlr_tau_to_freq  takes G(beta tau_j) at the basis's times (tau_values[j],
//                    j = 0..r-1) and returns G(i w_n) at the window of
//                    matsubara_frequencies, n = j - N/2, N = freq_values.size()
//                    (any N, 0 included);
//   dlr_freq_to_tau  takes G(i w_n) at the basis's Matsubara nodes n_j =
//                    basis.matsubara_nodes(statistics)[j] (freq_values[j]) and
//                    returns G(l beta/N) at the N times of the transforms above,
//                    G(0+) at l = 0 (any N).
// Both follow this file's sign and normalisation. They throw
// std::invalid_argument for a beta that is not positive and finite or a
// number of values that is not the basis's rank.
void dlr_tau_to_freq(const Dlr& basis, std::span<const std::complex<double>> tau_values,
                     std::span<std::complex<double>> freq_values, double beta, Statistics statistics);
void dlr_freq_to_tau(const Dlr& basis, std::span<const std::complex<double>> freq_values,
                     std::span<std::complex<double>> tau_values, double beta, Statistics statistics);

}  // namespace lindhard
