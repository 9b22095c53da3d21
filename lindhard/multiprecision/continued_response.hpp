// The continuation that checks itself: chi0 at the bosonic Matsubara
// frequencies nu_1 .. nu_N, computed and fitted with the N-point continued
// fraction in one precision, continued to w = omega + i delta and compared with
// the exact chi0 there. On a finite lattice chi0(q, z) is a rational function
// with one pole per distinct excitation energy e(k+q) - e(k), so the exact
// answer is at hand, which continuation codes on measured or sampled data never
// have. Part of lindhard::multiprecision.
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
#pragma once

#include <complex>
#include <cstddef>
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
  int precision_bits = 0;
  std::size_t coefficient_count = 0;  // below n_points when the data end the fraction early
};

// The most points and the precision range accepted by continued_chi0.
inline constexpr int CONTINUATION_MAX_POINTS = 1024;
inline constexpr int CONTINUATION_MIN_PRECISION = 53;
inline constexpr int CONTINUATION_MAX_PRECISION = 4096;

// chi0(q, z) of the parameters' model (DegenerateTerms::drop, which only
// matters at z = 0, never met here) at z_m = i nu_m = i 2 pi m / beta,
// m = 1 .. n_points, summed in precision_bits (53: double, 64: long double,
// otherwise lindhard::MultiprecisionReal with that many bits; pi, the momenta
// and the frequencies are formed in that precision, q enters as given), fitted
// with PadeFraction in the same precision, evaluated at every w, and compared
// with the exact chi0(q, w) (the same lattice sum in long double).
// Any w is accepted, but the comparison is meant for w = omega + i delta with
// delta > 0: at delta = 0 both sides have poles on the axis.
// std::invalid_argument for invalid parameters (as model/parametric.hpp
// validates them), a q or w that is not finite, n_points outside
// 1 .. CONTINUATION_MAX_POINTS, or a precision outside the range above;
// PadeBreakdown when the recursion breaks down in that precision.
[[nodiscard]] ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, int precision_bits,
                                               std::span<const std::complex<double>> w);

}  // namespace lindhard
