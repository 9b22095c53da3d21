// The continuation that checks itself: chi0 at the bosonic Matsubara
// frequencies nu_1 .. nu_N, computed and fitted with the N-point continued
// fraction in one precision, continued to w = omega + i delta and compared with
// the exact chi0 there. On a finite lattice chi0(q, z) is a rational function
// with one pole per distinct excitation energy e(k+q) - e(k), so the exact
// answer is at hand, which continuation codes on measured or sampled data never
// have.
//
// Why the data carry the fit's precision: the fraction's coefficients lose
// digits geometrically with N, and their loss is that of the data, not only of
// the arithmetic. On the half-filled 8 x 8 lattice at beta = 10, q = (pi, pi),
// N = 32, data rounded to double give a continuation that is off by O(1) at
// delta = 0.05 however precisely they are fitted; the same data computed with
// 128 bits match the exact function to ~1e-14 (docs/continuation.md).
//
// Why nu_0 is left out: at z = 0 the terms with e(k+q) = e(k) are 0/0, and
// their value there (dropped, or the limit -f'(e)) is not the value of the
// rational function the other frequencies sample, which has no term for them
// at all away from z = 0 (docs/physics.md).
//
// Double and long double are here; lindhard::multiprecision (MPFR) adds the
// precisions above 64 bits and the entry point that takes any of them,
// continued_chi0(..., precision_bits, ...) in
// <lindhard/multiprecision/continued_response.hpp>.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include <lindhard/model/parametric.hpp>

namespace lindhard {

struct ContinuedResponse {
  std::vector<std::complex<double>> continued;  // the fraction at each w[i]
  std::vector<std::complex<double>> exact;      // chi0(q, w[i]) summed in long double
  double max_error = 0;  // max_i |continued[i] - exact[i]|
  // The integral of |continued - exact| over Re w by the trapezoidal rule,
  // the points taken in order of Re w (0 for fewer than two points).
  double l1_error = 0;
  // Indices i where the continuation has the wrong sign of Im for its side of
  // omega = 0 (continuation/causality.hpp), beyond 16 double epsilons of the
  // largest |continued[i]|: a continuation that breaks causality is wrong
  // there without any reference to compare with.
  std::vector<std::size_t> causality_violations;
  int n_points = 0;
  int precision_bits = 0;  // of the data and the fit
  // Of the exact side: long double's significand, 64 bits on x86, less where
  // long double is double.
  int exact_precision_bits = std::numeric_limits<long double>::digits;
  std::size_t coefficient_count = 0;  // below n_points when the data end the fraction early
  // Nevanlinna only (nevanlinna_chi0; empty or 0 for the Pade): the Weyl disk
  // at each w[i] (centre, and radius rounded up with the centre's rounding to
  // double included), the largest radius, and the indices i where the exact
  // chi0 lies outside the disk by more than the reference's own error (its
  // long double sum and rounding to double; w on the real axis is not
  // judged). coefficient_count is then the
  // number of Schur levels the data determine.
  std::vector<std::complex<double>> centre;
  std::vector<double> radius;
  double max_radius = 0;
  std::vector<std::size_t> outside_disk;
};

// The most points and the precision range accepted by the entry points that
// take a precision in bits.
inline constexpr int CONTINUATION_MAX_POINTS = 1024;
inline constexpr int CONTINUATION_MIN_PRECISION = 53;
inline constexpr int CONTINUATION_MAX_PRECISION = 4096;
// The most bits without MPFR: 53 is double, 64 long double.
inline constexpr int CONTINUATION_MAX_BUILTIN_PRECISION = 64;

// chi0(q, z) of the parameters' model (DegenerateTerms::drop, which only
// matters at z = 0, never met here) at z_m = i nu_m = i 2 pi m / beta,
// m = 1 .. n_points, summed in Real (pi, the momenta and the frequencies are
// formed in Real, q enters as given), fitted with PadeFraction<Real>,
// evaluated at every w, and compared with the exact chi0(q, w) (the same
// lattice sum in long double). precision_bits is Real's significand (for
// lindhard::MultiprecisionReal, the working precision at the call).
// Any w is accepted, but the comparison is meant for w = omega + i delta with
// delta > 0: at delta = 0 both sides have poles on the axis.
// std::invalid_argument for invalid parameters (as model/parametric.hpp
// validates them), a q or w that is not finite, or n_points outside
// 1 .. CONTINUATION_MAX_POINTS; PadeBreakdown when the recursion breaks down
// in Real. Instances: double and long double here, MultiprecisionReal in
// lindhard::multiprecision.
// Called after each lattice sum of the continuation (the data at the
// Matsubara frequencies, chi0(q, 0) for the Nevanlinna path, the exact sum at
// each w) with the sums done and their total, for a progress bar: at 1024
// bits the data take minutes. It may throw to abandon the work.
using ContinuationProgress = std::function<void(std::size_t done, std::size_t total)>;

template <class Real>
[[nodiscard]] ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);

// Without progress.
template <class Real>
[[nodiscard]] ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, std::span<const std::complex<double>> w);

extern template ContinuedResponse continued_chi0<double>(const ModelParameters&, double, double, int,
                                                         std::span<const std::complex<double>>);
extern template ContinuedResponse continued_chi0<long double>(const ModelParameters&, double, double, int,
                                                              std::span<const std::complex<double>>);
extern template ContinuedResponse continued_chi0<double>(const ModelParameters&, double, double, int,
                                                         std::span<const std::complex<double>>, const ContinuationProgress&);
extern template ContinuedResponse continued_chi0<long double>(const ModelParameters&, double, double, int,
                                                              std::span<const std::complex<double>>, const ContinuationProgress&);

// The continuation by Nevanlinna-Pick interpolation (continuation/nevanlinna.hpp)
// with its Weyl disk: chi0(q, 0) (the pairs of degenerate energies left out,
// as at the other frequencies, where they contribute nothing) and
// chi0(q, i nu_m), m = 1 .. n_points, summed in Real with a bound on each
// value's error, interpolated in Real; `continued` holds the interpolant of
// theta = 0, `centre` and `radius` the disk every causal interpolant of the
// data lies in, and the rest is compared with the exact chi0 as for
// continued_chi0. w must lie on or above the real axis. std::invalid_argument
// as continued_chi0, and when the data fail the Pick test in Real.
template <class Real>
[[nodiscard]] ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy,
                                                int n_points, std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);

// Without progress.
template <class Real>
[[nodiscard]] ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, std::span<const std::complex<double>> w);

extern template ContinuedResponse nevanlinna_chi0<double>(const ModelParameters&, double, double, int,
                                                         std::span<const std::complex<double>>);
extern template ContinuedResponse nevanlinna_chi0<long double>(const ModelParameters&, double, double, int,
                                                              std::span<const std::complex<double>>);
extern template ContinuedResponse nevanlinna_chi0<double>(const ModelParameters&, double, double, int,
                                                          std::span<const std::complex<double>>, const ContinuationProgress&);
extern template ContinuedResponse nevanlinna_chi0<long double>(const ModelParameters&, double, double, int,
                                                               std::span<const std::complex<double>>, const ContinuationProgress&);

// The same with the precision in bits, among those built in without MPFR:
// 53 (double) or 64 (long double). std::invalid_argument, besides the above,
// for a precision outside CONTINUATION_MIN_PRECISION ..
// CONTINUATION_MAX_PRECISION, and for one in that range other than 53 and 64,
// saying that it needs MPFR.
[[nodiscard]] ContinuedResponse continued_chi0_builtin(const ModelParameters& parameters, double qx, double qy,
                                                       int n_points, int precision_bits,
                                                       std::span<const std::complex<double>> w);
[[nodiscard]] ContinuedResponse continued_chi0_builtin(const ModelParameters& parameters, double qx, double qy,
                                                       int n_points, int precision_bits,
                                                       std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);
[[nodiscard]] ContinuedResponse nevanlinna_chi0_builtin(const ModelParameters& parameters, double qx, double qy,
                                                       int n_points, int precision_bits,
                                                       std::span<const std::complex<double>> w);
[[nodiscard]] ContinuedResponse nevanlinna_chi0_builtin(const ModelParameters& parameters, double qx, double qy,
                                                        int n_points, int precision_bits,
                                                        std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);

// The precision check of every entry point that takes a precision in bits
// (here and in lindhard::multiprecision): returns when bits lies in
// CONTINUATION_MIN_PRECISION .. CONTINUATION_MAX_PRECISION, and otherwise
// throws std::invalid_argument "<where>: precision_bits = <bits> is outside
// <min> .. <max>".
void check_continuation_precision(const char* where, int bits);

}  // namespace lindhard
