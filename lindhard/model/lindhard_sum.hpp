// The model's formulas over any real number type: double for the library's
// functions, long double and multiprecision types for the continuation that
// needs more digits than double holds. One home for every formula; the double
// instances are the arithmetic of classic/model.hpp, operation for operation.
//
// Real must behave like a floating-point type: + - * /, comparisons, and cos,
// exp, abs found by argument-dependent lookup or in std. Nothing here validates
// its arguments (see model/parametric.hpp for the checked functions).
#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>

#include <lindhard/model/parametric.hpp>
#include <lindhard/numeric/complex_division.hpp>

namespace lindhard {

// eps from the two cosines: 2t (cx + cy) [+ 4t' cx cy] + offset - mu, in this
// order. The next-neighbour term is left out when t' = 0, so that the sum is
// exactly the nearest-neighbour band's, signed zeros included.
template <class Real>
[[nodiscard]] Real band_from_cosines(const ModelParameters& p, const Real& cos_x, const Real& cos_y) {
  Real e = (Real(2.0) * Real(p.hopping)) * (cos_x + cos_y);
  if (p.next_hopping != 0.0) e = e + (Real(4.0) * Real(p.next_hopping)) * (cos_x * cos_y);
  return e + Real(p.energy_offset) - Real(p.chemical_potential);
}

template <class Real>
[[nodiscard]] Real band_energy_of(const ModelParameters& p, const Real& kx, const Real& ky) {
  using std::cos;
  return band_from_cosines<Real>(p, cos(kx), cos(ky));
}

template <class Real>
[[nodiscard]] Real fermi_at(double beta, const Real& energy) {
  using std::exp;
  return Real(1.0) / (exp(Real(beta) * energy) + Real(1.0));
}

template <class Real>
[[nodiscard]] Real fermi_of(const ModelParameters& p, const Real& energy) {
  return fermi_at<Real>(p.beta, energy);
}

// The square band's energy scale without mu, 4|t| + 4|t'| + |offset|: a bound
// on |eps + mu| that each tabulated energy carries a few ulps of.
template <class Real>
[[nodiscard]] Real square_band_scale(const ModelParameters& p) {
  using std::abs;
  return Real(4.0) * abs(Real(p.hopping)) + Real(4.0) * abs(Real(p.next_hopping)) + abs(Real(p.energy_offset));
}

// The half-width below which two energies count as equal under
// DegenerateTerms::limit (see model/parametric.hpp), for a band of scale W
// (mu included) and a type whose unit roundoff is epsilon: 64 epsilon W.
template <class Real>
[[nodiscard]] Real tolerance_of_scale(const Real& scale, const Real& epsilon) {
  return Real(64.0) * epsilon * scale;
}

template <class Real>
[[nodiscard]] Real degenerate_tolerance(const ModelParameters& p, const Real& epsilon) {
  using std::abs;
  return tolerance_of_scale<Real>(square_band_scale<Real>(p) + abs(Real(p.chemical_potential)), epsilon);
}

// Adds the Lindhard term of one pair of momenta to sum:
//   [f(eps(k+q)) - f(eps(k))] / (z - (eps(k+q) - eps(k))).
// An exactly zero denominator is skipped (not added as zero, which could turn
// a -0 sum into +0); under `limit`, at z = 0, a pair degenerate to within
// `tolerance` contributes -f'(eps(k)) = beta f (1 - f) instead.
template <class Real>
void add_lindhard_term(std::complex<Real>& sum, const Real& e_kq, const Real& e_k, const Real& f_kq, const Real& f_k,
                       const std::complex<Real>& z, DegenerateTerms degenerate, const Real& beta,
                       const Real& tolerance) {
  using std::abs;
  const Real de = e_kq - e_k;
  if (degenerate == DegenerateTerms::limit && z.real() == Real(0.0) && z.imag() == Real(0.0) &&
      abs(de) <= tolerance) {
    sum += std::complex<Real>(beta * f_k * (Real(1.0) - f_k), Real(0.0));
    return;
  }
  const std::complex<Real> d = z - de;
  if (d.real() == Real(0.0) && d.imag() == Real(0.0)) return;
  const Real df = f_kq - f_k;
  sum += smith_divide(std::complex<Real>(df, Real(0.0)), d);
}

// The static term (z = 0) of a close pair, |beta (eps(k+q) - eps(k))| < 1,
// where the divided difference [f(b) - f(a)] / (a - b) cancels: each occupation carries an
// absolute error of about eps_mach, which the quotient amplifies by 1/|b - a|
// (a relative error of 1e-6 at q = 1e-6 on the rows where sin(kx) = 0, whose
// energies differ by only t q^2). Both differences are taken without
// cancellation instead:
//   f(a) - f(b) = sinh(beta (b - a)/2) / (2 cosh(beta a/2) cosh(beta b/2)),
//   cos(k + q) - cos(k) = -2 sin(k + q/2) sin(q/2),
// so the quotient keeps a few ulps whatever q. Past |beta (b - a)| = 1 the
// plain quotient's absolute error per term is at most about 2 eps_mach beta,
// a few ulps of the largest term beta/4, so the plain form stays there; sinh
// stays below sinh(1/2) here and an overflowing cosh gives the right 0. Away
// from z = 0 the terms keep the plain form (each is then within about
// eps_mach/|z| of exact, and the policies `drop` and `limit` agree bit for bit).
template <class Real>
[[nodiscard]] Real close_pair_static_term(const ModelParameters& p, const Real& kx, const Real& ky, const Real& qx,
                                          const Real& qy, const Real& e_kq, const Real& e_k) {
  using std::cos;
  using std::cosh;
  using std::sin;
  using std::sinh;
  const Real half(0.5);
  const Real dcx = Real(-2.0) * sin(kx + half * qx) * sin(half * qx);
  const Real dcy = Real(-2.0) * sin(ky + half * qy) * sin(half * qy);
  Real de = (Real(2.0) * Real(p.hopping)) * (dcx + dcy);
  if (p.next_hopping != 0.0) {
    // cx' cy' - cx cy = dcx cy' + cx dcy.
    de = de + (Real(4.0) * Real(p.next_hopping)) * (dcx * cos(ky + qy) + cos(kx) * dcy);
  }
  const Real beta(p.beta);
  // [f(b) - f(a)] / (a - b) = sinh(beta (b - a)/2) / (2 cosh cosh (b - a)).
  const Real df = sinh(half * beta * de) / (Real(2.0) * cosh(half * beta * e_k) * cosh(half * beta * e_kq));
  return de == Real(0.0) ? Real(0.0) : df / de;
}

// chi0(q, z) summed over the L x L momenta k = (i, j) 2 pi/L (i outer, j
// inner), eps(k+q) taken at cos(kx + qx), with pi given in the type's own
// precision. For double and pi = PI this is classic/model.hpp's sum. Under
// `limit` at z = 0, in double and long double, close pairs take
// close_pair_static_term; under `drop` (the original fixed-size functions)
// every term is the plain one.
template <class Real>
[[nodiscard]] std::complex<Real> lattice_susceptibility(const ModelParameters& p, const Real& pi, const Real& qx,
                                                        const Real& qy, const std::complex<Real>& z,
                                                        DegenerateTerms degenerate, const Real& epsilon) {
  const int size = p.lattice_size;
  const Real step = (Real(2.0) * pi) / (Real(double(size)) * Real(1.0));
  const Real beta(p.beta);
  const Real tolerance = degenerate_tolerance<Real>(p, epsilon);
  std::complex<Real> sum(Real(0.0), Real(0.0));
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const Real kx = Real(double(i)) * step;
      const Real ky = Real(double(j)) * step;
      const Real e_kq = band_energy_of<Real>(p, kx + qx, ky + qy);
      const Real e_k = band_energy_of<Real>(p, kx, ky);
      if constexpr (std::is_floating_point_v<Real>) {
        using std::abs;
        const Real de = e_kq - e_k;
        if (degenerate == DegenerateTerms::limit && z.real() == Real(0.0) && z.imag() == Real(0.0) &&
            abs(de) > tolerance && abs(beta * de) < Real(1.0)) {
          sum += std::complex<Real>(close_pair_static_term<Real>(p, kx, ky, qx, qy, e_kq, e_k), Real(0.0));
          continue;
        }
      }
      add_lindhard_term<Real>(sum, e_kq, e_k, fermi_of<Real>(p, e_kq), fermi_of<Real>(p, e_k), z, degenerate, beta,
                              tolerance);
    }
  }
  return sum / Real(double(size) * double(size));
}

// chi0 / (1 - U chi0) and chi0 / (1 + U chi0), U entering as the complex (U, 0).
template <class Real>
[[nodiscard]] std::complex<Real> rpa_spin_at(double hubbard_u, const std::complex<Real>& chi0) {
  const std::complex<Real> one(Real(1.0), Real(0.0));
  return smith_divide(chi0, one - std::complex<Real>(Real(hubbard_u), Real(0.0)) * chi0);
}

template <class Real>
[[nodiscard]] std::complex<Real> rpa_charge_at(double hubbard_u, const std::complex<Real>& chi0) {
  const std::complex<Real> one(Real(1.0), Real(0.0));
  return smith_divide(chi0, one + std::complex<Real>(Real(hubbard_u), Real(0.0)) * chi0);
}

template <class Real>
[[nodiscard]] std::complex<Real> rpa_spin_of(const ModelParameters& p, const std::complex<Real>& chi0) {
  return rpa_spin_at<Real>(p.hubbard_u, chi0);
}

template <class Real>
[[nodiscard]] std::complex<Real> rpa_charge_of(const ModelParameters& p, const std::complex<Real>& chi0) {
  return rpa_charge_at<Real>(p.hubbard_u, chi0);
}

}  // namespace lindhard
