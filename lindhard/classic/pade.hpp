// The original fixed-size interface of the Pade continuation, kept bit for bit
// over the typed core (continuation/pade_fraction.hpp): four points, the
// Thiele continued fraction
//   P(w) = a0 / (1 + a1 (w - z0) / (1 + a2 (w - z1) / (1 + a3 (w - z2)))),
// with coefficients from the Vidberg-Serene recursion, so that P(z_k) = u_k.
// These are the N = 4, double instance of the core's recursion, without its
// checks; PadeFraction takes any number of points and checks them.
#pragma once

#include <complex>
#include <span>

namespace lindhard {

// Fits the fraction through (points[k], values[k]), k = 0..3, and writes a0..a3
// to coefficients. Only reads points and values. Nothing is validated: two
// equal points, or a zero entry met as a divisor (u1, u2 or u3 at the first
// level), give non-finite coefficients from then on.
void pade_coefficients(std::span<const std::complex<double>, 4> points,
                       std::span<const std::complex<double>, 4> values,
                       std::span<std::complex<double>, 4> coefficients);

// Evaluates the fraction at w from its coefficients and the points it was fitted
// at (z0, z1, z2 are read; z3 is not). At w = z0 it returns a0 exactly. A pole
// of a partial fraction gives a non-finite value.
[[nodiscard]] std::complex<double> pade_evaluate(std::span<const std::complex<double>, 4> coefficients,
                                                 std::span<const std::complex<double>, 4> points,
                                                 std::complex<double> w);

}  // namespace lindhard
