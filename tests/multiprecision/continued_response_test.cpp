#include <lindhard/multiprecision/continued_response.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>
#include <lindhard/studies/continued_response.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"
#include "studies/continuation_support.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

using test::half_filled;
using test::real_axis;

// The number of distinct excitation energies e(k+q) - e(k) carrying weight,
// counted directly in long double: chi0 = sum over them of r / (z - E), a
// rational function of degree [P-1/P], which 2P points determine.
int distinct_excitations(const ModelParameters& p, double qx, double qy) {
  using ld = long double;
  const int l = p.lattice_size;
  const auto band = [&](ld kx, ld ky) { return test::band_ld(p, kx, ky); };
  const auto fermi = [&](ld e) { return test::fermi_ld(p, e); };
  const ld step = 2 * test::pi_ld / l;
  std::vector<ld> energies;
  for (int i = 0; i < l; ++i) {
    for (int j = 0; j < l; ++j) {
      const ld e_k = band(i * step, j * step), e_kq = band(i * step + qx, j * step + qy);
      if (std::abs(fermi(e_kq) - fermi(e_k)) > 1e-12L) energies.push_back(e_kq - e_k);
    }
  }
  std::sort(energies.begin(), energies.end());
  int count = 0;
  for (std::size_t i = 0; i < energies.size(); ++i) {
    if (i == 0 || energies[i] - energies[i - 1] > 1e-9L) ++count;
  }
  return count;
}

// With at least 2P bosonic points and enough precision the fraction is chi0
// itself, so what is left is rounding: the continued values and the long
// double reference are each rounded to double, |chi0| <= ~1 here, so the floor
// is a few 1e-16; 1e-13 leaves room for the digits the data and the fit lose
// at 128-160 bits (measured 2e-16 and 2.5e-15), and is twelve orders below
// the O(1) error of too few points or double data.
TEST(ContinuedChi0, MatchesTheExactRealAxisResponseWithEnoughPointsAndPrecision) {
  struct Case {
    const char* name;
    double qx, qy;
    int bits;
  };
  for (const Case c : {Case{"(pi, pi)", pi, pi, 128}, Case{"(pi/2, pi/4)", pi / 2, pi / 4, 160}}) {
    SCOPED_TRACE(c.name);
    const ModelParameters p = half_filled(8, 10);
    const int poles = distinct_excitations(p, c.qx, c.qy);
    EXPECT_LT(poles, 16);  // the test's sizes rely on it
    const auto w = real_axis(8, 81, 0.05);
    const auto r = continued_chi0(p, c.qx, c.qy, 2 * poles, c.bits, w);
    EXPECT_LT(r.max_error, 1e-13) << poles << " poles";
    EXPECT_LE(r.l1_error, 16 * r.max_error);
    EXPECT_TRUE(r.causality_violations.empty());
    EXPECT_EQ(r.n_points, 2 * poles);
    EXPECT_EQ(r.precision_bits, c.bits);
    // Too few points: the fraction cannot hold every pole.
    const auto few = continued_chi0(p, c.qx, c.qy, 2 * poles - 6, c.bits, w);
    EXPECT_GT(few.max_error, 1e-3);
  }
}

TEST(ContinuedChi0, DataInDoubleSpoilTheContinuationWhateverItsLength) {
  const ModelParameters p = half_filled(8, 10);
  const auto w = real_axis(8, 41, 0.05);
  const auto r = continued_chi0(p, pi, pi, 32, 53, w);
  EXPECT_GT(r.max_error, 0.1);
  // And it shows without the reference: Im chi0 takes the wrong sign.
  EXPECT_FALSE(r.causality_violations.empty());
  // The exact side does not depend on the precision of the fit.
  const auto r128 = continued_chi0(p, pi, pi, 32, 128, w);
  EXPECT_EQ(r.exact, r128.exact);
  EXPECT_LT(r128.max_error, 1e-13);
}

TEST(ContinuedChi0, ErrorFiguresAreThoseOfTheReturnedValues) {
  // Too few points, so that the errors are visible; frequencies out of order.
  const ModelParameters p = half_filled(6, 2.7);
  const std::vector<complex> w = {{1.0, 0.1}, {-2.0, 0.1}, {0.5, 0.1}, {3.0, 0.1}};
  const auto r = continued_chi0(p, pi / 3, 0, 4, 64, w);
  std::vector<double> e;
  for (std::size_t i = 0; i < w.size(); ++i) e.push_back(std::abs(r.continued[i] - r.exact[i]));
  EXPECT_NEAR(r.max_error, *std::max_element(e.begin(), e.end()), 1e-15);
  // Trapezoids over Re w in order: -2, 0.5, 1, 3.
  const double l1 = 0.5 * (2.5 * (e[1] + e[2]) + 0.5 * (e[2] + e[0]) + 2.0 * (e[0] + e[3]));
  EXPECT_NEAR(r.l1_error, l1, 1e-14);
  EXPECT_GT(r.max_error, 1e-6);
  // The exact side is the model's sum at w.
  EXPECT_NEAR(std::abs(r.exact[2] - bare_susceptibility(p, pi / 3, 0, w[2])), 0, 1e-15);
}

// The built-in types are the MPFR instance at their own width: the entry point
// hands 53 and 64 bits to double and long double, and MultiprecisionReal with
// as many bits, rounding every operation to nearest as they do, computes
// the same numbers up to the last bits of cos and exp (correctly rounded in
// MPFR, within an ulp in a C library), which the 8-point fit would amplify to
// about its own error (2.7e-10 in double, 8e-14 in long double). Measured with
// glibc on x86-64: identical bit for bit; the bounds allow another C library
// its ulp, and a wrong factor anywhere would be O(1).
TEST(ContinuedChi0, BuiltinTypesAgreeWithMultiprecisionAtTheirWidth) {
  ModelParameters p;
  p.lattice_size = 4;
  p.beta = 2.5;
  p.next_hopping = -0.3;
  p.energy_offset = 0.2;
  p.chemical_potential = -0.1;
  const auto w = real_axis(6, 25, 0.1);
  struct Case {
    int bits;
    ContinuedResponse (*builtin)(const ModelParameters&, double, double, int, std::span<const complex>);
    double tolerance;
  };
  for (const Case c : {Case{53, &continued_chi0<double>, 1e-9}, Case{64, &continued_chi0<long double>, 1e-12}}) {
    SCOPED_TRACE(c.bits);
    const ContinuedResponse typed = c.builtin(p, pi, pi, 8, w);
    const ContinuedResponse picked = continued_chi0(p, pi, pi, 8, c.bits, w);
    EXPECT_EQ(picked.continued, typed.continued);
    EXPECT_EQ(picked.precision_bits, c.bits);
    ContinuedResponse wide;
    {
      const WorkingPrecision scope(c.bits);
      wide = continued_chi0<MultiprecisionReal>(p, pi, pi, 8, w);
    }
    EXPECT_EQ(wide.precision_bits, c.bits);
    EXPECT_EQ(wide.exact, typed.exact);
    double largest = 0, difference = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      largest = std::max(largest, std::abs(typed.exact[i]));
      difference = std::max(difference, std::abs(wide.continued[i] - typed.continued[i]));
    }
    EXPECT_LE(difference, c.tolerance * (c.bits > 53 ? test::long_double_slack() : 1.0) * largest);
    EXPECT_EQ(wide.causality_violations, typed.causality_violations);
  }
}

TEST(ContinuedChi0, InvalidInputIsRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<complex> w = {{0.5, 0.05}};
  const std::vector<complex> bad_w = {{0.5, 0.05}, {nan, 0.05}};
  ModelParameters bad_beta = half_filled(4, 10);
  bad_beta.beta = -1;
  ModelParameters bad_size = half_filled(4, 10);
  bad_size.lattice_size = 0;
  struct Case {
    const char* name;
    ModelParameters p;
    double qx;
    int n, bits;
    std::vector<complex> w;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"beta", bad_beta, pi, 4, 128, w, "beta"},
      {"lattice size", bad_size, pi, 4, 128, w, "lattice_size"},
      {"q", half_filled(4, 10), nan, 4, 128, w, "q = (nan, 0) is not finite"},
      {"no points", half_filled(4, 10), pi, 0, 128, w, "n_points = 0"},
      {"too many points", half_filled(4, 10), pi, CONTINUATION_MAX_POINTS + 1, 128, w, "n_points = 1025"},
      {"precision low", half_filled(4, 10), pi, 4, 52, w, "precision_bits = 52"},
      {"precision high", half_filled(4, 10), pi, 4, 4097, w, "precision_bits = 4097"},
      {"w", half_filled(4, 10), pi, 4, 128, bad_w, "w[1] = (nan, 0.05) is not finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)continued_chi0(c.p, c.qx, 0.0, c.n, c.bits, c.w);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // At q = 0 every Matsubara value is zero: the fraction is identically zero,
  // which is the exact answer, not an error.
  const auto zero = continued_chi0(half_filled(4, 10), 0, 0, 6, 128, w);
  EXPECT_EQ(zero.coefficient_count, 1u);
  EXPECT_EQ(zero.max_error, 0.0);
}

}  // namespace
}  // namespace lindhard
