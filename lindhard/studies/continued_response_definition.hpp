// The definition of continued_chi0<Real> (declared, with its contract, in
// continued_response.hpp), for a library that instantiates it for a number
// type of its own: the built-in types are instantiated in
// studies/continued_response.cpp, lindhard::MultiprecisionReal in
// multiprecision/continued_response.cpp. Real is a floating-point type, or a
// class that behaves like one (the arithmetic, comparisons, and cos, exp, abs
// found by argument-dependent lookup, as model/lindhard_sum.hpp asks), and
// also has a static Real::pi() at the working precision, x.precision() in
// bits, epsilon_like(x) (continuation/pade_fraction.hpp) and an explicit
// conversion to double.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/numeric/shortest.hpp>
#include <lindhard/studies/continued_response.hpp>

namespace lindhard {

namespace studies_internal {

// pi, and the significand in bits, of Real; a multiprecision type makes pi
// at its working precision and reports its own.
template <class Real>
Real pi_in() {
  if constexpr (std::is_floating_point_v<Real>) {
    return std::acos(Real(-1));
  } else {
    return Real::pi();
  }
}

template <class Real>
int bits_of(const Real& x) {
  if constexpr (std::is_floating_point_v<Real>) {
    (void)x;
    return std::numeric_limits<Real>::digits;
  } else {
    return x.precision();
  }
}

inline bool finite_point(std::complex<double> v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

}  // namespace studies_internal

template <class Real>
ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                 std::span<const std::complex<double>> w) {
  const std::string where = "lindhard::continued_chi0: ";
  validate(parameters);
  if (!std::isfinite(qx) || !std::isfinite(qy)) {
    throw std::invalid_argument(where + "q = " + shortest(std::complex<double>(qx, qy)) +
                                " is not finite");
  }
  if (n_points < 1 || n_points > CONTINUATION_MAX_POINTS) {
    throw std::invalid_argument(where + "n_points = " + std::to_string(n_points) + " is outside 1 .. " +
                                std::to_string(CONTINUATION_MAX_POINTS));
  }
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!studies_internal::finite_point(w[i])) {
      throw std::invalid_argument(where + "w[" + std::to_string(i) + "] = " + shortest(w[i]) +
                                  " is not finite");
    }
  }

  using complex = std::complex<Real>;
  const Real pi = studies_internal::pi_in<Real>();
  ContinuedResponse result;
  result.n_points = n_points;
  result.precision_bits = studies_internal::bits_of(pi);
  {
    const Real zero(0);
    const Real epsilon = epsilon_like(pi);
    std::vector<complex> points, values;
    points.reserve(static_cast<std::size_t>(n_points));
    values.reserve(static_cast<std::size_t>(n_points));
    for (int m = 1; m <= n_points; ++m) {
      const complex z(zero, Real(2) * pi * Real(m) / Real(parameters.beta));
      points.push_back(z);
      values.push_back(
          lattice_susceptibility<Real>(parameters, pi, Real(qx), Real(qy), z, DegenerateTerms::drop, epsilon));
    }
    const PadeFraction<Real> fraction(points, values);
    result.coefficient_count = fraction.coefficients().size();
    result.continued.reserve(w.size());
    for (const auto& x : w) {
      const complex v = fraction(complex(Real(x.real()), Real(x.imag())));
      result.continued.emplace_back(static_cast<double>(v.real()), static_cast<double>(v.imag()));
    }
  }

  // The reference: the same sum at w, in long double whatever Real is.
  using ld = long double;
  const ld pi_ld = std::acos(ld(-1));
  result.exact.reserve(w.size());
  std::vector<double> error(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    const auto e = lattice_susceptibility<ld>(parameters, pi_ld, ld(qx), ld(qy), std::complex<ld>(w[i]),
                                              DegenerateTerms::drop, std::numeric_limits<ld>::epsilon());
    result.exact.emplace_back(static_cast<double>(e.real()), static_cast<double>(e.imag()));
    const auto c = std::complex<ld>(result.continued[i]);
    error[i] = static_cast<double>(std::abs(c - e));
    if (std::isnan(error[i])) error[i] = std::numeric_limits<double>::infinity();
    result.max_error = std::max(result.max_error, error[i]);
  }
  double largest = 0;
  for (const auto& v : result.continued) largest = std::max(largest, std::abs(v));
  result.causality_violations =
      causality_violations(w, result.continued, 16 * std::numeric_limits<double>::epsilon() * largest);

  std::vector<std::size_t> order(w.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return w[a].real() < w[b].real(); });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const double width = w[order[k]].real() - w[order[k - 1]].real();
    result.l1_error += 0.5 * width * (error[order[k]] + error[order[k - 1]]);
  }
  return result;
}

}  // namespace lindhard
