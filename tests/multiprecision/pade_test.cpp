/*
 * Tests a multiprecision real type whose scoped working precision sets the bits of values created
 * inside the scope, and the Pade fraction and continuation built on it. Some tests compute the
 * same fraction at two widths and compare, or fit an exactly known rational function and recover
 * its poles and residues. The continuation tests check that 53 and 64 bits give bit-identical
 * results to the double and long double instances, and that wider coefficient text parses back.
 * They also check that bad precision, empty or repeated points and a zero first value are rejected
 * with the expected exception types.
 */
#include <lindhard/multiprecision/pade.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/check.hpp"

namespace lindhard {
namespace {

using mp = MultiprecisionReal;
using cmp = std::complex<mp>;
using complex = std::complex<double>;

// Modulus from the two parts via hypot, formed in the parts' own precision, so differences far
// below double resolution stay visible.
mp magnitude(const cmp& v) { return hypot(v.real(), v.imag()); }

// exp(z) in the working precision, from the real functions.
cmp complex_exp(const cmp& z) {
  // Uses exp(x + iy) = e^x (cos y + i sin y), so the reference carries the working precision
  // rather than a double's.
  const mp r = exp(z.real());
  return {r * cos(z.imag()), r * sin(z.imag())};
}

TEST(MultiprecisionReal, CarriesItsPrecisionAndRoundsToNearest) {
  const WorkingPrecision scope(200);
  const mp third = mp(1) / mp(3);
  EXPECT_EQ(third.precision(), 200);
  // 1/3 - 0.333... (double) is the double's rounding error, 1/3 * 2^-54 exactly
  // representable at 200 bits: both sides computed independently.
  const mp residual = third - mp(1.0 / 3.0);
  EXPECT_EQ((residual * mp(3) * ldexp(mp(1), 54)).to_double(), 1.0);
  // At 200 bits the spacing reported is 2^-199, i.e. 2^(1 - precision).
  EXPECT_EQ(epsilon_like(third).to_double(), std::ldexp(1.0, -199));
  {
    // A nested scope changes the precision of newly constructed values only; the existing 200-bit
    // `third` keeps its width.
    const WorkingPrecision inner(80);
    const mp x(0.1);
    EXPECT_EQ(x.precision(), 80);
    EXPECT_EQ((x + third).precision(), 200);  // the larger operand's precision
  }
  // Leaving the inner scope restores the outer 200 bits.
  EXPECT_EQ(mp::working_precision(), 200);
  mp moved = third;
  // Copying and then moving must preserve the 200-bit precision, and += must not narrow it.
  mp target = std::move(moved);
  target += mp(1);
  EXPECT_EQ(target.precision(), 200);
  EXPECT_NEAR(target.to_double(), 4.0 / 3.0, 1e-16);
  EXPECT_EQ(mp::pi().to_string().substr(0, 20), "3.141592653589793238");
  // Widths outside the accepted range, here 1 and one past max_precision, throw invalid_argument.
  EXPECT_THROW(WorkingPrecision(1), std::invalid_argument);
  EXPECT_THROW(WorkingPrecision(mp::max_precision + 1), std::invalid_argument);
}

// The Pade fraction of exp on sixteen points near the origin: well
// conditioned, and not a rational function, so the two runs agree only if
// each carries its own precision through every level.
TEST(PadeFractionMultiprecision, TwoHundredFiftySixBitsAgreeWithFiveHundredTwelve) {
  // Evaluation points are doubles, so both widths see identical inputs and only the arithmetic
  // differs.
  std::vector<complex> w = {{0.3, 0.1}, {-0.7, 0.4}, {0.05, -0.6}};
  std::vector<cmp> at256, at512;
  for (const int bits : {256, 512}) {
    // Everything built inside this scope, the nodes, the values and the fraction, carries `bits`.
    const WorkingPrecision scope(bits);
    std::vector<cmp> z, u;
    for (int k = 0; k < 16; ++k) {
      // The angle is the same double in both runs; cos and sin then take it in the working
      // precision, giving z_k = 0.8 e^{i angle}.
      const double angle = 2 * 3.141592653589793 * k / 16;
      z.emplace_back(mp(0.8) * cos(mp(angle)), mp(0.8) * sin(mp(angle)));
      u.push_back(complex_exp(z.back()));
    }
    const PadeFraction<mp> f(z, u);
    for (const complex& x : w) (bits == 256 ? at256 : at512).push_back(f(cmp(mp(x.real()), mp(x.imag()))));
  }
  // The comparison and the exp reference are formed at the wider width, so 512-bit digits are not
  // rounded away.
  const WorkingPrecision scope(512);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const mp difference = magnitude(at256[i] - at512[i]);
    // 1e-60 sits far above 2^-256 (about 8.6e-78) yet far below anything a double-precision path
    // could reach.
    EXPECT_LT(difference.to_double(), 1e-60) << i;
    // And the fraction does approximate exp there (16 points: ~1e-20 or better).
    const mp error = magnitude(at512[i] - complex_exp(cmp(mp(w[i].real()), mp(w[i].imag()))));
    EXPECT_LT(error.to_double(), 1e-15) << i;
  }
}

// A sum of six poles fitted on 12 Matsubara-like points: exact in 300 bits up
// to the digits the coefficients lose (the poles come back to 1e-60).
TEST(PadeFractionMultiprecision, ReproducesARationalFunctionAndItsPoles) {
  const WorkingPrecision scope(300);
  // A fixed seed makes the pole set reproducible from run to run.
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> position(-4, 4), weight(0.1, 1.0);
  std::vector<cmp> poles, residues;
  for (int j = 0; j < 6; ++j) {
    poles.emplace_back(mp(position(rng)), mp(-0.05));
    // Each residue is minus a weight in [0.1, 1) times the sign of its pole's real part, and each
    // pole lies 0.05 below the real axis.
    residues.emplace_back(mp(-weight(rng)) * (poles.back().real() > mp(0) ? mp(1) : mp(-1)), mp(0));
  }
  // The exact function: a sum of six simple poles, a rational function that 12 interpolation
  // points determine.
  const auto f = [&](const cmp& x) {
    cmp s(mp(0), mp(0));
    for (std::size_t j = 0; j < poles.size(); ++j) s += residues[j] / (x - poles[j]);
    return s;
  };
  std::vector<cmp> z, u;
  for (int m = 1; m <= 12; ++m) {
    // Nodes i 2 pi m / 7.3 for m = 1..12 on the imaginary axis, computed with the
    // working-precision pi.
    z.emplace_back(mp(0), mp(2) * mp::pi() * mp(m) / mp(7.3));
    u.push_back(f(z.back()));
  }
  const PadeFraction<mp> fit(z, u);
  for (const complex x : {complex(0.3, 0.05), complex(-3.9, 0.01), complex(1.0, 2.0)}) {
    const cmp w(mp(x.real()), mp(x.imag()));
    // Off-axis points include -3.9 + 0.01i, close to the real range where the poles sit.
    EXPECT_LT(magnitude(fit(w) - f(w)).to_double(), 1e-70) << x;
    // Interpolation points come back, too.
  }
  // At the nodes themselves the fraction must return the data to 1e-80.
  for (std::size_t k = 0; k < z.size(); ++k) EXPECT_LT(magnitude(fit(z[k]) - u[k]).to_double(), 1e-80) << k;
  const auto found = fit.poles();
  ASSERT_EQ(found.size(), poles.size());
  const auto found_residues = fit.residues(found);
  for (std::size_t j = 0; j < poles.size(); ++j) {
    // The order of the found poles is unspecified, so each true pole is matched to the nearest one
    // found.
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < found.size(); ++k) {
      if (magnitude(found[k] - poles[j]) < magnitude(found[nearest] - poles[j])) nearest = k;
    }
    EXPECT_LT(magnitude(found[nearest] - poles[j]).to_double(), 1e-60) << j;
    EXPECT_LT(magnitude(found_residues[nearest] - residues[j]).to_double(), 1e-60) << j;
  }
}

TEST(PadeContinuation, DoubleAndLongDoublePrecisionsAreThoseInstances) {
  std::vector<complex> z, u;
  for (int m = 1; m <= 9; ++m) {
    z.emplace_back(0, 0.7 * m);
    // Data of 1/(z - 0.6) - 0.4/(z + 2.385): two poles, so four points suffice later.
    u.push_back(1.0 / (z.back() - 0.6) - 0.4 / (z.back() + 2.385));
  }
  const PadeFraction<double> plain(z, u);
  const PadeContinuation at53 = pade_continuation(z, u, 53);
  const complex w(0.9, 0.05);
  const complex a = at53(w), b = plain(w);
  // memcmp demands the very same bytes, not just equal values.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // One coefficient per data point: nine.
  EXPECT_EQ(at53.coefficients().size(), 9u);

  std::vector<std::complex<long double>> zl(z.begin(), z.end()), ul(u.begin(), u.end());
  const PadeFraction<long double> extended(zl, ul);
  const PadeContinuation at64 = pade_continuation(z, u, 64);
  const auto e = extended(std::complex<long double>(w));
  // At 64 bits the result is the long double instance's value rounded to double, compared exactly.
  EXPECT_EQ(at64(w), complex(static_cast<double>(e.real()), static_cast<double>(e.imag())));

  // More bits than double: the text of a coefficient reads back exactly.
  const PadeContinuation at160 = pade_continuation(z, u, 160);
  EXPECT_EQ(at160.precision(), 160);
  const std::string text = at160.coefficient_text(3);
  const auto space = text.find(' ');
  ASSERT_NE(space, std::string::npos);
  mpfr_t parsed;
  mpfr_init2(parsed, 160);
  // The first space-separated token is parsed as the real part at 160 bits; rounded to double it
  // must equal the stored double coefficient.
  mpfr_set_str(parsed, text.substr(0, space).c_str(), 10, MPFR_RNDN);
  EXPECT_EQ(mpfr_get_d(parsed, MPFR_RNDN), at160.coefficients()[3].real());
  mpfr_clear(parsed);
  EXPECT_GT(text.size(), 80u);  // ~49 digits per part at 160 bits

  // Poles: four points of a [1/2] function give its two, to the ~1e-15 that
  // the double data carry whatever the working precision.
  const std::span<const complex> z4(z.data(), 4), u4(u.data(), 4);
  // Only the first four points are used, which determine the two-pole function exactly.
  const PadeContinuation four = pade_continuation(z4, u4, 160);
  const auto p = four.poles();
  const auto r = four.residues();
  ASSERT_EQ(p.size(), 2u);
  int found = 0;
  for (std::size_t j = 0; j < p.size(); ++j) {
    // Poles are matched by position within 1e-13, and the residue is checked for the matched pole.
    if (std::abs(p[j] - complex(0.6, 0)) < 1e-13) {
      EXPECT_NEAR(r[j].real(), 1.0, 1e-13);
      ++found;
    }
    if (std::abs(p[j] - complex(-2.385, 0)) < 1e-13) {
      EXPECT_NEAR(r[j].real(), -0.4, 1e-13);
      ++found;
    }
  }
  // Both poles must be found, each once.
  EXPECT_EQ(found, 2);
}

TEST(PadeContinuation, RejectsPrecisionOutOfRangeAndBadInput) {
  const std::vector<complex> z = {{0, 1}, {0, 2}}, u = {{1, 0}, {0.5, 0}};
  for (const int bits : {-1, 0, 52, 4097}) {
    SCOPED_TRACE(bits);
    try {
      const PadeContinuation f = pade_continuation(z, u, bits);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      // The message must quote the rejected precision, e.g. "precision 52".
      EXPECT_NE(std::string(e.what()).find("precision " + std::to_string(bits)), std::string::npos) << e.what();
    }
  }
  for (const int bits : {53, 64, 200}) {
    SCOPED_TRACE(bits);
    // Empty data, a repeated node and a zero first value are rejected; the last one raises
    // PadeBreakdown.
    EXPECT_THROW((void)pade_continuation({}, {}, bits), std::invalid_argument);
    const std::vector<complex> same = {{0, 1}, {0, 1}};
    EXPECT_THROW((void)pade_continuation(same, u, bits), std::invalid_argument);
    const std::vector<complex> zero_first = {{0, 0}, {1, 0}};
    EXPECT_THROW((void)pade_continuation(z, zero_first, bits), PadeBreakdown);
    const PadeContinuation f = pade_continuation(z, u, bits);
    std::vector<complex> out(1);
    // Two points but an output of size one is rejected, as is coefficient index 2 when only two
    // coefficients exist.
    EXPECT_THROW(f.evaluate(z, out), std::invalid_argument);
    EXPECT_THROW((void)f.coefficient_text(2), std::invalid_argument);
  }
}

}  // namespace
}  // namespace lindhard
