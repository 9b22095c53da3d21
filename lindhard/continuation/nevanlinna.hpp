// Nevanlinna-Pick interpolation with its Weyl disk: every causal function
// through the data, and the disk its values fill at each w.
//
// F is a Nevanlinna function when it is analytic in the upper half plane with
// Im F >= 0 there. Two kinds of data become one:
//   fermion: G with -G Nevanlinna (a Green's function, Im G(w + i0) <= 0);
//            F = -G at points z_k, Im z_k > 0.
//   boson:   chi with chi(z) = sum_j r_j / (z - E_j), r_j E_j <= 0 (the sign of
//            every response of this library, continuation/causality.hpp);
//            then F(z) = (chi(z) - chi(0)) / z = sum_j (r_j / E_j) / (z - E_j)
//            is Nevanlinna. The data are chi(0) at z_0 = 0 and chi at
//            z_1 .. z_N in the upper half plane; chi(w) = chi(0) + w F(w).
//
// Pick criterion: points and values admit a Nevanlinna interpolant iff the
// Pick matrix P_ij = (F_i - conj F_j) / (z_i - conj z_j) is positive
// semidefinite. It is tested by a Cholesky factorisation in Real.
//
// Schur's algorithm: theta = (F - i) / (F + i) maps the values into the closed
// unit disk. With h_k(z) = (z - z_k) / (z - conj z_k) and the Schur parameter
// g_k = theta_k(z_k), Schur's lemma writes every Schur function through the
// data as
//   theta_k(z) = (h_k(z) theta_{k+1}(z) + g_k) / (conj(g_k) h_k(z) theta_{k+1}(z) + 1),
// theta_{k+1} again an arbitrary Schur function; the level step
//   theta_{k+1}(z_i) = (theta_k(z_i) - g_k) / (h_k(z_i) (1 - conj(g_k) theta_k(z_i)))
// is a continued-fraction recursion like Thiele's. After N levels theta_N is
// free, and its values at w fill the closed unit disk; their image through the
// N Mobius maps and back to F is the Weyl disk at w. The interpolant of
// theta_N = 0 is a rational Nevanlinna function of degree N (the value
// returned); the disk's centre is the image of theta_N(w) = the point inverse
// to the pole of the composed map, which depends on w and is no analytic
// function of it.
//
// The data's own error. Each value comes with an absolute error bound (for
// data rounded to double, half an ulp: 2^-53 |value|). The bound goes through
// the Schur recursion to first order (the partial derivatives of the level
// step in theta and in g, plus a few units of Real's rounding per step), giving
// a bound e_k on each g_k. A level whose g_k cannot be told from the unit
// circle (|g_k| + e_k >= 1) ends the recursion: later levels would divide by
// 1 - conj(g_k) theta, which the data do not determine. Points after it carry
// no information at the data's precision (their consistency is still tested
// by the Pick matrix). At w the disk is built from the inside out: the unit
// disk, through each level's Mobius map (a disk goes to a disk), widened by
// e_k times the largest derivative of the map in g over that disk; a disk that
// is not smaller than the unit disk is replaced by it (theta_k(w) lies in
// both). The maps keep inclusion, so more points never widen a disk, up to how
// far a disk pokes out of the unit disk.
// The bound is first order in the data's error: rigorous as the error goes to
// zero, and tested against the exact lattice response (docs/continuation.md).
#pragma once

#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/numeric/complex_division.hpp>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lindhard {

enum class NevanlinnaStatistics { boson, fermion };

// The Weyl disk at one w, in the plane of the data (G for fermions, chi for
// bosons): value is the interpolant with theta_N = 0 (causal, analytic in w);
// every interpolant of the data within their error bounds lies in the disk
// |x - centre| <= radius (radius = +inf when the data leave w undetermined).
template <class Real>
struct WeylDisk {
  std::complex<Real> value;
  std::complex<Real> centre;
  Real radius;
};

namespace continuation_internal {

template <class Real>
[[nodiscard]] Real modulus(const std::complex<Real>& z) {
  using std::hypot;
  return hypot(z.real(), z.imag());
}

template <class Real>
[[nodiscard]] Real modulus_squared(const std::complex<Real>& z) {
  return z.real() * z.real() + z.imag() * z.imag();
}

template <class Real>
[[nodiscard]] std::complex<Real> conjugate(const std::complex<Real>& z) {
  return {z.real(), -z.imag()};
}

// A disk in the theta plane.
template <class Real>
struct SchurDisk {
  std::complex<Real> centre;
  Real radius;
};

}  // namespace continuation_internal

// The interpolation of one data set, over one number type (double and long
// double here, MultiprecisionReal in <lindhard/multiprecision/nevanlinna.hpp>).
// points, values: as above, of one length (boson: points[0] = 0 exactly, and
// at least one more point; fermion: at least one point); every other point
// finite with Im > 0, all distinct; values finite. errors: an absolute bound
// on each value's error, of the same length, finite and >= 0; empty means the
// values are exact to Real's rounding (epsilon |value|).
// std::invalid_argument for any of these, and when the Pick matrix fails the
// test: the message names the first point k at which the matrix of points
// 0..k is not positive semidefinite, even with every entry moved by what the
// errors and Real's rounding allow (its Frobenius norm added to the diagonal;
// Weyl's inequality: no data within the bounds can then be causal).
// For MultiprecisionReal, data carry their precision (set WorkingPrecision
// when making them and when evaluating).
template <class Real>
class NevanlinnaInterpolation {
 public:
  using real_type = Real;
  using value_type = std::complex<Real>;

  NevanlinnaInterpolation(std::span<const value_type> points, std::span<const value_type> values,
                          std::span<const Real> errors, NevanlinnaStatistics statistics);

  // Number of points given, and of Schur levels the data determine (<= the
  // points in the upper half plane).
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t levels() const { return schur_.size(); }
  [[nodiscard]] NevanlinnaStatistics statistics() const { return statistics_; }

  // The interpolant with theta_N = 0 at w.
  [[nodiscard]] value_type operator()(const value_type& w) const { return disk(w).value; }

  // The Weyl disk at w (see WeylDisk). Im w >= 0 (on the real axis the
  // interpolant's boundary value and a disk that is usually unbounded);
  // std::invalid_argument for w not finite or below the real axis.
  [[nodiscard]] WeylDisk<Real> disk(const value_type& w) const;

 private:
  NevanlinnaStatistics statistics_;
  std::size_t size_;
  value_type static_value_;  // chi(0) for bosons
  Real static_error_;
  std::vector<value_type> nodes_;     // z_k of the Schur levels
  std::vector<value_type> schur_;     // g_k
  std::vector<Real> schur_errors_;    // e_k
};

extern template class NevanlinnaInterpolation<double>;
extern template class NevanlinnaInterpolation<long double>;

// ---------------------------------------------------------------------------

template <class Real>
NevanlinnaInterpolation<Real>::NevanlinnaInterpolation(std::span<const value_type> points,
                                                       std::span<const value_type> values,
                                                       std::span<const Real> errors,
                                                       NevanlinnaStatistics statistics)
    : statistics_(statistics), size_(points.size()), static_value_(Real(0), Real(0)), static_error_(0) {
  using std::abs;
  using std::isfinite;
  using std::sqrt;
  const std::string where = "lindhard::NevanlinnaInterpolation: ";
  const bool boson = statistics == NevanlinnaStatistics::boson;
  const std::size_t first = boson ? 1 : 0;
  if (values.size() != points.size()) {
    throw std::invalid_argument(where + "got " + std::to_string(points.size()) + " points but " +
                                std::to_string(values.size()) + " values");
  }
  if (!errors.empty() && errors.size() != points.size()) {
    throw std::invalid_argument(where + "got " + std::to_string(points.size()) + " points but " +
                                std::to_string(errors.size()) + " error bounds");
  }
  if (points.size() < first + 1) {
    throw std::invalid_argument(where + (boson ? "bosonic data need z = 0 and at least one point above the real axis"
                                               : "needs at least one point"));
  }
  const Real zero(0);
  if (boson && !(points[0].real() == zero && points[0].imag() == zero)) {
    throw std::invalid_argument(where + "bosonic data start at z = 0 (chi(0)), got point 0 = " +
                                continuation_internal::quoted(points[0]));
  }
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (!continuation_internal::finite(values[k])) {
      throw std::invalid_argument(where + "value " + std::to_string(k) + " = " + continuation_internal::quoted(values[k]) +
                                  " is not finite");
    }
    if (!errors.empty() && !(isfinite(errors[k]) && errors[k] >= zero)) {
      throw std::invalid_argument(where + "error bound " + std::to_string(k) + " = " +
                                  std::to_string(static_cast<double>(errors[k])) +
                                  " is not a finite number >= 0");
    }
    if (k < first) continue;
    if (!continuation_internal::finite(points[k]) || !(points[k].imag() > zero)) {
      throw std::invalid_argument(where + "point " + std::to_string(k) + " = " + continuation_internal::quoted(points[k]) +
                                  " is not finite and above the real axis");
    }
    for (std::size_t j = first; j < k; ++j) {
      if (points[j] == points[k]) {
        throw std::invalid_argument(where + "points " + std::to_string(j) + " and " + std::to_string(k) +
                                    " coincide");
      }
    }
  }

  const Real epsilon = epsilon_like(values[0].real());
  const auto error_of = [&](std::size_t k) {
    return errors.empty() ? Real(epsilon * continuation_internal::modulus(values[k])) : errors[k];
  };
  // The Nevanlinna data F_k at z_k, with their error bounds.
  const std::size_t n = points.size() - first;
  std::vector<value_type> z(points.begin() + static_cast<std::ptrdiff_t>(first), points.end());
  std::vector<value_type> f(n);
  std::vector<Real> fe(n);
  if (boson) {
    static_value_ = values[0];
    static_error_ = error_of(0);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (boson) {
      f[k] = smith_divide(value_type(values[k + 1] - values[0]), z[k]);
      fe[k] = (error_of(k + 1) + static_error_) / continuation_internal::modulus(z[k]) + Real(4) * epsilon * continuation_internal::modulus(f[k]);
    } else {
      f[k] = -values[k];
      fe[k] = error_of(k);
    }
  }

  // Pick test: Cholesky of P + s I, s the Frobenius norm of the entrywise
  // bound (e_i + e_j) / |z_i - conj z_j| + (n + 2) epsilon sqrt(|P_ii P_jj|)
  // (the data's error, and the backward error of the factorisation). Only the
  // lower triangle is kept.
  std::vector<value_type> l(n * (n + 1) / 2);
  const auto at = [&](std::size_t i, std::size_t j) -> value_type& { return l[i * (i + 1) / 2 + j]; };
  std::vector<Real> diagonal(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      at(i, j) = smith_divide(value_type(f[i] - continuation_internal::conjugate(f[j])), value_type(z[i] - continuation_internal::conjugate(z[j])));
    }
    diagonal[i] = abs(at(i, i).real());
  }
  Real shift2(0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Real e = (fe[i] + fe[j]) / continuation_internal::modulus(value_type(z[i] - continuation_internal::conjugate(z[j]))) +
                     Real(double(n + 2)) * epsilon * sqrt(diagonal[i] * diagonal[j]);
      shift2 = shift2 + e * e;
    }
  }
  const Real shift = sqrt(shift2);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      // s = P_kj - sum_m L_km conj(L_jm), in real parts (fewer temporaries
      // for a multiprecision Real).
      Real sr = at(k, j).real(), si = at(k, j).imag();
      for (std::size_t m = 0; m < j; ++m) {
        const value_type& a = at(k, m);
        const value_type& b = at(j, m);
        sr -= a.real() * b.real() + a.imag() * b.imag();
        si -= a.imag() * b.real() - a.real() * b.imag();
      }
      at(k, j) = value_type(sr / at(j, j).real(), si / at(j, j).real());
    }
    Real d = at(k, k).real() + shift;
    for (std::size_t m = 0; m < k; ++m) d = d - continuation_internal::modulus_squared(at(k, m));
    if (!(d > zero) || !isfinite(d)) {
      const std::size_t named = k + first;
      throw std::invalid_argument(
          where + "the data admit no causal interpolant: the Pick matrix of points " + std::to_string(first) +
          " .. " + std::to_string(named) + " is not positive semidefinite within the data's error; point " +
          std::to_string(named) + " (z = " + continuation_internal::quoted(points[named]) + ", value " +
          continuation_internal::quoted(values[named]) + ") is the first that fails" +
          (boson ? " (bosonic data need Im chi(w) >= 0 for Re w > 0, i.e. chi(0) >= chi(i nu) on the axis)"
                 : " (Green's function data need Im G <= 0 above the real axis)"));
    }
    at(k, k) = value_type(sqrt(d), zero);
  }
  l = {};

  // Schur recursion with the first-order error bounds.
  const value_type one(Real(1), zero);
  const value_type i_unit(zero, Real(1));
  std::vector<value_type> theta(n);
  std::vector<Real> te(n);
  for (std::size_t k = 0; k < n; ++k) {
    const value_type plus = f[k] + i_unit;
    theta[k] = smith_divide(value_type(f[k] - i_unit), plus);
    te[k] = Real(2) * fe[k] / continuation_internal::modulus_squared(plus) + Real(8) * epsilon;
  }
  for (std::size_t k = 0; k < n; ++k) {
    value_type g = theta[k];
    Real ge = te[k];
    Real gm = continuation_internal::modulus(g);
    if (!continuation_internal::finite(g) || !(gm - ge < Real(1))) break;
    if (!(gm < Real(1))) {
      // On or past the circle by less than its error: drawn just inside, the
      // move counted in its error.
      const Real inside = Real(1) - Real(4) * epsilon;
      ge = ge + (gm - inside);
      g = value_type(g.real() * inside / gm, g.imag() * inside / gm);
      gm = inside;
    }
    nodes_.push_back(z[k]);
    schur_.push_back(g);
    schur_errors_.push_back(ge);
    // g_k indistinguishable from the circle: the data determine the function
    // (theta_k is then a unimodular constant, the Pick matrix singular), and
    // later levels would divide by what the data do not determine.
    if (!(gm + ge < Real(1))) break;
    const value_type gc = continuation_internal::conjugate(g);
    const Real contraction = Real(1) - gm * gm;
    for (std::size_t i = k + 1; i < n; ++i) {
      const value_type h = smith_divide(value_type(z[i] - z[k]), value_type(z[i] - continuation_internal::conjugate(z[k])));
      const value_type d = one - gc * theta[i];
      const value_type next = smith_divide(value_type(theta[i] - g), value_type(h * d));
      const Real hm = continuation_internal::modulus(h);
      const Real dm = continuation_internal::modulus(d);
      const Real tm = continuation_internal::modulus(theta[i]);
      const Real propagated =
          (contraction * te[i] / (dm * dm) + ge * (Real(1) / dm + tm * continuation_internal::modulus(value_type(theta[i] - g)) / (dm * dm))) / hm;
      const Real rounding = epsilon * (Real(8) * (tm + gm) / (hm * dm) + Real(8) * continuation_internal::modulus(next));
      theta[i] = next;
      te[i] = propagated + rounding;
    }
  }
}

template <class Real>
WeylDisk<Real> NevanlinnaInterpolation<Real>::disk(const value_type& w) const {
  const Real zero(0);
  if (!continuation_internal::finite(w) || w.imag() < zero) {
    throw std::invalid_argument("lindhard::NevanlinnaInterpolation::disk: w = " + continuation_internal::quoted(w) +
                                " is not finite and on or above the real axis");
  }
  if (statistics_ == NevanlinnaStatistics::boson && w.real() == zero && w.imag() == zero) {
    return {static_value_, static_value_, static_error_};
  }
  const Real epsilon = epsilon_like(w.real());
  const value_type one(Real(1), zero);
  const value_type i_unit(zero, Real(1));
  const Real infinity = std::numeric_limits<double>::infinity();
  // theta_N = 0 for the value; the unit disk for the Weyl disk; inside out.
  value_type x(zero, zero);
  continuation_internal::SchurDisk<Real> c{value_type(zero, zero), Real(1)};
  for (std::size_t k = schur_.size(); k-- > 0;) {
    const value_type& g = schur_[k];
    const value_type gc = continuation_internal::conjugate(g);
    const Real gm = continuation_internal::modulus(g);
    const value_type h = smith_divide(value_type(w - nodes_[k]), value_type(w - continuation_internal::conjugate(nodes_[k])));
    const value_type y = h * x;
    x = smith_divide(value_type(y + g), value_type(gc * y + one));
    // The disk yc + yr u, |u| <= 1, through y -> (y + g) / (conj(g) y + 1):
    // centre ((yc + g)(1 + g conj yc) - g yr^2) / q, radius yr (1 - |g|^2) / q,
    // q = |1 + conj(g) yc|^2 - |g|^2 yr^2.
    const value_type yc = h * c.centre;
    const Real yr = continuation_internal::modulus(h) * c.radius;
    const Real q = continuation_internal::modulus_squared(value_type(one + gc * yc)) - gm * gm * yr * yr;
    const Real s = continuation_internal::modulus(yc) + yr;
    const Real m = Real(1) - gm * s;
    continuation_internal::SchurDisk<Real> next{value_type(zero, zero), Real(1)};
    if (q > zero && m > zero) {
      const value_type numerator = (yc + g) * (one + g * continuation_internal::conjugate(yc)) - g * value_type(yr * yr, zero);
      next.centre = value_type(numerator.real() / q, numerator.imag() / q);
      // Widened by e_k times the largest |dT/dg| + |dT/d conj g| over the disk.
      next.radius = yr * (Real(1) - gm * gm) / q + schur_errors_[k] * (Real(1) / m + s * (s + gm) / (m * m)) +
                    Real(8) * epsilon;
    }
    // theta_k(w) lies in the unit disk too: a disk no smaller is replaced by
    // it (one that only pokes out of it is kept, so that a level the data
    // fix to the circle's width keeps its small disk).
    if (!(next.radius < Real(1)) || !continuation_internal::finite(next.centre)) next = {value_type(zero, zero), Real(1)};
    c = next;
  }
  // Back to F = i (1 + theta) / (1 - theta); the disk c + r u maps to the
  // disk of centre i ((1 + c)(1 - conj c) + r^2) / q, radius 2 r / q,
  // q = |1 - c|^2 - r^2 (unbounded when the disk reaches theta = 1).
  const value_type value_f = i_unit * smith_divide(value_type(one + x), value_type(one - x));
  value_type centre_f = value_f;
  Real radius_f = infinity;
  const Real q = continuation_internal::modulus_squared(value_type(one - c.centre)) - c.radius * c.radius;
  if (q > zero) {
    const value_type numerator = i_unit * ((one + c.centre) * (one - continuation_internal::conjugate(c.centre)) +
                                           value_type(c.radius * c.radius, zero));
    centre_f = value_type(numerator.real() / q, numerator.imag() / q);
    radius_f = Real(2) * c.radius / q;
    // The evaluation's own rounding: a few units per level.
    radius_f = radius_f + Real(double(4 * schur_.size() + 16)) * epsilon *
                              (continuation_internal::modulus(centre_f) + radius_f);
  }
  if (statistics_ == NevanlinnaStatistics::fermion) return {-value_f, -centre_f, radius_f};
  return {static_value_ + w * value_f, static_value_ + w * centre_f,
          continuation_internal::modulus(w) * radius_f + static_error_};
}

}  // namespace lindhard
