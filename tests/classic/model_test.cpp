#include <lindhard/classic/model.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <span>

#include <lindhard/model/parametric.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using test::bits_equal;
using test::near_in_eps;

// The model evaluated straight from its formula in long double: an oracle that
// shares no code and no rounding with the library.
long double band_energy_ld(long double kx, long double ky) {
  return -2.0L * (std::cos(kx) + std::cos(ky)) + 3.0L;
}
long double fermi_ld(long double e) { return 1.0L / (std::exp(e) + 1.0L); }

std::complex<long double> chi0_ld(int qi, int qj, std::complex<long double> z) {
  const long double step = 3.14159265358979323846264338327950288L / 4.0L;
  std::complex<long double> sum = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const long double ek = band_energy_ld(i * step, j * step);
      const long double ekq = band_energy_ld((i + qi) * step, (j + qj) * step);
      sum += (fermi_ld(ekq) - fermi_ld(ek)) / (z - (ekq - ek));
    }
  }
  return sum / 64.0L;
}

TEST(Model, ConstantsAndDerivedValues) {
  EXPECT_EQ(momentum_step, PI / 4);
  EXPECT_EQ(4.0 * momentum_step, PI);  // the driver's q is exactly (pi, pi)
  EXPECT_EQ(beta, 1.0);
  EXPECT_EQ(imaginary_unit, complex(0.0, 1.0));
}

TEST(Model, BandEnergyAndFermiFunctionAtSpecialPoints) {
  EXPECT_EQ(band_energy(0.0, 0.0), -1.0);
  EXPECT_EQ(band_energy(PI, PI), 7.0);
  EXPECT_EQ(band_energy(PI / 2, PI / 2), 3.0 - 4.0 * std::cos(PI / 2));
  EXPECT_EQ(fermi_function(0.0), 0.5);
  // Particle-hole symmetry of the occupation about the chemical potential.
  for (const double e : {0.3, 2.385, 7.0}) {
    EXPECT_TRUE(near_in_eps(fermi_function(e) + fermi_function(-e), 1.0, 2));
  }
}

TEST(Model, GreenFunctionAtZeroMomentum) {
  // eps(0, 0) = -1, so G0 = 1 / (1 + i pi) = (1 - i pi) / (1 + pi^2).
  const complex g = bare_green_function(0.0, 0.0, complex(0.0, PI));
  const complex expected = complex(1.0, -PI) / (1.0 + PI * PI);
  EXPECT_TRUE(near_in_eps(g, expected, 4));
  EXPECT_NEAR(g.real(), 0.0919997, 5e-8);
  EXPECT_NEAR(g.imag(), -0.289025, 5e-7);
}

TEST(Model, GreenFunctionOnTheBandIsNotFinite) {
  const complex g = bare_green_function(0.0, 0.0, complex(-1.0, 0.0));
  EXPECT_FALSE(std::isfinite(g.real()) && std::isfinite(g.imag()));
}

TEST(Model, ZeroTransferHasNoResponse) {
  // Every Fermi-factor difference vanishes at q = 0; at z = 0 every term is
  // singular and dropped. Either way the sum is exactly zero, not NaN.
  for (const complex z : {complex(0.0, PI), complex(1.5, -0.25), complex(0.0, 0.0)}) {
    SCOPED_TRACE(z);
    const complex chi = bare_susceptibility(0.0, 0.0, z);
    EXPECT_EQ(chi.real(), 0.0);
    EXPECT_EQ(chi.imag(), 0.0);
  }
}

TEST(Model, SusceptibilitiesAgainstLongDoubleSum) {
  // Terms partly cancel in the sum, so the error is measured against the sum of
  // the magnitudes' scale: a few dozen roundings per term at most.
  struct Case {
    int qi, qj;
    complex z;
  };
  for (const Case c : {Case{4, 4, {0.0, PI}}, Case{4, 4, {0.0, 7 * PI}}, Case{3, 5, {0.7, 2.385}},
                       Case{1, 0, {-0.4, 0.1}}, Case{2, 7, {0.0, -3 * PI}}}) {
    SCOPED_TRACE(::testing::Message() << "q = (" << c.qi << ", " << c.qj << ") step, z = " << c.z);
    const double qx = c.qi * momentum_step;
    const double qy = c.qj * momentum_step;
    const auto exact = chi0_ld(c.qi, c.qj, c.z);
    const complex chi0 = bare_susceptibility(qx, qy, c.z);
    EXPECT_TRUE(near_in_eps(chi0, exact, 64));

    const std::complex<long double> u(HUBBARD_U, 0);
    EXPECT_TRUE(near_in_eps(rpa_spin_susceptibility(qx, qy, c.z), exact / (1.0L - u * exact), 128));
    EXPECT_TRUE(near_in_eps(rpa_charge_susceptibility(qx, qy, c.z), exact / (1.0L + u * exact), 128));
  }
}

TEST(Model, SusceptibilitiesAtNestingVector) {
  // At q = (pi, pi) the terms at k and k + (pi, pi) cancel in pairs in the
  // imaginary part; only rounding residue is left.
  const complex z(0.0, PI);
  const complex chi0 = bare_susceptibility(PI, PI, z);
  const complex spin = rpa_spin_susceptibility(PI, PI, z);
  const complex charge = rpa_charge_susceptibility(PI, PI, z);
  EXPECT_NEAR(chi0.real(), 0.0312544, 5e-8);
  EXPECT_NEAR(spin.real(), 0.0333384, 5e-8);
  EXPECT_NEAR(charge.real(), 0.0294157, 5e-8);
  for (const complex v : {chi0, spin, charge}) EXPECT_LT(std::abs(v.imag()), 1e-15);
  // U enhances the spin response and suppresses the charge response.
  EXPECT_GT(spin.real(), chi0.real());
  EXPECT_LT(charge.real(), chi0.real());
}

TEST(Model, DegenerateTermsAreDroppedOneByOne) {
  // At z = 0 every exactly degenerate pair, eps(k + q) = eps(k), is 0/0;
  // dropping it keeps the static response finite at every grid momentum.
  for (int qi = 0; qi < 8; ++qi) {
    for (int qj = 0; qj < 8; ++qj) {
      const complex chi = bare_susceptibility(qi * momentum_step, qj * momentum_step, complex(0.0, 0.0));
      EXPECT_TRUE(std::isfinite(chi.real()) && std::isfinite(chi.imag())) << qi << ", " << qj;
    }
  }
}

// The built-in functions are the default parameters under DegenerateTerms::drop.
TEST(Model, IsTheDefaultInstanceOfTheParametricModelBitForBit) {
  const ModelParameters p{};
  const auto drop = DegenerateTerms::drop;
  for (const complex z : {complex(0.0, PI), complex(0.0, 2 * PI), complex(0.0, 0.0), complex(1.7, 0.05)}) {
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        const double qx = i * momentum_step, qy = j * momentum_step;
        const complex values[] = {bare_susceptibility(p, qx, qy, z, drop), rpa_spin_susceptibility(p, qx, qy, z, drop),
                                  rpa_charge_susceptibility(p, qx, qy, z, drop), bare_green_function(p, qx, qy, z)};
        const complex expected[] = {bare_susceptibility(qx, qy, z), rpa_spin_susceptibility(qx, qy, z),
                                    rpa_charge_susceptibility(qx, qy, z), bare_green_function(qx, qy, z)};
        ASSERT_TRUE(bits_equal(std::span(reinterpret_cast<const double*>(values), 8),
                               std::span(reinterpret_cast<const double*>(expected), 8)))
            << "q = (" << i << ", " << j << "), z = " << z;
      }
    }
  }
}

}  // namespace
}  // namespace lindhard

namespace lindhard {
namespace {

// The original fixed-size functions keep taking any double, NaN in and NaN
// out, where the parametric ones now refuse non-finite momenta and
// frequencies; and their finite values are the parametric ones' bits.
TEST(ClassicModel, NonFiniteArgumentsStillPassThrough) {
  const double nan = std::nan("");
  EXPECT_TRUE(std::isnan(band_energy(nan, 0.0)));
  EXPECT_TRUE(std::isnan(bare_green_function(0.0, nan, {0.0, 1.0}).real()));
  for (const std::complex<double> value :
       {bare_susceptibility(nan, 0.0, {0.0, 1.0}), rpa_spin_susceptibility(0.0, 0.0, {nan, 1.0}),
        rpa_charge_susceptibility(0.0, std::numeric_limits<double>::infinity(), {0.0, 1.0})}) {
    EXPECT_TRUE(std::isnan(value.real()) || std::isnan(value.imag())) << value;
  }
  const ModelParameters p{};
  const std::complex<double> z{0.3, 0.7};
  const auto same = [](std::complex<double> a, std::complex<double> b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  EXPECT_TRUE(same(bare_susceptibility(1.1, -0.4, z), bare_susceptibility(p, 1.1, -0.4, z, DegenerateTerms::drop)));
  EXPECT_TRUE(same(rpa_spin_susceptibility(1.1, -0.4, z), rpa_spin_susceptibility(p, 1.1, -0.4, z, DegenerateTerms::drop)));
  EXPECT_TRUE(
      same(rpa_charge_susceptibility(1.1, -0.4, z), rpa_charge_susceptibility(p, 1.1, -0.4, z, DegenerateTerms::drop)));
  EXPECT_TRUE(same(bare_green_function(0.2, 0.9, z), bare_green_function(p, 0.2, 0.9, z)));
  EXPECT_EQ(band_energy(0.2, 0.9), band_energy(p, 0.2, 0.9));
}

}  // namespace
}  // namespace lindhard
