#include <lindhard/continuation/nevanlinna.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/check.hpp"

namespace lindhard {
namespace {

using ld = long double;
using cld = std::complex<ld>;
constexpr ld pi_ld = 3.141592653589793238462643383279502884L;

// Disk membership with room for the reference's own rounding (long double).
[[nodiscard]] ::testing::AssertionResult inside(const WeylDisk<ld>& disk, cld exact, ld slack) {
  const ld distance = std::abs(exact - disk.centre);
  if (distance <= disk.radius + slack) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exact " << static_cast<double>(exact.real()) << " "
                                       << static_cast<double>(exact.imag()) << " is "
                                       << static_cast<double>(distance) << " from the centre, radius "
                                       << static_cast<double>(disk.radius);
}

// A two-pole bosonic response in this library's sign, r E <= 0 on each pole
// and poles in +-pairs: chi(z) = sum_j a_j 2 E_j / (z^2 - E_j^2), a_j < 0.
cld two_pole(cld z) {
  const ld e1 = 0.83L, e2 = 2.41L, a1 = -0.37L, a2 = -0.61L;
  return a1 * 2.0L * e1 / (z * z - e1 * e1) + a2 * 2.0L * e2 / (z * z - e2 * e2);
}

struct BosonData {
  std::vector<cld> points, values;
  std::vector<ld> errors;
};

// chi at 0 and i nu_m, m = 1..n, rounded to double as a user would hand them
// over, with the half-ulp bound of that rounding.
BosonData two_pole_in_double(int n, double beta) {
  BosonData d;
  for (int m = 0; m <= n; ++m) {
    const cld z(0, 2 * pi_ld * m / beta);
    const std::complex<double> v(static_cast<double>(two_pole(z).real()), static_cast<double>(two_pole(z).imag()));
    d.points.push_back(z);
    d.values.emplace_back(v);
    d.errors.push_back(0x1p-53L * std::abs(cld(v)));
  }
  return d;
}

TEST(Nevanlinna, TwoPoleBosonGivenInDoubleLiesInItsDisk) {
  for (const double beta : {3.7, 10.0}) {
    for (const int n : {2, 4, 8, 16, 40}) {
      SCOPED_TRACE("beta " + std::to_string(beta) + ", N " + std::to_string(n));
      const BosonData d = two_pole_in_double(n, beta);
      const NevanlinnaInterpolation<ld> f(d.points, d.values, d.errors, NevanlinnaStatistics::boson);
      EXPECT_GE(f.levels(), 1u);
      for (const ld eta : {0.02L, 0.2L}) {
        for (int i = 0; i <= 120; ++i) {
          const cld w(-4.0L + 8.0L * i / 120, eta);
          const WeylDisk<ld> disk = f.disk(w);
          ASSERT_TRUE(inside(disk, two_pole(w), 64 * std::numeric_limits<ld>::epsilon()));
          // F = (chi - chi(0)) / w of the theta = 0 interpolant is Nevanlinna.
          const cld F = (disk.value - d.values[0]) / w;
          EXPECT_GE(static_cast<double>(F.imag()), -1e-12 * static_cast<double>(std::abs(F)));
        }
      }
    }
  }
  // Enough points pin the two poles: at beta = 10 and N = 16 the disk is
  // small on the real axis away from the poles (what double data allow).
  const BosonData d = two_pole_in_double(16, 10.0);
  const NevanlinnaInterpolation<ld> f(d.points, d.values, d.errors, NevanlinnaStatistics::boson);
  EXPECT_LT(static_cast<double>(f.disk(cld(1.6L, 0.05L)).radius), 1e-3);
}

// G(k, z) of the free lattice at one k is one pole; the local G_loc of an
// L x L lattice, (1/L^2) sum_k 1/(z - e_k), has one pole per distinct e_k.
cld free_green(ld e, cld z) { return 1.0L / (z - e); }

TEST(Nevanlinna, FreeLatticeGreenFunctionFromMatsubaraData) {
  // The data are declared exact to long double's rounding; where the
  // arithmetic delivers fewer digits (valgrind's x87) the Pick test rightly
  // refuses them.
  if (test::long_double_slack() > 1) GTEST_SKIP() << "long double arithmetic lacks its digits here";
  const ld t = -1, mu = 0.3L;
  for (const int l : {4, 6, 10}) {
    for (const ld beta : {2.9L, 12.0L}) {
      SCOPED_TRACE("L " + std::to_string(l) + ", beta " + std::to_string(static_cast<double>(beta)));
      std::vector<ld> energies;
      for (int i = 0; i < l; ++i) {
        for (int j = 0; j < l; ++j) {
          energies.push_back(2 * t * (std::cos(2 * pi_ld * i / l) + std::cos(2 * pi_ld * j / l)) - mu);
        }
      }
      const auto local = [&](cld z) {
        cld s = 0;
        for (const ld e : energies) s += free_green(e, z);
        return s / ld(energies.size());
      };
      for (const int which : {0, 1}) {  // one k, then the local G
        std::vector<cld> points, values;
        for (int n = 0; n < 24; ++n) {
          const cld z(0, (2 * n + 1) * pi_ld / beta);
          points.push_back(z);
          values.push_back(which == 0 ? free_green(energies[1], z) : local(z));
        }
        const NevanlinnaInterpolation<ld> g(points, values, {}, NevanlinnaStatistics::fermion);
        for (const ld eta : {0.01L, 0.05L, 0.2L}) {
          for (int i = 0; i <= 80; ++i) {
            const cld w(-5.0L + 10.0L * i / 80, eta);
            const cld exact = which == 0 ? free_green(energies[1], w) : local(w);
            const WeylDisk<ld> disk = g.disk(w);
            ASSERT_TRUE(inside(disk, exact, 1e3L * std::numeric_limits<ld>::epsilon() / eta));
            EXPECT_LE(static_cast<double>(disk.value.imag()), 0.0);  // -G is Nevanlinna
          }
        }
        if (which == 0) {
          // One pole: the data determine G, and the continuation is G itself.
          const cld w(0.7L, 0.05L);
          EXPECT_LT(static_cast<double>(std::abs(g(w) - free_green(energies[1], w))), 1e-12);
        }
      }
    }
  }
}

TEST(Nevanlinna, MorePointsNeverWidenTheDisk) {
  const BosonData d = two_pole_in_double(30, 6.1);
  std::vector<NevanlinnaInterpolation<ld>> fits;
  for (std::size_t n = 2; n <= d.points.size(); ++n) {
    fits.emplace_back(std::span(d.points).first(n), std::span(d.values).first(n), std::span(d.errors).first(n),
                      NevanlinnaStatistics::boson);
  }
  for (int i = 0; i <= 60; ++i) {
    const cld w(-3.0L + 6.0L * i / 60, i % 2 ? 0.03L : 0.3L);
    for (std::size_t k = 1; k < fits.size(); ++k) {
      const WeylDisk<ld> outer = fits[k - 1].disk(w), inner = fits[k].disk(w);
      if (!std::isfinite(outer.radius)) continue;
      SCOPED_TRACE("w index " + std::to_string(i) + ", points " + std::to_string(k + 2));
      // Never wider; and within the outer disk, except where a level fixes
      // the function (the Pick matrix singular within the data's error): the
      // value then lies on the outer circle, and the inner disk, centred
      // there, pokes out by at most its own radius. Slack: long double
      // rounding of both.
      const ld slack = 1e-12L * outer.radius + 1e-15L;
      EXPECT_LE(static_cast<double>(inner.radius), static_cast<double>(outer.radius + slack));
      EXPECT_LE(static_cast<double>(std::abs(inner.centre - outer.centre)),
                static_cast<double>(outer.radius + slack));
      if (k + 2 < 5) {  // below the two-pole function's degree: strictly nested
        EXPECT_LE(static_cast<double>(std::abs(inner.centre - outer.centre) + inner.radius),
                  static_cast<double>(outer.radius + slack));
      }
    }
  }
}

TEST(Nevanlinna, NonCausalDataAreRefusedNamingTheFirstFailingPoint) {
  // Green's function data with Im G > 0 at point 3 only.
  std::vector<std::complex<double>> points, values;
  for (int n = 0; n < 8; ++n) {
    const std::complex<double> z(0, (2 * n + 1) * 3.141592653589793 / 5.3);
    points.push_back(z);
    values.push_back(1.0 / (z - 0.4) + 0.5 / (z + 1.3));
  }
  values[3] = std::conj(values[3]);
  try {
    const NevanlinnaInterpolation<double> g(points, values, {}, NevanlinnaStatistics::fermion);
    FAIL() << "non-causal data accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("point 3 "), std::string::npos) << e.what();
  }
  // Data causal point by point but jointly not: a pole's weight that grows
  // along the axis fails later, at a point the message names.
  BosonData d = two_pole_in_double(10, 4.0);
  d.values[6] *= 1.02L;  // chi(i nu_6) too large for the others
  try {
    const NevanlinnaInterpolation<ld> f(d.points, d.values, d.errors, NevanlinnaStatistics::boson);
    FAIL() << "non-causal data accepted";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Pick matrix"), std::string::npos) << what;
    EXPECT_NE(what.find("point "), std::string::npos) << what;
  }
  // chi(i nu) above chi(0) on the axis is not causal.
  d = two_pole_in_double(5, 4.0);
  d.values[2] = d.values[0] * 1.5L;
  EXPECT_THROW((NevanlinnaInterpolation<ld>(d.points, d.values, d.errors, NevanlinnaStatistics::boson)),
               std::invalid_argument);
}

TEST(Nevanlinna, RefusesMalformedInput) {
  using c = std::complex<double>;
  const std::vector<c> up{{0, 1}, {0, 2}}, vals{{0, -1}, {0, -0.5}};
  struct Case {
    const char* name;
    std::vector<c> points, values;
    std::vector<double> errors;
    NevanlinnaStatistics statistics;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases{
      {"sizes differ", up, {{0, -1}}, {}, NevanlinnaStatistics::fermion},
      {"error count", up, vals, {1e-16}, NevanlinnaStatistics::fermion},
      {"negative error", up, vals, {1e-16, -1}, NevanlinnaStatistics::fermion},
      {"no points", {}, {}, {}, NevanlinnaStatistics::fermion},
      {"boson without z = 0", up, {{1, 0}, {0.5, 0}}, {}, NevanlinnaStatistics::boson},
      {"boson with only z = 0", {{0, 0}}, {{1, 0}}, {}, NevanlinnaStatistics::boson},
      {"point on the axis", {{0, 1}, {2, 0}}, vals, {}, NevanlinnaStatistics::fermion},
      {"point below the axis", {{0, 1}, {0, -2}}, vals, {}, NevanlinnaStatistics::fermion},
      {"equal points", {{0, 1}, {0, 1}}, vals, {}, NevanlinnaStatistics::fermion},
      {"value NaN", up, {{0, -1}, {nan, 0}}, {}, NevanlinnaStatistics::fermion},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_THROW((NevanlinnaInterpolation<double>(k.points, k.values, k.errors, k.statistics)),
                 std::invalid_argument);
  }
  const NevanlinnaInterpolation<double> g(up, vals, {}, NevanlinnaStatistics::fermion);
  EXPECT_THROW((void)g.disk(c(0.3, -0.1)), std::invalid_argument);
  EXPECT_THROW((void)g.disk(c(nan, 0.1)), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
