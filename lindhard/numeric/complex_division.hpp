// Complex division by Smith's method, the one division of the model and of the
// continuation, for every number type they are instantiated with.
#pragma once

#include <cmath>
#include <complex>

namespace lindhard {

// What smith_quotient needs of its number type: which of two divisor parts is
// smaller in magnitude, and a choice between two values. For a scalar type the
// choice is a plain ?:; a vector type supplies the same two operations lane by
// lane (see model/grid.cpp), so that the quotient is written once for both.
template <class Real>
struct ScalarLanes {
  static bool smaller_magnitude(const Real& x, const Real& y) {
    using std::abs;  // found by argument-dependent lookup for multiprecision types
    return abs(x) < abs(y);
  }
  static const Real& select(bool first, const Real& a, const Real& b) { return first ? a : b; }
};

// (ar + i ai) / (br + i bi) without forming |b|^2: the divisor's smaller part is
// scaled by the larger, so the intermediate values stay in range wherever the
// quotient is (R. L. Smith, Commun. ACM 5, 435 (1962)). With s = |br| < |bi|:
//   s:  r = br/bi, den = br r + bi, re = (ar r + ai)/den, im = (ai r - ar)/den
//   !s: r = bi/br, den = bi r + br, re = (ai r + ar)/den, im = (ai - ar r)/den
// The operation order is fixed, so double results are reproducible bit for
// bit; on finite operands away from overflow and underflow they are the bits
// the C runtime's complex division gives. There is no rescaling of subnormal
// or huge operands and no recovery of infinities: a zero divisor gives
// non-finite parts, which are passed on.
template <class Real, class Lanes = ScalarLanes<Real>>
constexpr void smith_quotient(const Real& ar, const Real& ai, const Real& br, const Real& bi, Real& re, Real& im) {
  const auto s = Lanes::smaller_magnitude(br, bi);
  const Real p = Lanes::select(s, br, bi);
  const Real q = Lanes::select(s, bi, br);
  const Real ratio = p / q;
  const Real denominator = p * ratio + q;
  re = (Lanes::select(s, ar, ai) * ratio + Lanes::select(s, ai, ar)) / denominator;
  im = (Lanes::select(s, ai * ratio, ai) - Lanes::select(s, ar, ar * ratio)) / denominator;
}

template <class Real>
[[nodiscard]] constexpr std::complex<Real> smith_divide(const std::complex<Real>& a, const std::complex<Real>& b) {
  Real re, im;
  smith_quotient<Real>(a.real(), a.imag(), b.real(), b.imag(), re, im);
  return {re, im};
}

}  // namespace lindhard
