#include <lindhard/model/parametric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>

#include <lindhard/model/constants.hpp>
#include <lindhard/model/grid.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using test::bits_equal;
using test::eps;

ModelParameters half_filling(int size, double beta) {
  ModelParameters p;
  p.lattice_size = size;
  p.beta = beta;
  p.energy_offset = 0.0;
  return p;
}

[[nodiscard]] ::testing::AssertionResult near_oracle(complex actual, const test::OracleSum& expected,
                                                     double allowed_eps) {
  const long double error = std::abs(std::complex<long double>(actual) - expected.value);
  const double in_eps = static_cast<double>(error / (eps * expected.magnitude));
  if (in_eps <= allowed_eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "error " << in_eps << " eps of (1/N) sum |term| (allowed " << allowed_eps
                                       << "): " << actual << " vs (" << static_cast<double>(expected.value.real())
                                       << "," << static_cast<double>(expected.value.imag()) << ")";
}

// The sum against the long-double oracle over temperatures, sizes and band
// shapes, at a Matsubara frequency and at a general point of the plane. The
// library evaluates cos(kx + qx) in double: each energy is off by a few ulps of
// the band width W <= 8|t| + 4|t'| + |offset|, which a term of denominator d
// turns into a relative error of about W eps / |d| (|d| >= Im z here).
TEST(ParametricModel, LindhardSumMatchesLongDoubleOracle) {
  for (const double beta : {0.37, 1.0, 5.3}) {
    for (const int size : {4, 8, 12, 16}) {
      for (const double next_hopping : {0.0, -0.3}) {
        ModelParameters p;
        p.lattice_size = size;
        p.beta = beta;
        p.next_hopping = next_hopping;
        p.chemical_potential = 0.4;
        const double step = 2.0 * PI / size;
        for (const complex z : {complex(0.0, 2.0 * PI / beta), complex(0.7, 0.4)}) {
          for (const auto& [qi, qj] : {std::pair{1, 0}, std::pair{size / 2, size / 2}, std::pair{size - 1, 3 % size}}) {
            SCOPED_TRACE("beta " + std::to_string(beta) + " L " + std::to_string(size) + " t' " +
                         std::to_string(next_hopping) + " q (" + std::to_string(qi) + "," + std::to_string(qj) + ")");
            const auto expected = test::chi0_ld(p, qi, qj, z, false);
            const complex actual = bare_susceptibility(p, qi * step, qj * step, z);
            EXPECT_TRUE(near_oracle(actual, expected, 64.0 * 12.0 / z.imag()));
          }
        }
      }
    }
  }
}

// At half filling (no offset, mu = 0, t' = 0) the band is nested by
// Q = (pi, pi): eps(k + Q) = -eps(k), so
//   chi0(Q, 0) = (1/N) sum_k tanh(beta eps_k/2) / (2 eps_k),
// with beta/4 where eps_k = 0 (the -f' limit). Checked on the grid, whose
// table makes the nesting exact, and on the scalar function.
TEST(ParametricModel, HalfFillingNestingClosedForm) {
  for (const double beta : {0.37, 5.3}) {
    for (const int size : {4, 8, 12, 16}) {
      const ModelParameters p = half_filling(size, beta);
      long double expected = 0;
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
          const long double e = test::lattice_band_ld(p, i, j);
          expected += std::abs(e) < 1e-15L ? beta / 4.0L : std::tanh(beta * e / 2.0L) / (2.0L * e);
        }
      }
      expected /= size * size;
      SCOPED_TRACE("beta " + std::to_string(beta) + " L " + std::to_string(size));
      const complex zero{0.0, 0.0};
      GridOptions options;
      options.degenerate = DegenerateTerms::limit;
      const auto grid = susceptibility_grid(band_model(p), std::span(&zero, 1), Response::bare, options);
      const complex at_q = grid[(size / 2) * size + size / 2];
      EXPECT_TRUE(test::near_in_eps(at_q, std::complex<long double>(expected), 32));
      EXPECT_EQ(at_q.imag(), 0.0);
      const complex scalar = bare_susceptibility(p, PI, PI, zero, DegenerateTerms::limit);
      EXPECT_TRUE(test::near_in_eps(scalar, std::complex<long double>(expected), 64));
    }
  }
}

// Without a policy named, the static response is the physical one: at q = 0
// every pair is degenerate, so chi0(0, 0) is the Fermi-surface sum
// (1/N) sum_k beta f(1 - f), which dropping those terms would turn into 0; and
// at half filling below T* the RPA spin response at (pi, pi) is past the
// instability (negative), where dropping them gave a large positive value.
TEST(ParametricModel, DefaultsGiveTheStaticLimit) {
  const auto same_bits = [](const complex& a, const complex& b) {
    return bits_equal(std::span<const double>(reinterpret_cast<const double*>(&a), 2),
                      std::span<const double>(reinterpret_cast<const double*>(&b), 2));
  };
  const complex zero{0.0, 0.0};
  ModelParameters p;
  p.lattice_size = 64;
  p.beta = 10.0;
  p.energy_offset = 0.0;
  p.chemical_potential = -0.5;
  long double expected = 0;
  for (int i = 0; i < p.lattice_size; ++i) {
    for (int j = 0; j < p.lattice_size; ++j) {
      const long double f = test::fermi_ld(p, test::lattice_band_ld(p, i, j));
      expected += p.beta * f * (1.0L - f);
    }
  }
  expected /= p.lattice_size * p.lattice_size;
  const complex chi0 = bare_susceptibility(p, 0.0, 0.0, zero);
  EXPECT_TRUE(test::near_in_eps(chi0, std::complex<long double>(expected), 256));
  EXPECT_GT(chi0.real(), 0.18);
  EXPECT_TRUE(same_bits(chi0, bare_susceptibility(p, 0.0, 0.0, zero, DegenerateTerms::limit)));
  const auto grid = susceptibility_grid(band_model(p), std::span(&zero, 1), Response::bare);
  EXPECT_TRUE(test::near_in_eps(grid[0], std::complex<long double>(expected), 256));

  const ModelParameters below = half_filling(32, 5.0);  // T = 0.2 < T* = 0.2056 at U = 2
  EXPECT_LT(rpa_spin_susceptibility(below, PI, PI, zero).real(), 0.0);
  EXPECT_GT(rpa_spin_susceptibility(below, PI, PI, zero, DegenerateTerms::drop).real(), 0.0);
  EXPECT_TRUE(same_bits(rpa_charge_susceptibility(below, PI, PI, zero),
                        rpa_charge_susceptibility(below, PI, PI, zero, DegenerateTerms::limit)));
}

// As beta -> 0 every pair of occupations approaches 1/2 with slope -beta/4,
// so chi0(q, 0) -> beta/4 at every q, degenerate terms included.
TEST(ParametricModel, HighTemperatureLimitIsBetaOverFour) {
  ModelParameters p;
  p.lattice_size = 12;
  p.beta = 1e-4;
  p.next_hopping = -0.3;
  p.energy_offset = 0.0;
  const complex zero{0.0, 0.0};
  GridOptions options;
  options.degenerate = DegenerateTerms::limit;
  for (const auto& value : susceptibility_grid(band_model(p), std::span(&zero, 1), Response::bare, options)) {
    // f(e) = 1/2 - beta e/4 + O(beta^3 e^3): relative deviation ~ (beta W)^2/12
    // with W ~ 5.2 here. (Much smaller beta only trades it for the cancellation
    // in f(a) - f(b), of relative size eps/beta.)
    EXPECT_NEAR(value.real() / (p.beta / 4.0), 1.0, 1e-7);
  }
}

// q = 0, z = 0: every term is degenerate; under `limit` the sum is
// (1/N) sum_k -f'(eps_k), the density of states at the Fermi level smeared by
// the temperature; under `drop` it is zero.
TEST(ParametricModel, StaticUniformLimitIsMinusFermiDerivative) {
  ModelParameters p;
  p.lattice_size = 12;
  p.beta = 5.3;
  p.next_hopping = -0.3;
  p.chemical_potential = 2.1;
  long double expected = 0;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      const long double f = test::fermi_ld(p, test::lattice_band_ld(p, i, j));
      expected += p.beta * f * (1.0L - f);
    }
  }
  expected /= 144;
  const complex zero{0.0, 0.0};
  EXPECT_TRUE(test::near_in_eps(bare_susceptibility(p, 0.0, 0.0, zero, DegenerateTerms::limit),
                                std::complex<long double>(expected), 64));
  EXPECT_EQ(bare_susceptibility(p, 0.0, 0.0, zero, DegenerateTerms::drop), complex(0.0, 0.0));
}

TEST(ParametricModel, PoliciesAgreeAwayFromZeroFrequency) {
  ModelParameters p;
  p.beta = 5.3;
  p.lattice_size = 12;
  for (const complex z : {complex(0.0, 1e-9), complex(0.0, 2.0 * PI / p.beta), complex(1e-300, 0.0)}) {
    const complex drop = bare_susceptibility(p, PI / 3, PI / 2, z, DegenerateTerms::drop);
    const complex limit = bare_susceptibility(p, PI / 3, PI / 2, z, DegenerateTerms::limit);
    EXPECT_TRUE(bits_equal(std::span(reinterpret_cast<const double*>(&drop), 2),
                           std::span(reinterpret_cast<const double*>(&limit), 2)));
  }
}

// chi_s (1 - U chi0) = chi0 and chi_c (1 + U chi0) = chi0, with U = 3.7 so that
// a wrong or missing U shows.
TEST(ParametricModel, RpaResponsesFollowFromChi0) {
  ModelParameters p;
  p.hubbard_u = 3.7;
  p.beta = 2.5;
  p.lattice_size = 6;
  const complex z{0.3, 1.1};
  const complex chi0 = bare_susceptibility(p, 1.0, 2.0, z);
  EXPECT_TRUE(test::near_in_eps(rpa_spin_susceptibility(p, 1.0, 2.0, z) * (1.0 - 3.7 * chi0), chi0, 8));
  EXPECT_TRUE(test::near_in_eps(rpa_charge_susceptibility(p, 1.0, 2.0, z) * (1.0 + 3.7 * chi0), chi0, 8));
  EXPECT_TRUE(test::near_in_eps(bare_green_function(p, 0.5, 0.25, z) *
                                    (z - (2.0 * p.hopping * (std::cos(0.5) + std::cos(0.25)) + 3.0)),
                                complex(1.0, 0.0), 8));
}

TEST(ParametricModel, InvalidParametersNameFieldAndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* field;
    ModelParameters p;
  };
  auto with = [](auto change) {
    ModelParameters p;
    change(p);
    return p;
  };
  const Case cases[] = {
      {"lattice_size = 0", with([](ModelParameters& p) { p.lattice_size = 0; })},
      {"lattice_size = -3", with([](ModelParameters& p) { p.lattice_size = -3; })},
      {"lattice_size = 32769", with([](ModelParameters& p) { p.lattice_size = MAX_LATTICE_SIZE + 1; })},
      {"beta = 0", with([](ModelParameters& p) { p.beta = 0.0; })},
      {"beta = -1", with([](ModelParameters& p) { p.beta = -1.0; })},
      {"beta = -1.1 must", with([](ModelParameters& p) { p.beta = -1.1; })},
      {"beta = inf", with([inf](ModelParameters& p) { p.beta = inf; })},
      {"hubbard_u = nan", with([nan](ModelParameters& p) { p.hubbard_u = nan; })},
      {"hopping = -inf", with([inf](ModelParameters& p) { p.hopping = -inf; })},
      {"next_hopping = nan", with([nan](ModelParameters& p) { p.next_hopping = nan; })},
      {"energy_offset = inf", with([inf](ModelParameters& p) { p.energy_offset = inf; })},
      {"chemical_potential = nan", with([nan](ModelParameters& p) { p.chemical_potential = nan; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      (void)bare_susceptibility(c.p, 0.0, 0.0, complex(0.0, 1.0));
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    EXPECT_THROW((void)band_energy(c.p, 0.0, 0.0), std::invalid_argument);
    EXPECT_THROW((void)fermi_function(c.p, 0.0), std::invalid_argument);
    EXPECT_THROW((void)rpa_spin_susceptibility(c.p, 0.0, 0.0, complex(0.0, 1.0)), std::invalid_argument);
  }
  EXPECT_NO_THROW(validate(ModelParameters{}));
  ModelParameters one_site;
  one_site.lattice_size = 1;
  EXPECT_EQ(bare_susceptibility(one_site, 0.0, 0.0, complex(0.0, 1.0)), complex(0.0, 0.0));
}

// Just above the real axis the sum is a set of Lorentzians: compare with the
// oracle at omega + i delta, and check the sign of the spectral part.
TEST(RealAxis, MatchesOracleAndHasTheSpectralSign) {
  ModelParameters p;
  p.lattice_size = 10;
  p.beta = 5.3;
  p.next_hopping = -0.3;
  p.energy_offset = 0.0;
  p.chemical_potential = -0.4;
  const double delta = 0.05;
  for (double omega = -9.0; omega <= 9.0; omega += 0.37) {
    SCOPED_TRACE("omega " + std::to_string(omega));
    const auto expected = test::chi0_ld(p, 3, 5, {omega, delta}, false);
    const complex actual = real_axis_susceptibility(p, 3 * 2 * PI / 10, 5 * 2 * PI / 10, omega, delta);
    EXPECT_TRUE(near_oracle(actual, expected, 64.0 * 8.0 / delta));
    EXPECT_EQ(spectral_susceptibility(p, 3 * 2 * PI / 10, 5 * 2 * PI / 10, omega, delta), actual.imag());
    if (omega > 0) {
      EXPECT_GT(actual.imag(), 0.0);
    } else if (omega < 0) {
      EXPECT_LT(actual.imag(), 0.0);
    }
  }
}

TEST(RealAxis, RejectsBroadeningThatIsNotPositive) {
  const ModelParameters p;
  for (const double delta : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW((void)real_axis_susceptibility(p, 0.0, 0.0, 1.0, delta), std::invalid_argument) << delta;
  }
  EXPECT_THROW((void)spectral_susceptibility(p, 0.0, 0.0, std::numeric_limits<double>::infinity(), 0.1),
               std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
