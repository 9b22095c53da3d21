#include <lindhard/multiprecision/continued_response.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/multiprecision/pade.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>

namespace lindhard {

namespace {

template <class Real>
Real pi_of() {
  if constexpr (std::is_same_v<Real, MultiprecisionReal>) {
    return MultiprecisionReal::pi();
  } else {
    return std::acos(Real(-1));
  }
}

template <class Real>
std::vector<std::complex<double>> fit_and_continue(const ModelParameters& p, double qx, double qy, int n_points,
                                                   std::span<const std::complex<double>> w,
                                                   std::size_t& coefficient_count) {
  using complex = std::complex<Real>;
  const Real pi = pi_of<Real>();
  const Real zero(0);
  const Real epsilon = epsilon_like(pi);
  std::vector<complex> points, values;
  points.reserve(static_cast<std::size_t>(n_points));
  values.reserve(static_cast<std::size_t>(n_points));
  for (int m = 1; m <= n_points; ++m) {
    const complex z(zero, Real(2) * pi * Real(m) / Real(p.beta));
    points.push_back(z);
    values.push_back(lattice_susceptibility<Real>(p, pi, Real(qx), Real(qy), z, DegenerateTerms::drop, epsilon));
  }
  const PadeFraction<Real> fraction(points, values);
  coefficient_count = fraction.coefficients().size();
  std::vector<std::complex<double>> out;
  out.reserve(w.size());
  for (const auto& x : w) {
    const complex v = fraction(complex(Real(x.real()), Real(x.imag())));
    out.emplace_back(static_cast<double>(v.real()), static_cast<double>(v.imag()));
  }
  return out;
}

bool finite(std::complex<double> v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

}  // namespace

ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                 int precision_bits, std::span<const std::complex<double>> w) {
  const std::string where = "lindhard::continued_chi0: ";
  validate(parameters);
  if (!std::isfinite(qx) || !std::isfinite(qy)) {
    throw std::invalid_argument(where + "q = (" + std::to_string(qx) + ", " + std::to_string(qy) +
                                ") is not finite");
  }
  if (n_points < 1 || n_points > CONTINUATION_MAX_POINTS) {
    throw std::invalid_argument(where + "n_points = " + std::to_string(n_points) + " is outside 1 .. " +
                                std::to_string(CONTINUATION_MAX_POINTS));
  }
  if (precision_bits < CONTINUATION_MIN_PRECISION || precision_bits > CONTINUATION_MAX_PRECISION) {
    throw std::invalid_argument(where + "precision_bits = " + std::to_string(precision_bits) + " is outside " +
                                std::to_string(CONTINUATION_MIN_PRECISION) + " .. " +
                                std::to_string(CONTINUATION_MAX_PRECISION));
  }
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!finite(w[i])) throw std::invalid_argument(where + "w[" + std::to_string(i) + "] is not finite");
  }

  ContinuedResponse result;
  result.n_points = n_points;
  result.precision_bits = precision_bits;
  if (precision_bits == 53) {
    result.continued = fit_and_continue<double>(parameters, qx, qy, n_points, w, result.coefficient_count);
  } else if (precision_bits == 64) {
    result.continued = fit_and_continue<long double>(parameters, qx, qy, n_points, w, result.coefficient_count);
  } else {
    const WorkingPrecision scope(precision_bits);
    result.continued =
        fit_and_continue<MultiprecisionReal>(parameters, qx, qy, n_points, w, result.coefficient_count);
  }

  // The reference: the same sum at w, in long double.
  using ld = long double;
  const ld pi = std::acos(ld(-1));
  result.exact.reserve(w.size());
  std::vector<double> error(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    const auto e = lattice_susceptibility<ld>(parameters, pi, ld(qx), ld(qy), std::complex<ld>(w[i]),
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
