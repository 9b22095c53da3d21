// The N-point Thiele continued fraction
//   P(w) = a0 / (1 + a1 (w - z0) / (1 + a2 (w - z1) / ( ... / (1 + a_{N-1} (w - z_{N-2})))))
// through (z_k, u_k), k = 0..N-1, with the coefficients from the Vidberg-Serene
// recursion (H. J. Vidberg and J. W. Serene, J. Low Temp. Phys. 29, 179 (1977))
//   g_0(z_i) = u_i,   g_p(z_i) = (g_{p-1}(z_{p-1}) - g_{p-1}(z_i)) / ((z_i - z_{p-1}) g_{p-1}(z_i)),
//   a_p = g_p(z_p),
// written once over the number type Real of std::complex<Real>: double and long
// double here, lindhard::MultiprecisionReal in <lindhard/multiprecision/pade.hpp>.
// Every complex division is lindhard::smith_divide.
//
// With M coefficients the fraction is a rational function A_M(w) / B_M(w) of
// degree floor((M-1)/2) over floor(M/2): [m/m] for M = 2m + 1 and [m-1/m] for
// M = 2m. So 2m + 1 points determine an [m/m] function and 2m + 2 points an
// [m/m+1] one, and the fit reproduces such a function everywhere, not only at
// its points. Coefficients lose digits roughly geometrically with N on points
// along the imaginary axis, which is why the precision is a parameter.
#pragma once

#include <lindhard/numeric/complex_division.hpp>
#include <lindhard/numeric/shortest.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <concepts>
#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lindhard {

// The spacing of Real just above 1 at x's precision; multiprecision types
// supply their own overload, found by argument-dependent lookup.
template <std::floating_point T>
[[nodiscard]] T epsilon_like(const T&) {
  return std::numeric_limits<T>::epsilon();
}

namespace continuation_internal {

// Level p (p >= 1) of the recursion in place: on entry g[i] = g_{p-1}(z_i) for
// i >= p - 1, on exit g[i] = g_p(z_i) for i >= p; g[p - 1] is a_{p-1} and stays.
template <class Real>
void thiele_level(std::span<const std::complex<Real>> points, std::span<std::complex<Real>> g, std::size_t p) {
  for (std::size_t i = p; i < g.size(); ++i) {
    const std::complex<Real> numerator = g[p - 1] - g[i];
    const std::complex<Real> divisor = (points[i] - points[p - 1]) * g[i];
    g[i] = smith_divide(numerator, divisor);
  }
}

}  // namespace continuation_internal

// The recursion and the fraction unchecked, for a caller that fixes N and
// wants the bare arithmetic (the original four-point interface,
// classic/pade.hpp); PadeFraction below is the checked form.
//
// thiele_coefficients: a_0 .. a_{N-1} into coefficients from N points z_k and
// values u_k. The three spans have the same length N >= 1 (coefficients may
// not overlap the others). No check of any kind: equal points, a zero
// g_{p-1}(z_i) or an overflow leave infinities or NaN in the coefficients.
template <class Real>
void thiele_coefficients(std::span<const std::complex<Real>> points, std::span<const std::complex<Real>> values,
                         std::span<std::complex<Real>> coefficients) {
  std::copy(values.begin(), values.end(), coefficients.begin());
  for (std::size_t p = 1; p < coefficients.size(); ++p) continuation_internal::thiele_level(points, coefficients, p);
}

// thiele_evaluate: the fraction of M = coefficients.size() >= 1 levels at w;
// reads points[0 .. M-2]. Forward series of convergents (Steed's algorithm
// with unit partial denominators): S accumulates successive convergent
// differences T, so no numerator/denominator recurrence can overflow, and
// w = z0 makes every T after the first exactly zero. Unchecked as above.
template <class Real>
[[nodiscard]] std::complex<Real> thiele_evaluate(std::span<const std::complex<Real>> coefficients,
                                                 std::span<const std::complex<Real>> points,
                                                 const std::complex<Real>& w) {
  const std::complex<Real> one{Real(1), Real(0)};
  std::complex<Real> r = one;
  std::complex<Real> t = coefficients[0];
  std::complex<Real> s = coefficients[0];
  for (std::size_t n = 1; n < coefficients.size(); ++n) {
    const std::complex<Real> c = coefficients[n] * (w - points[n - 1]);
    r = smith_divide(one, one + c * r);
    t = t * (r - one);
    s = s + t;
  }
  return s;
}

namespace continuation_internal {

template <class Real>
[[nodiscard]] bool finite(const std::complex<Real>& v) {
  using std::isfinite;
  return isfinite(v.real()) && isfinite(v.imag());
}

// A value for a message, through double: exact for the infinities and NaN a
// refusal is about, whatever the precision.
template <class Real>
[[nodiscard]] std::string quoted(const std::complex<Real>& v) {
  return shortest(std::complex<double>(static_cast<double>(v.real()), static_cast<double>(v.imag())));
}

}  // namespace continuation_internal

// A coefficient of the recursion came out infinite or NaN (the points and
// values are finite and distinct, but the data ask for a division by zero or
// overflow the number type). level() is the recursion level p at which it
// happened, index() the point index i of the entry g_p(z_i).
class PadeBreakdown : public std::runtime_error {
 public:
  PadeBreakdown(const std::string& what, std::size_t level, std::size_t index)
      : std::runtime_error(what), level_(level), index_(index) {}
  [[nodiscard]] std::size_t level() const { return level_; }
  [[nodiscard]] std::size_t index() const { return index_; }

 private:
  std::size_t level_;
  std::size_t index_;
};

// The checked N-point fraction over one number type. The constructor fits it:
// std::invalid_argument for no points, a count of values other than the count
// of points, a point or value that is not finite, or two equal points (naming
// both indices); PadeBreakdown for a non-finite entry at some level, or for a
// level whose coefficient is exactly zero while later entries of that level
// are not (the fraction would then vanish identically or miss those points
// without any non-finite number showing it). When a level is exactly zero
// throughout, the data are a rational function of lower degree: the fraction
// ends there, interpolates every point, and coefficients() is shorter than
// points(). For MultiprecisionReal, values and points carry their precision
// (set lindhard::WorkingPrecision when making them); evaluation works at the
// larger of that and w's.
template <class Real>
class PadeFraction {
 public:
  using real_type = Real;
  using value_type = std::complex<Real>;

  PadeFraction(std::span<const value_type> points, std::span<const value_type> values);

  // a_0..a_{M-1}, M <= N (see above).
  [[nodiscard]] std::span<const value_type> coefficients() const { return coefficients_; }
  [[nodiscard]] std::span<const value_type> points() const { return points_; }

  // P(w); at w = z_k the fitted value up to rounding (z_0 exactly). At a pole
  // the value is not finite.
  [[nodiscard]] value_type operator()(const value_type& w) const {
    return thiele_evaluate<Real>(coefficients_, points_, w);
  }

  // The fraction as A(w) / B(w), both evaluated by the three-term recurrence
  // of the convergents (no monomial coefficients, so no loss from that
  // basis). Degrees are at most floor((M-1)/2) and floor(M/2).
  [[nodiscard]] value_type numerator(const value_type& w) const;
  [[nodiscard]] value_type denominator(const value_type& w) const;

  // Roots of B, the poles of P unless a root of A cancels one (a Froissart
  // doublet: a pole with a residue near zero). Found by Aberth-Ehrlich
  // iteration in Real; a root is final once B there is below the rounding
  // bound of its recurrence (4 M epsilon times the recurrence in absolute
  // values) or its correction is below 4 epsilon relative to it; after 500
  // sweeps the rest are returned as they stand (a cluster of nearly equal roots
  // converges only linearly). Sorted by real part, then imaginary part.
  [[nodiscard]] std::vector<value_type> poles() const;

  // A(p) / B'(p) at each of the given poles: the residue of P at a simple pole.
  [[nodiscard]] std::vector<value_type> residues(std::span<const value_type> poles) const;

 private:
  // B and B' at w, and the same recurrence in absolute values (|re| + |im|),
  // which bounds the rounding error of B.
  void denominator_and_derivative(const value_type& w, value_type& b, value_type& db, Real& size) const;

  std::vector<value_type> points_;
  std::vector<value_type> coefficients_;
};

// Instances compiled into the library.
extern template class PadeFraction<double>;
extern template class PadeFraction<long double>;

// ---------------------------------------------------------------------------

template <class Real>
PadeFraction<Real>::PadeFraction(std::span<const value_type> points, std::span<const value_type> values)
    : points_(points.begin(), points.end()) {
  const std::string where = "lindhard::PadeFraction: ";
  if (points.empty()) throw std::invalid_argument(where + "needs at least one point, got 0");
  if (values.size() != points.size()) {
    throw std::invalid_argument(where + "got " + std::to_string(points.size()) + " points but " +
                                std::to_string(values.size()) + " values");
  }
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (!continuation_internal::finite(points[k])) {
      throw std::invalid_argument(where + "point " + std::to_string(k) + " = " +
                                  continuation_internal::quoted(points[k]) + " is not finite");
    }
    if (!continuation_internal::finite(values[k])) {
      throw std::invalid_argument(where + "value " + std::to_string(k) + " = " +
                                  continuation_internal::quoted(values[k]) + " is not finite");
    }
  }
  for (std::size_t j = 0; j < points.size(); ++j) {
    for (std::size_t k = j + 1; k < points.size(); ++k) {
      if (points[j] == points[k]) {
        throw std::invalid_argument(where + "points " + std::to_string(j) + " and " + std::to_string(k) +
                                    " coincide");
      }
    }
  }

  // The unchecked recursion, level by level, with the checks between levels.
  std::vector<value_type> g(values.begin(), values.end());
  const value_type zero{Real(0), Real(0)};
  std::size_t levels = g.size();
  for (std::size_t p = 0; p < g.size(); ++p) {
    if (p > 0) continuation_internal::thiele_level<Real>(points_, g, p);
    for (std::size_t i = p; i < g.size(); ++i) {
      if (!continuation_internal::finite(g[i])) {
        throw PadeBreakdown(where + "the recursion breaks down at level " + std::to_string(p) + ": g_" +
                                std::to_string(p) + "(z_" + std::to_string(i) +
                                ") is not finite (the data need more precision, or are not a continued "
                                "fraction of this form)",
                            p, i);
      }
    }
    if (g[p] == zero) {
      const auto nonzero = std::find_if(g.begin() + static_cast<std::ptrdiff_t>(p) + 1, g.end(),
                                        [&](const value_type& v) { return v != zero; });
      if (nonzero != g.end()) {
        const auto i = static_cast<std::size_t>(nonzero - g.begin());
        throw PadeBreakdown(where + "the recursion breaks down at level " + std::to_string(p) + ": a_" +
                                std::to_string(p) + " is exactly zero but g_" + std::to_string(p) + "(z_" +
                                std::to_string(i) + ") is not, so the fraction cannot reach point " +
                                std::to_string(i) + " (reorder the points)",
                            p, i);
      }
      // The data are the fraction of p levels exactly (p = 0: all values zero).
      levels = std::max<std::size_t>(p, 1);
      break;
    }
  }
  g.resize(levels);
  coefficients_ = std::move(g);
}

template <class Real>
auto PadeFraction<Real>::numerator(const value_type& w) const -> value_type {
  // A_{-1} = 1, A_0 = 0, A_1 = a0, A_n = A_{n-1} + a_{n-1} (w - z_{n-2}) A_{n-2}.
  value_type previous{Real(0), Real(0)};
  value_type current = coefficients_[0];
  for (std::size_t n = 2; n <= coefficients_.size(); ++n) {
    const value_type next = current + coefficients_[n - 1] * (w - points_[n - 2]) * previous;
    previous = current;
    current = next;
  }
  return current;
}

template <class Real>
void PadeFraction<Real>::denominator_and_derivative(const value_type& w, value_type& b, value_type& db,
                                                    Real& size) const {
  // B_{-1} = 0, B_0 = 1, B_1 = 1, B_n = B_{n-1} + a_{n-1} (w - z_{n-2}) B_{n-2}.
  using std::abs;
  const auto norm = [](const value_type& v) { return Real(abs(v.real()) + abs(v.imag())); };
  value_type previous{Real(1), Real(0)};
  value_type current{Real(1), Real(0)};
  value_type d_previous{Real(0), Real(0)};
  value_type d_current{Real(0), Real(0)};
  Real size_previous(1), size_current(1);
  for (std::size_t n = 2; n <= coefficients_.size(); ++n) {
    const value_type& a = coefficients_[n - 1];
    const value_type factor = a * (w - points_[n - 2]);
    const value_type next = current + factor * previous;
    const value_type d_next = d_current + a * previous + factor * d_previous;
    const Real size_next = size_current + norm(factor) * size_previous;
    previous = current;
    current = next;
    d_previous = d_current;
    d_current = d_next;
    size_previous = size_current;
    size_current = size_next;
  }
  b = current;
  db = d_current;
  size = size_current;
}

template <class Real>
auto PadeFraction<Real>::denominator(const value_type& w) const -> value_type {
  value_type b, db;
  Real size{};
  denominator_and_derivative(w, b, db, size);
  return b;
}

template <class Real>
auto PadeFraction<Real>::poles() const -> std::vector<value_type> {
  // Monomial coefficients of B, only for its degree and a bound on its roots.
  std::vector<value_type> previous{value_type{Real(1), Real(0)}};
  std::vector<value_type> current{value_type{Real(1), Real(0)}};
  for (std::size_t n = 2; n <= coefficients_.size(); ++n) {
    const value_type& a = coefficients_[n - 1];
    const value_type& z = points_[n - 2];
    std::vector<value_type> next(std::max(current.size(), previous.size() + 1), value_type{Real(0), Real(0)});
    for (std::size_t k = 0; k < current.size(); ++k) next[k] = next[k] + current[k];
    for (std::size_t k = 0; k < previous.size(); ++k) {
      next[k + 1] = next[k + 1] + a * previous[k];
      next[k] = next[k] - a * z * previous[k];
    }
    previous = std::move(current);
    current = std::move(next);
  }
  const value_type zero{Real(0), Real(0)};
  std::size_t degree = current.size() - 1;
  while (degree > 0 && current[degree] == zero) --degree;
  if (degree == 0) return {};

  // Fujiwara's bound 2 max_k |c_{d-k} / c_d|^(1/k) on the roots, in double
  // (only the starting circle depends on it).
  using std::abs;
  const double lead = static_cast<double>(abs(current[degree].real()) + abs(current[degree].imag()));
  double radius = 0;
  for (std::size_t k = 1; k <= degree; ++k) {
    const double c = static_cast<double>(abs(current[degree - k].real()) + abs(current[degree - k].imag()));
    const double term = std::pow(c / lead, 1.0 / static_cast<double>(k));
    if (std::isfinite(term)) radius = std::max(radius, 2 * term);
  }
  if (!(radius > 0) || !std::isfinite(radius)) radius = 1;

  std::vector<value_type> roots(degree);
  for (std::size_t j = 0; j < degree; ++j) {
    const double angle = 2 * 3.141592653589793 * static_cast<double>(j) / static_cast<double>(degree) + 0.4;
    roots[j] = value_type{Real(radius * std::cos(angle)), Real(radius * std::sin(angle))};
  }
  const Real tolerance = Real(4) * epsilon_like(current[0].real());
  const Real bound_factor = Real(4 * static_cast<int>(coefficients_.size())) * epsilon_like(current[0].real());
  std::vector<bool> converged(degree, false);
  const value_type one{Real(1), Real(0)};
  for (int sweep = 0; sweep < 500; ++sweep) {
    bool all = true;
    for (std::size_t j = 0; j < degree; ++j) {
      if (converged[j]) continue;
      value_type b, db;
      Real size{};
      denominator_and_derivative(roots[j], b, db, size);
      // Converged once B is as small as its rounding error can make it: the
      // root is then an exact root of a fraction within rounding of this one.
      if (b == zero || abs(b.real()) + abs(b.imag()) <= bound_factor * size) {
        converged[j] = true;
        continue;
      }
      const value_type ratio = smith_divide(b, db);
      value_type sum = zero;
      for (std::size_t k = 0; k < degree; ++k) {
        if (k != j) sum = sum + smith_divide(one, roots[j] - roots[k]);
      }
      const value_type step = smith_divide(ratio, one - ratio * sum);
      if (!continuation_internal::finite(step)) {
        converged[j] = true;  // left where it is rather than sent to infinity
        continue;
      }
      roots[j] = roots[j] - step;
      const Real magnitude = abs(roots[j].real()) + abs(roots[j].imag());
      if (abs(step.real()) + abs(step.imag()) <= tolerance * magnitude) {
        converged[j] = true;
      } else {
        all = false;
      }
    }
    if (all) break;
  }
  std::sort(roots.begin(), roots.end(), [](const value_type& x, const value_type& y) {
    return x.real() < y.real() || (x.real() == y.real() && x.imag() < y.imag());
  });
  return roots;
}

template <class Real>
auto PadeFraction<Real>::residues(std::span<const value_type> poles) const -> std::vector<value_type> {
  std::vector<value_type> result;
  result.reserve(poles.size());
  for (const value_type& p : poles) {
    value_type b, db;
    Real size{};
    denominator_and_derivative(p, b, db, size);
    result.push_back(smith_divide(numerator(p), db));
  }
  return result;
}

}  // namespace lindhard
