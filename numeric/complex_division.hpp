// Complex division by Smith's method, the one division of the model and of the
// continuation, for every number type they are instantiated with.
#pragma once

#include <cmath>
#include <complex>

namespace lindhard {

// a / b without forming |b|^2: the divisor's smaller part is scaled by the
// larger, so the intermediate values stay in range wherever the quotient is
// (R. L. Smith, Commun. ACM 5, 435 (1962)). The operation order is fixed, so
// double results are reproducible bit for bit; on finite operands away from
// overflow and underflow they are the bits the C runtime's complex division
// gives. There is no rescaling of subnormal or huge operands and no recovery
// of infinities: a zero divisor gives non-finite parts, which are passed on.
template <class Real>
[[nodiscard]] constexpr std::complex<Real> smith_divide(const std::complex<Real>& a,
                                                        const std::complex<Real>& b) {
  using std::abs;  // found by argument-dependent lookup for multiprecision types
  const Real ar = a.real(), ai = a.imag();
  const Real br = b.real(), bi = b.imag();
  if (abs(br) < abs(bi)) {
    const Real ratio = br / bi;
    const Real denominator = br * ratio + bi;
    return {(ar * ratio + ai) / denominator, (ai * ratio - ar) / denominator};
  }
  const Real ratio = bi / br;
  const Real denominator = bi * ratio + br;
  return {(ai * ratio + ar) / denominator, (ai - ar * ratio) / denominator};
}

}  // namespace lindhard
