/*
 * Tests a four-point continued-fraction fit. pade_coefficients turns points z and values u into
 * coefficients a, and pade_evaluate uses a together with the same z to evaluate the fraction at
 * any w. Results are checked against an exact single pole, against the fit points themselves, and
 * against a nested-division oracle in long double. A last case pins down the non-finite result
 * when all four values are equal.
 */
#include <lindhard/classic/pade.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using test::near_in_eps;

// Double-precision pi, the same literal value as the library's own beta-1 frequencies.
constexpr double pi = 3.141592653589793;

// The first four fermion Matsubara frequencies i(2n+1)pi for n = 0..3, at beta = 1.
std::array<complex, 4> matsubara_points() {
  return {complex(0, pi), complex(0, 3 * pi), complex(0, 5 * pi), complex(0, 7 * pi)};
}

// The continued fraction written out as nested divisions in long double, an
// oracle independent of the forward-series evaluation.
std::complex<long double> nested(const std::array<complex, 4>& a, const std::array<complex, 4>& z, complex w) {
  using cl = std::complex<long double>;
  // Built from the innermost level outward: a0 / (1 + a1(w - z0) / (1 + a2(w - z1) / (1 + a3(w -
  // z2)))). z[3] never enters.
  const cl wl(w);
  cl tail = 1.0L + cl(a[3]) * (wl - cl(z[2]));
  tail = 1.0L + cl(a[2]) * (wl - cl(z[1])) / tail;
  tail = 1.0L + cl(a[1]) * (wl - cl(z[0])) / tail;
  return cl(a[0]) / tail;
}

bool finite(complex v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

TEST(Pade, SinglePoleIsReproducedAwayFromThePoints) {
  // u = 1 / (w + 2) is itself a one-level fraction, so a2 vanishes and the fit
  // is exact everywhere up to rounding.
  const auto z = matsubara_points();
  std::array<complex, 4> u;
  // Exact targets, e.g. at z0 = i pi the value is 1/(2 + i pi).
  for (int k = 0; k < 4; ++k) u[k] = 1.0 / (z[k] + 2.0);
  std::array<complex, 4> a;
  pade_coefficients(z, u, a);
  // u is already a one-level fraction, so every level past a1 has nothing left to fit.
  EXPECT_LT(std::abs(a[2]), 1e-15);
  for (const complex w : {complex(0.5, 0), complex(-1.0, 0.3), complex(3.0, -2.0), complex(0, 2 * pi)}) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(near_in_eps(pade_evaluate(a, z, w), 1.0 / (w + 2.0), 16));
  }
  // Worked value: 1 / (0.5 + 2) = 0.4.
  EXPECT_NEAR(pade_evaluate(a, z, complex(0.5, 0)).real(), 0.4, 1e-15);
}

TEST(Pade, FitReproducesItsPoints) {
  const std::array<complex, 4> z = {complex(0.3, 1.1), complex(-0.8, 2.385), complex(1.7, -0.4), complex(0.1, 4.2)};
  const std::array<complex, 4> u = {complex(0.91, -0.2), complex(0.37, 0.55), complex(-1.2, 0.8), complex(0.05, 0.6)};
  std::array<complex, 4> a;
  pade_coefficients(z, u, a);
  EXPECT_EQ(a[0], u[0]);
  // From u1 = a0 / (1 + a1(z1 - z0)) with a0 = u0, solving gives a1 = (u0 - u1) / ((z1 - z0) u1),
  // up to two roundings.
  EXPECT_TRUE(near_in_eps(a[1], (u[0] - u[1]) / ((z[1] - z[0]) * u[1]), 2));

  // At z0 every term after the first is exactly zero: a0 comes back bit for bit.
  const complex at_z0 = pade_evaluate(a, z, z[0]);
  // Compared exactly, since (w - z0) is exactly zero at w = z0.
  EXPECT_EQ(at_z0.real(), a[0].real());
  EXPECT_EQ(at_z0.imag(), a[0].imag());
  for (int k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    // Deeper levels accumulate rounding, hence the looser 64-eps bound than at z0.
    EXPECT_TRUE(near_in_eps(pade_evaluate(a, z, z[k]), u[k], 64));
  }
}

TEST(Pade, EvaluationAgreesWithNestedFraction) {
  const auto z = matsubara_points();
  const std::array<complex, 4> a = {complex(0.031, 0), complex(0, -0.33), complex(0, 0.049), complex(0, -0.047)};
  for (const complex w : {complex(0.5, 0.05), complex(-3.0, 0.05), complex(0, 2.385), complex(9.0, -1.0)}) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(near_in_eps(pade_evaluate(a, z, w), nested(a, z, w), 32));
  }
}

TEST(Pade, EqualValuesGiveNonFiniteFraction) {
  const auto z = matsubara_points();
  const complex v(0.25, -0.5);
  const std::array<complex, 4> u = {v, v, v, v};
  std::array<complex, 4> a;
  pade_coefficients(z, u, a);
  EXPECT_EQ(a[0], v);
  // a1 = (v - v)/(...) is exactly zero; the levels after it then cannot be fitted and come out
  // non-finite.
  EXPECT_EQ(a[1], complex(0, 0));
  EXPECT_FALSE(finite(a[2]));
  EXPECT_FALSE(finite(a[3]));
  EXPECT_FALSE(finite(pade_evaluate(a, z, complex(0.5, 0.1))));
}

}  // namespace
}  // namespace lindhard
