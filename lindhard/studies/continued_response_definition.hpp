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
#include <utility>
#include <vector>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/continuation/nevanlinna.hpp>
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

// std::invalid_argument for what continued_chi0 and nevanlinna_chi0 refuse.
inline void check_continued_request(const std::string& where, const ModelParameters& parameters, double qx,
                                    double qy, int n_points, std::span<const std::complex<double>> w) {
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
}

// Fills result.exact, max_error, l1_error and causality_violations from
// result.continued: the reference is the same lattice sum at w in long double
// whatever the continuation's precision.
// progress(done + i + 1, total) after the sum at w[i].
inline void compare_with_exact(const ModelParameters& parameters, double qx, double qy,
                               std::span<const std::complex<double>> w, ContinuedResponse& result,
                               const ContinuationProgress& progress = {}, std::size_t done = 0,
                               std::size_t total = 0) {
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
    if (progress) progress(done + i + 1, total);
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
}

}  // namespace studies_internal

template <class Real>
ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                 std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  studies_internal::check_continued_request("lindhard::continued_chi0: ", parameters, qx, qy, n_points, w);

  using complex = std::complex<Real>;
  const Real pi = studies_internal::pi_in<Real>();
  ContinuedResponse result;
  result.n_points = n_points;
  result.precision_bits = studies_internal::bits_of(pi);
  const std::size_t total = std::size_t(n_points) + w.size();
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
      if (progress) progress(std::size_t(m), total);
    }
    const PadeFraction<Real> fraction(points, values);
    result.coefficient_count = fraction.coefficients().size();
    result.continued.reserve(w.size());
    for (const auto& x : w) {
      const complex v = fraction(complex(Real(x.real()), Real(x.imag())));
      result.continued.emplace_back(static_cast<double>(v.real()), static_cast<double>(v.imag()));
    }
  }

  studies_internal::compare_with_exact(parameters, qx, qy, w, result, progress, std::size_t(n_points), total);
  return result;
}

// chi0(q, 0) as the value at z = 0 of the rational function that the
// frequencies i nu_m sample (public, for callers that continue data of their
// own with the same bounds): the pairs with |e(k+q) - e(k)| within the
// degenerate tolerance are left out (at i nu_m they contribute their
// rounding's worth; at z = 0 they would be 0/0). Returns the sum and a bound
// on its error: per term epsilon (4 |term| + beta S / |E| + |df| 2 S / E^2)
// (f through e's error, E's own error, S the band scale), plus L^2 epsilon
// times the largest |term| for the summation.
template <class Real>
std::pair<Real, Real> static_chi0_nondegenerate(const ModelParameters& p, const Real& pi, const Real& qx,
                                                const Real& qy, const Real& epsilon) {
  using std::abs;
  const int size = p.lattice_size;
  const Real step = (Real(2.0) * pi) / Real(double(size));
  const Real beta(p.beta);
  const Real tolerance = degenerate_tolerance<Real>(p, epsilon);
  const Real scale = square_band_scale<Real>(p) + abs(Real(p.chemical_potential));
  Real sum(0), bound(0), largest(0);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const Real kx = Real(double(i)) * step;
      const Real ky = Real(double(j)) * step;
      const Real e_kq = band_energy_of<Real>(p, kx + qx, ky + qy);
      const Real e_k = band_energy_of<Real>(p, kx, ky);
      const Real de = e_kq - e_k;
      if (abs(de) <= tolerance) continue;
      const Real df = fermi_of<Real>(p, e_kq) - fermi_of<Real>(p, e_k);
      const Real term = -df / de;
      sum = sum + term;
      const Real magnitude = abs(term);
      if (largest < magnitude) largest = magnitude;
      bound = bound + epsilon * (Real(4) * magnitude + beta * scale / abs(de) +
                                 abs(df) * Real(2) * scale / (de * de));
    }
  }
  const Real n(double(size) * double(size));
  return {sum / n, (bound + n * epsilon * largest) / n};
}

// An a-priori bound on the error of lattice_susceptibility at z with
// Im z = y > 0 in a type of unit roundoff epsilon: every term is at most
// 1 / y, its error at most epsilon (8 + beta S + 2 S / y) / y, and the
// summation adds L^2 epsilon / y.
inline double lattice_sum_error(const ModelParameters& p, double y, double epsilon) {
  const double scale = 4 * std::abs(p.hopping) + 4 * std::abs(p.next_hopping) + std::abs(p.energy_offset) +
                       std::abs(p.chemical_potential);
  const double l2 = double(p.lattice_size) * double(p.lattice_size);
  return epsilon * (l2 + 8 + p.beta * scale + 2 * scale / y) / y;
}


template <class Real>
ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  studies_internal::check_continued_request("lindhard::nevanlinna_chi0: ", parameters, qx, qy, n_points, w);
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].imag() < 0) {
      throw std::invalid_argument("lindhard::nevanlinna_chi0: w[" + std::to_string(i) + "] = " + shortest(w[i]) +
                                  " is below the real axis");
    }
  }
  using complex = std::complex<Real>;
  const Real pi = studies_internal::pi_in<Real>();
  ContinuedResponse result;
  result.n_points = n_points;
  result.precision_bits = studies_internal::bits_of(pi);
  const std::size_t total = std::size_t(n_points) + 1 + w.size();
  {
    const Real zero(0);
    const Real epsilon = epsilon_like(pi);
    const double eps = static_cast<double>(epsilon);
    std::vector<complex> points, values;
    std::vector<Real> errors;
    const auto [chi_static, static_error] =
        static_chi0_nondegenerate<Real>(parameters, pi, Real(qx), Real(qy), epsilon);
    points.emplace_back(zero, zero);
    values.emplace_back(chi_static, zero);
    errors.push_back(static_error);
    if (progress) progress(1, total);
    for (int m = 1; m <= n_points; ++m) {
      const Real nu = Real(2) * pi * Real(m) / Real(parameters.beta);
      const complex z(zero, nu);
      points.push_back(z);
      values.push_back(
          lattice_susceptibility<Real>(parameters, pi, Real(qx), Real(qy), z, DegenerateTerms::drop, epsilon));
      errors.emplace_back(lattice_sum_error(parameters, static_cast<double>(nu), eps));
      if (progress) progress(std::size_t(m) + 1, total);
    }
    const NevanlinnaInterpolation<Real> interpolation(points, values, errors, NevanlinnaStatistics::boson);
    result.coefficient_count = interpolation.levels();
    for (const auto& x : w) {
      const WeylDisk<Real> d = interpolation.disk(complex(Real(x.real()), Real(x.imag())));
      result.continued.emplace_back(static_cast<double>(d.value.real()), static_cast<double>(d.value.imag()));
      const std::complex<double> centre(static_cast<double>(d.centre.real()), static_cast<double>(d.centre.imag()));
      result.centre.push_back(centre);
      const double r = static_cast<double>(d.radius);
      result.radius.push_back(std::isfinite(r) ? (r + 0x1p-53 * std::abs(centre)) * (1 + 0x1p-51)
                                               : std::numeric_limits<double>::infinity());
    }
  }
  studies_internal::compare_with_exact(parameters, qx, qy, w, result, progress, std::size_t(n_points) + 1, total);
  for (std::size_t i = 0; i < w.size(); ++i) {
    result.max_radius = std::max(result.max_radius, result.radius[i]);
    // The reference's own error: its long double sum, and its rounding to double.
    if (!(w[i].imag() > 0)) continue;  // on the axis both sides may have poles
    const double tolerance =
        lattice_sum_error(parameters, w[i].imag(), std::numeric_limits<long double>::epsilon()) +
        0x1p-53 * std::abs(result.exact[i]);
    if (!(std::abs(result.exact[i] - result.centre[i]) <= result.radius[i] + tolerance)) {
      result.outside_disk.push_back(i);
    }
  }
  return result;
}

template <class Real>
ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                 std::span<const std::complex<double>> w) {
  return continued_chi0<Real>(parameters, qx, qy, n_points, w, ContinuationProgress{});
}

template <class Real>
ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  std::span<const std::complex<double>> w) {
  return nevanlinna_chi0<Real>(parameters, qx, qy, n_points, w, ContinuationProgress{});
}

}  // namespace lindhard
