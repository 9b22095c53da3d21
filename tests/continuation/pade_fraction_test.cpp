#include <lindhard/continuation/pade_fraction.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <lindhard/continuation/causality.hpp>
#include <lindhard/classic/pade.hpp>
#include <lindhard/classic/model.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using cld = std::complex<long double>;
using test::near_in_eps;

// The four-point recursion and evaluation as they were first written, with a
// full table g[p][i]: an oracle for the bits of the shared template at N = 4.
std::array<complex, 4> table_coefficients(const std::array<complex, 4>& z, const std::array<complex, 4>& u) {
  complex g[4][4] = {};
  for (int i = 0; i < 4; ++i) g[0][i] = u[i];
  for (int p = 1; p < 4; ++p) {
    for (int i = p; i < 4; ++i) {
      g[p][i] = smith_divide(g[p - 1][p - 1] - g[p - 1][i], (z[i] - z[p - 1]) * g[p - 1][i]);
    }
  }
  return {g[0][0], g[1][1], g[2][2], g[3][3]};
}

complex table_evaluate(const std::array<complex, 4>& a, const std::array<complex, 4>& z, complex w) {
  const complex one{1.0, 0.0};
  complex c[4];
  c[0] = a[0];
  for (int n = 1; n < 4; ++n) c[n] = a[n] * (w - z[n - 1]);
  complex r = one, t = c[0], s = c[0];
  for (int n = 1; n < 4; ++n) {
    r = smith_divide(one, one + c[n] * r);
    t = t * (r - one);
    s = s + t;
  }
  return s;
}

// valgrind carries out x87 long double arithmetic in double precision: long
// double tolerances scale with the precision actually in effect (1 here, 2048
// under valgrind).
long double long_double_slack() {
  volatile long double one = 1, tiny = std::numeric_limits<long double>::epsilon();
  return one + tiny != one ? 1.0L
                           : static_cast<long double>(std::numeric_limits<double>::epsilon()) /
                                 std::numeric_limits<long double>::epsilon();
}

[[nodiscard]] ::testing::AssertionResult same_bits(complex a, complex b) {
  if (std::memcmp(&a, &b, sizeof a) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::scientific << a << " vs " << b;
}

template <class Real>
std::vector<std::complex<Real>> matsubara(int n, Real beta, int first = 1) {
  std::vector<std::complex<Real>> z;
  const Real pi = std::acos(Real(-1));
  for (int m = first; m < first + n; ++m) z.emplace_back(Real(0), Real(2) * pi * Real(m) / beta);
  return z;
}

// A sum of simple poles plus a constant: [m/m] with the constant, [m-1/m]
// without; evaluated directly as the oracle.
template <class Real>
struct PoleSum {
  std::vector<std::complex<Real>> poles, residues;
  std::complex<Real> constant;
  std::complex<Real> operator()(const std::complex<Real>& w) const {
    std::complex<Real> s = constant;
    for (std::size_t j = 0; j < poles.size(); ++j) s += residues[j] / (w - poles[j]);
    return s;
  }
};

template <class Real>
PoleSum<Real> random_pole_sum(int m, bool with_constant, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> real(-3.0, 3.0), below(-1.5, -0.2), weight(0.2, 1.3);
  PoleSum<Real> f;
  for (int j = 0; j < m; ++j) {
    f.poles.emplace_back(Real(real(rng)), Real(below(rng)));
    f.residues.emplace_back(Real(weight(rng)), Real(0.3 * real(rng)));
  }
  f.constant = with_constant ? std::complex<Real>(Real(0.37), Real(-0.21)) : std::complex<Real>();
  return f;
}

TEST(PadeFraction, FourPointDoubleInstanceIsTheFourPointPairBitForBit) {
  // The report's data (chi0 at (pi, pi) on its four fermionic frequencies)
  // and random data of varied magnitude.
  std::vector<std::pair<std::array<complex, 4>, std::array<complex, 4>>> cases;
  {
    std::array<complex, 4> z, u;
    for (int k = 0; k < 4; ++k) {
      z[k] = complex(0, (2 * k + 1) * PI / beta);
      u[k] = bare_susceptibility(PI, PI, z[k]);
    }
    cases.emplace_back(z, u);
  }
  std::mt19937_64 rng(2385);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int c = 0; c < 200; ++c) {
    std::array<complex, 4> z, u;
    for (auto* v : {&z, &u}) {
      for (auto& x : *v) x = complex(std::ldexp(mantissa(rng), exponent(rng)), std::ldexp(mantissa(rng), exponent(rng)));
    }
    cases.emplace_back(z, u);
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const auto& [z, u] = cases[c];
    const auto oracle = table_coefficients(z, u);
    std::array<complex, 4> pair;
    pade_coefficients(z, u, pair);
    const PadeFraction<double> fraction(z, u);  // random data never break down
    ASSERT_EQ(fraction.coefficients().size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(same_bits(pair[k], oracle[k]));
      EXPECT_TRUE(same_bits(fraction.coefficients()[k], oracle[k]));
    }
    for (const complex w : {complex(0.5, 0.05), complex(-2.385, 0.05), z[2], complex(7.1, -3.3)}) {
      const complex expected = table_evaluate(oracle, z, w);
      EXPECT_TRUE(same_bits(pade_evaluate(pair, z, w), expected));
      EXPECT_TRUE(same_bits(fraction(w), expected));
    }
  }
}

TEST(PadeFraction, ReproducesItsPoints) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> d(-2, 2);
  for (const int n : {1, 2, 3, 7, 12}) {
    SCOPED_TRACE(n);
    std::vector<complex> z, u;
    for (int k = 0; k < n; ++k) {
      z.emplace_back(d(rng), 0.3 + std::abs(d(rng)));
      u.emplace_back(d(rng), d(rng));
    }
    const PadeFraction<double> f(z, u);
    EXPECT_EQ(f(z[0]), u[0]);  // every term after the first vanishes at z0
    // Scattered points in the upper half-plane and values of one size: a few
    // hundred roundings over twelve levels.
    for (int k = 1; k < n; ++k) EXPECT_TRUE(near_in_eps(f(z[k]), u[k], 1e4)) << k;
  }
}

// 2m + 1 points of an [m/m] function and 2m + 2 points of an [m/m+1] function
// (m + 1 poles, no constant) determine it: the fit in long double agrees with
// the function off its points too, and its poles and residues are the
// function's. Poles are worse conditioned than values (a root of B moves by
// its rounding over |B'| there, and B' is small where poles crowd): measured
// up to 6e-13 for three poles within [-3, 3], so 1e-10 for those.
TEST(PadeFraction, ReproducesRationalFunctionsOfTheMatchingDegree) {
  std::mt19937_64 rng(5);
  struct Case {
    int poles;
    bool constant;
    int points;
  };
  const long double slack = long_double_slack();
  // Larger degrees need more than long double: see the multiprecision test.
  for (const Case c : {Case{1, true, 3}, Case{2, true, 5}, Case{3, true, 7}, Case{1, false, 2}, Case{2, false, 4},
                       Case{3, false, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.poles << " poles, constant " << c.constant);
    const auto f = random_pole_sum<long double>(c.poles, c.constant, rng);
    const auto z = matsubara<long double>(c.points, 2.7L);
    std::vector<cld> u;
    for (const auto& x : z) u.push_back(f(x));
    const PadeFraction<long double> fit(z, u);
    EXPECT_EQ(fit.coefficients().size(), static_cast<std::size_t>(c.points));
    for (const cld w : {cld(0.3L, 0.05L), cld(-2.1L, 0.5L), cld(1.7L, -0.3L), cld(0, 11.0L)}) {
      // Relative to the value: the coefficients lose digits to the points'
      // spacing (measured up to 2e-13 at three poles), which long double
      // (eps 1.1e-19) has to spare.
      EXPECT_LT(std::abs(fit(w) - f(w)), 1e-11L * slack * std::abs(f(w))) << w;
    }
    auto poles = fit.poles();
    ASSERT_EQ(poles.size(), f.poles.size());
    const auto residues = fit.residues(poles);
    for (std::size_t j = 0; j < f.poles.size(); ++j) {
      std::size_t nearest = 0;
      for (std::size_t k = 1; k < poles.size(); ++k) {
        if (std::abs(poles[k] - f.poles[j]) < std::abs(poles[nearest] - f.poles[j])) nearest = k;
      }
      EXPECT_LT(std::abs(poles[nearest] - f.poles[j]), 1e-10L * slack) << j;
      EXPECT_LT(std::abs(residues[nearest] - f.residues[j]), 1e-10L * slack) << j;
    }
  }
}

// The rational form A/B, which poles() and residues() stand on, is the same
// function as the forward-series evaluation, for odd and even coefficient
// counts (B's degree grows at every second level).
TEST(PadeFraction, NumeratorOverDenominatorIsTheFraction) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> d(-1, 1);
  for (const int n : {1, 2, 5, 8}) {
    SCOPED_TRACE(n);
    std::vector<cld> z, u;
    for (int k = 0; k < n; ++k) {
      z.emplace_back(0.4L * k + d(rng), 0.5L + k);
      u.emplace_back(d(rng), d(rng));
    }
    const PadeFraction<long double> f(z, u);
    for (const cld w : {cld(0.3L, 0.2L), cld(-1.1L, 2.0L), cld(2.0L, -0.7L)}) {
      const cld ratio = smith_divide(f.numerator(w), f.denominator(w));
      EXPECT_LT(std::abs(ratio - f(w)), 1e-15L * long_double_slack() * std::abs(f(w))) << w;
    }
    const auto poles = f.poles();
    EXPECT_EQ(poles.size(), static_cast<std::size_t>(n / 2));
    for (const cld& p : poles) EXPECT_GT(std::abs(f(p)), 1e8) << p;  // a pole of the fraction
  }
}

TEST(PadeFraction, LongDoubleAgreesWithDoubleToDoubleRounding) {
  const auto z = matsubara<double>(6, 3.1);
  std::vector<complex> u;
  for (const auto& x : z) u.push_back(1.0 / (x - 0.8) + 0.5 / (x + 1.9) + 0.1);
  std::vector<cld> zl(z.begin(), z.end()), ul(u.begin(), u.end());
  const PadeFraction<double> fd(z, u);
  const PadeFraction<long double> fl(zl, ul);
  for (const complex w : {complex(0.4, 0.05), complex(-3.0, 0.2)}) {
    // Six points along the imaginary axis cost the double fit about three of
    // its digits (measured 1.5e3 eps), which long double keeps.
    const cld expected = fl(cld(w));
    EXPECT_TRUE(near_in_eps(fd(w), complex(static_cast<double>(expected.real()), static_cast<double>(expected.imag())),
                            1e4));
  }
}

TEST(PadeFraction, DataOfLowerDegreeEndTheFractionEarly) {
  const auto z = matsubara<double>(5, 1.0);
  {
    const std::vector<complex> u(5, complex(0.25, -0.5));
    const PadeFraction<double> f(z, u);
    EXPECT_EQ(f.coefficients().size(), 1u);
    EXPECT_EQ(f(complex(3.3, 0.1)), complex(0.25, -0.5));
    EXPECT_TRUE(f.poles().empty());
  }
  {
    const std::vector<complex> u(5, complex(0, 0));
    const PadeFraction<double> f(z, u);
    EXPECT_EQ(f.coefficients().size(), 1u);
    EXPECT_EQ(f(complex(3.3, 0.1)), complex(0, 0));
  }
}

TEST(PadeFraction, InvalidInputIsRejectedWithItsIndex) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<complex> z, u;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no points", {}, {}, "at least one point"},
      {"fewer values", {{0, 1}, {0, 2}}, {{1, 0}}, "2 points but 1 values"},
      {"NaN point", {{0, 1}, {nan, 2}}, {{1, 0}, {2, 0}}, "point 1 = (nan, 2) is not finite"},
      {"infinite point", {{0, inf}}, {{1, 0}}, "point 0 = (0, inf) is not finite"},
      {"NaN value", {{0, 1}, {0, 2}}, {{1, 0}, {0, nan}}, "value 1 = (0, nan) is not finite"},
      {"infinite value", {{0, 1}, {0, 2}, {0, 3}}, {{1, 0}, {1, 0}, {-inf, 0}}, "value 2 = (-inf, 0) is not finite"},
      {"coincident points", {{0, 1}, {0, 2}, {0.5, 1}, {0, 2}}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
       "points 1 and 3 coincide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const PadeFraction<double> f(c.z, c.u);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("PadeFraction"), std::string::npos) << e.what();
    }
  }
}

TEST(PadeFraction, BreakdownNamesTheLevel) {
  struct Case {
    const char* name;
    std::vector<complex> z, u;
    std::size_t level, index;
  };
  const std::vector<Case> cases = {
      // u0 = 0 makes a0 / (...) vanish identically: it cannot reach u1.
      {"zero first value", {{0, 1}, {0, 2}, {0, 3}}, {{0, 0}, {1, 0}, {2, 0}}, 0, 1},
      // Equal values at z0 and z1, another at z2: a1 = 0 but g_1(z2) is not.
      {"zero at level one", {{0, 1}, {0, 2}, {0, 3}}, {{1, 0}, {1, 0}, {2, 0}}, 1, 2},
      // (1e300 - 1e-300) / (1 * 1e-300) overflows.
      {"overflow", {{0, 1}, {0, 2}}, {{1e300, 0}, {1e-300, 0}}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const PadeFraction<double> f(c.z, c.u);
      ADD_FAILURE() << "no exception";
    } catch (const PadeBreakdown& e) {
      EXPECT_EQ(e.level(), c.level) << e.what();
      EXPECT_EQ(e.index(), c.index) << e.what();
      EXPECT_NE(std::string(e.what()).find("level " + std::to_string(c.level)), std::string::npos) << e.what();
    }
  }
}

TEST(Causality, ReportsTheWrongSignOnEachSideOfZero) {
  const std::vector<complex> w = {{1.0, 0.05}, {-1.0, 0.05}, {2.0, 0.0}, {0.0, 0.05},
                                  {3.0, -0.1}, {-2.0, 0.05}, {0.5, 0.05}, {4.0, 0.05}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<complex> chi = {{0.1, 0.2},   {0.1, -0.2}, {0.3, -1e-3}, {0.2, -5.0},
                                    {0.1, -1.0},  {0.0, 0.4},  {0.1, -1e-9}, {nan, nan}};
  // Index 2 (omega > 0, Im < 0 on the axis), 5 (omega < 0, Im > 0), 6 (tiny
  // but wrong) and 7 (NaN); 3 sits on the imaginary axis and 4 below the real
  // axis, neither of which the sign rule covers.
  EXPECT_EQ(causality_violations(w, chi), (std::vector<std::size_t>{2, 5, 6, 7}));
  EXPECT_EQ(causality_violations(w, chi, 1e-6), (std::vector<std::size_t>{2, 5, 7}));
  EXPECT_THROW((void)causality_violations(w, std::span<const complex>(chi).first(3)), std::invalid_argument);
  EXPECT_THROW((void)causality_violations(w, chi, -1.0), std::invalid_argument);
  EXPECT_THROW((void)causality_violations(w, chi, nan), std::invalid_argument);
}

TEST(Causality, TheModelsResponseHasTheStatedSign) {
  // Beta and the lattice of the report; chi0 at (pi/2, pi/4) just above the axis.
  std::vector<complex> w, chi;
  for (int i = -40; i <= 40; ++i) {
    w.emplace_back(0.2 * i, 0.05);
    chi.push_back(bare_susceptibility(PI / 2, PI / 4, w.back()));
  }
  EXPECT_TRUE(causality_violations(w, chi, 1e-15).empty());
  for (auto& v : chi) v = std::conj(v);  // the other sign convention
  EXPECT_FALSE(causality_violations(w, chi, 1e-15).empty());
}

}  // namespace
}  // namespace lindhard
