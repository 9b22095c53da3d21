// The sign a causal response must have in the upper half-plane, with the
// sign convention of every response in this library:
//   chi(z) = sum_j r_j / (z - E_j),  r_j E_j <= 0,
// which is chi0 = (1/N) sum_k (f(e_{k+q}) - f(e_k)) / (z - e_{k+q} + e_k) with no
// minus sign in front (E = e_{k+q} - e_k > 0 comes with f(e_{k+q}) < f(e_k)). Each
// term's imaginary part at z = w + i d, d > 0, is -r_j d / ((w - E_j)^2 + d^2), of
// the sign of E_j; pairing E with -E (the terms k and -k-q) makes Im chi odd in
// w, and then every pair contributes |r| d [1/((w-E)^2+d^2) - 1/((w+E)^2+d^2)],
// of the sign of w. So Im chi(w + i d) >= 0 for w > 0 and <= 0 for w < 0, for
// every d >= 0 (d -> 0+ included: the spectral weight is positive for w > 0).
// Codes with a minus sign in front of chi0 have the opposite signs.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

// Indices i where values[i] = chi(w[i]) breaks that sign: Im w[i] >= 0,
// Re w[i] != 0 and Re w[i] * Im values[i] < 0 with |Im values[i]| > tolerance.
// Points below the real axis or on the imaginary axis are never reported; a
// NaN value is reported. std::invalid_argument if the sizes differ or the
// tolerance is negative or NaN.
[[nodiscard]] inline std::vector<std::size_t> causality_violations(std::span<const std::complex<double>> w,
                                                                   std::span<const std::complex<double>> values,
                                                                   double tolerance = 0) {
  if (w.size() != values.size()) {
    throw std::invalid_argument("lindhard::causality_violations: " + std::to_string(w.size()) +
                                " frequencies but " + std::to_string(values.size()) + " values");
  }
  if (!(tolerance >= 0)) {
    throw std::invalid_argument("lindhard::causality_violations: tolerance = " + shortest(tolerance) +
                                " is not a non-negative number");
  }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!(w[i].imag() >= 0) || w[i].real() == 0) continue;
    const double im = values[i].imag();
    if (std::isnan(im) || ((w[i].real() > 0 ? im < 0 : im > 0) && std::abs(im) > tolerance)) out.push_back(i);
  }
  return out;
}

}  // namespace lindhard
