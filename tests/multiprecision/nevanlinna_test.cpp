#include <lindhard/multiprecision/nevanlinna.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/multiprecision/continued_response.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>
#include <lindhard/studies/continued_response.hpp>
#include <lindhard/studies/continued_response_definition.hpp>
#include <utility>

#include "studies/continuation_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

// The exact lattice chi0 lies in the Weyl disk at every tested point. The
// judgement (ContinuedResponse::outside_disk) allows only the reference's own
// error: its long double sum and its rounding to double.
TEST(NevanlinnaChi0, ExactResponseLiesInTheDiskEverywhere) {
  // The reference is judged by long double's own rounding, which needs its digits.
  if (test::long_double_slack() > 1) GTEST_SKIP() << "long double arithmetic lacks its digits here";
  struct Case {
    int l;
    double beta, qx, qy;
  };
  const std::vector<Case> cases{{6, 3.7, 2 * pi / 3, 2 * pi / 6},
                                {8, 10.0, pi, pi},
                                {8, 10.0, pi / 2, pi / 4},
                                {12, 5.3, 2 * pi * 5 / 12, 2 * pi / 12}};
  // Near the axis, farther off, and z = 0 last (chi(0) itself, for F).
  std::vector<complex> w = test::real_axis(6.0, 97, 0.05);
  for (const complex x : test::real_axis(6.0, 25, 0.2)) w.push_back(x);
  w.emplace_back(0, 0);
  for (const Case& c : cases) {
    for (const int n : {8, 32, 64}) {
      for (const int bits : {53, 128, 256}) {
        SCOPED_TRACE("L " + std::to_string(c.l) + ", beta " + std::to_string(c.beta) + ", q (" +
                     std::to_string(c.qx) + ", " + std::to_string(c.qy) + "), N " + std::to_string(n) + ", " +
                     std::to_string(bits) + " bits");
        const ModelParameters p = test::half_filled(c.l, c.beta);
        const ContinuedResponse r = nevanlinna_chi0(p, c.qx, c.qy, n, bits, w);
        EXPECT_TRUE(r.outside_disk.empty()) << r.outside_disk.size() << " outside, first at index "
                                            << r.outside_disk[0];
        EXPECT_TRUE(std::isfinite(r.max_radius));
        EXPECT_EQ(r.precision_bits, bits);
        EXPECT_GE(r.coefficient_count, 1u);
        // F = (chi - chi(0)) / w of the theta = 0 interpolant is Nevanlinna,
        // and so is the centre's (the disk lies in the closed upper half plane of F).
        const complex chi_static = r.continued.back();
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
          const complex f = (r.continued[i] - chi_static) / w[i];
          const complex fc = (r.centre[i] - chi_static) / w[i];
          ASSERT_GE(f.imag(), -1e-13 * std::abs(f));
          ASSERT_GE(fc.imag(), -1e-13 * std::abs(fc));
        }
      }
    }
  }
}

// With the data in enough precision, points beyond twice the number of
// poles fix chi0, and the disk says so: 8 x 8 at (pi, pi) has 12 distinct
// excitation energies (docs/continuation.md), so F has 24 poles and 32 points
// at 256 bits pin chi0 to the rounding of the output. In double the same
// data leave a wide disk, which the radius reports instead of a wrong answer.
TEST(NevanlinnaChi0, TheRadiusShrinksWithPrecisionOnceThePointsSuffice) {
  const ModelParameters p = test::half_filled(8, 10.0);
  const auto w = test::real_axis(6.0, 61, 0.05);
  const ContinuedResponse precise = nevanlinna_chi0(p, pi, pi, 32, 256, w);
  EXPECT_LT(precise.max_radius, 1e-12);
  EXPECT_LT(precise.max_error, 1e-12);
  const ContinuedResponse rounded = nevanlinna_chi0(p, pi, pi, 32, 53, w);
  EXPECT_GT(rounded.max_radius, 1e3 * precise.max_radius);
  EXPECT_TRUE(rounded.outside_disk.empty());
}

// chi_s = chi0 / (1 - U chi0) below the instability (U chi0(q, 0) = 0.7) is a
// causal response too; its data are made here in 192 bits with the error of
// chi0 carried through the RPA, and the exact chi_s (long double) must lie in
// the disk.
TEST(NevanlinnaChi0, RpaSpinResponseBelowTheInstabilityLiesInTheDisk) {
  if (test::long_double_slack() > 1) GTEST_SKIP() << "long double arithmetic lacks its digits here";
  for (const int l : {6, 10}) {
    for (const double beta : {4.1, 9.0}) {
      SCOPED_TRACE("L " + std::to_string(l) + ", beta " + std::to_string(beta));
      const ModelParameters p = test::half_filled(l, beta);
      const double qx = pi, qy = pi;
      const WorkingPrecision scope(192);
      using R = MultiprecisionReal;
      using C = std::complex<R>;
      const R pi_r = R::pi();
      const R epsilon = epsilon_like(pi_r);
      const auto [chi_static, static_error] = static_chi0_nondegenerate<R>(p, pi_r, R(qx), R(qy), epsilon);
      const double u = 0.7 / chi_static.to_double();
      std::vector<C> points{C(R(0), R(0))}, values;
      std::vector<R> errors;
      const auto spin = [&](const C& chi0, const R& error) {
        const C one(R(1), R(0));
        const C denominator = one - C(R(u), R(0)) * chi0;
        values.push_back(rpa_spin_at<R>(u, chi0));
        const R d2 = denominator.real() * denominator.real() + denominator.imag() * denominator.imag();
        errors.push_back(R(2) * error / d2 + R(16) * epsilon);
      };
      spin(C(chi_static, R(0)), static_error);
      for (int m = 1; m <= 40; ++m) {
        const R nu = R(2) * pi_r * R(m) / R(beta);
        points.emplace_back(R(0), nu);
        spin(lattice_susceptibility<R>(p, pi_r, R(qx), R(qy), points.back(), DegenerateTerms::drop, epsilon),
             R(lattice_sum_error(p, nu.to_double(), epsilon.to_double())));
      }
      const NevanlinnaInterpolation<R> f(points, values, errors, NevanlinnaStatistics::boson);
      using ld = long double;
      for (const complex w : test::real_axis(6.0, 81, 0.05)) {
        const auto chi0 = lattice_susceptibility<ld>(p, std::acos(ld(-1)), ld(qx), ld(qy), std::complex<ld>(w),
                                                     DegenerateTerms::drop, std::numeric_limits<ld>::epsilon());
        const auto exact = rpa_spin_at<ld>(u, chi0);
        const WeylDisk<R> disk = f.disk(C(R(w.real()), R(w.imag())));
        const complex centre(disk.centre.real().to_double(), disk.centre.imag().to_double());
        const double slack = 4 * lattice_sum_error(p, w.imag(), std::numeric_limits<ld>::epsilon()) /
                                 std::norm(std::complex<double>(1.0 - u * static_cast<double>(chi0.real()),
                                                                -u * static_cast<double>(chi0.imag()))) +
                             1e-15 * std::abs(centre);
        ASSERT_LE(std::abs(complex(static_cast<double>(exact.real()), static_cast<double>(exact.imag())) - centre),
                  disk.radius.to_double() + slack)
            << "at omega " << w.real();
      }
    }
  }
}

TEST(NevanlinnaContinuation, DoubleFrontEndAgreesAcrossPrecisionsAndRefusesBadInput) {
  // G of three poles at the fermionic frequencies, handed over in double.
  std::vector<complex> z, g;
  for (int n = 0; n < 20; ++n) {
    z.emplace_back(0, (2 * n + 1) * pi / 7.7);
    g.push_back(0.5 / (z.back() - 1.1) + 0.3 / (z.back() + 0.4) + 0.2 / (z.back() - 2.9));
  }
  const std::vector<complex> w{{-1, 0.1}, {0.3, 0.02}, {1.1, 0.5}, {4, 0.01}};
  for (const int bits : {53, 64, 128, 512}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const NevanlinnaContinuation c(z, g, NevanlinnaStatistics::fermion, bits);
    EXPECT_EQ(c.precision(), bits);
    EXPECT_EQ(c.size(), z.size());
    std::vector<complex> value(w.size()), centre(w.size());
    std::vector<double> radius(w.size());
    c.evaluate(w, value, centre, radius);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const complex exact = 0.5 / (w[i] - 1.1) + 0.3 / (w[i] + 0.4) + 0.2 / (w[i] - 2.9);
      EXPECT_LE(std::abs(exact - centre[i]), radius[i]);
      EXPECT_LE(std::abs(value[i] - centre[i]), radius[i]);
    }
  }
  EXPECT_THROW(NevanlinnaContinuation(z, g, NevanlinnaStatistics::fermion, 52), std::invalid_argument);
  EXPECT_THROW(NevanlinnaContinuation(z, g, NevanlinnaStatistics::fermion, 4097), std::invalid_argument);
  EXPECT_THROW(NevanlinnaContinuation(z, g, NevanlinnaStatistics::boson, 128), std::invalid_argument);
  const std::vector<double> too_few{1e-16};
  EXPECT_THROW(NevanlinnaContinuation(z, g, NevanlinnaStatistics::fermion, 128, too_few), std::invalid_argument);
  const NevanlinnaContinuation c(z, g, NevanlinnaStatistics::fermion, 128);
  std::vector<complex> value(1), centre(2);
  std::vector<double> radius(2);
  EXPECT_THROW(c.evaluate(std::vector<complex>{{0, 1}, {0, 2}}, value, centre, radius), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
