// The inverse temperature enters the Matsubara transforms only through the
// factors beta/8 and 1/beta. At beta = 1 both are invisible, so these tests
// run at beta = 0.37 and 5.3, where x/beta and x*beta differ.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/transforms/matsubara.hpp>
#include <lindhard/transforms/typed.hpp>

#include "transforms_support.hpp"

namespace lindhard {
namespace {

using namespace test;

template <std::size_t n>
std::array<cd, n> random_array(std::mt19937_64& rng) {
  const auto v = random_values(n, rng);
  std::array<cd, n> a;
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

template <std::size_t n>
[[nodiscard]] ::testing::AssertionResult same_bits(const std::array<cd, n>& a, const std::array<cd, n>& b) {
  return bits_equal(std::span<const double>(reinterpret_cast<const double*>(a.data()), 2 * n),
                    std::span<const double>(reinterpret_cast<const double*>(b.data()), 2 * n));
}

// At beta = 1 the result is the bare sum, exactly (x/1 = x*1 = x);
// at beta the same sum is then divided by beta (to times) or multiplied by it
// (to frequencies), one rounding, so the bits are predictable.
TEST(MatsubaraBeta, FactorsScaleWithTheInverseTemperature) {
  std::mt19937_64 rng(0xbe7a);
  for (const double b : {0.37, 5.3}) {
    SCOPED_TRACE("beta " + std::to_string(b));
    for (int trial = 0; trial < 20; ++trial) {
      const auto f4 = random_array<4>(rng);
      const auto f5 = random_array<5>(rng);
      const auto t8 = random_array<8>(rng);
      std::array<cd, 8> tau_unit, tau_beta, expected_tau;
      std::array<cd, 4> freq4_unit, freq4_beta, expected4;
      std::array<cd, 5> freq5_unit, freq5_beta, expected5;

      fermion_freq_to_tau(f4, tau_unit, 1.0);
      fermion_freq_to_tau(f4, tau_beta, b);
      for (std::size_t l = 0; l < 8; ++l) expected_tau[l] = tau_unit[l] / b;
      EXPECT_TRUE(same_bits(tau_beta, expected_tau)) << "fermion_freq_to_tau";

      boson_freq_to_tau(f5, tau_unit, 1.0);
      boson_freq_to_tau(f5, tau_beta, b);
      for (std::size_t l = 0; l < 8; ++l) expected_tau[l] = tau_unit[l] / b;
      EXPECT_TRUE(same_bits(tau_beta, expected_tau)) << "boson_freq_to_tau";

      fermion_tau_to_freq(t8, freq4_unit, 1.0);
      fermion_tau_to_freq(t8, freq4_beta, b);
      for (std::size_t n = 0; n < 4; ++n) expected4[n] = freq4_unit[n] * b;
      EXPECT_TRUE(same_bits(freq4_beta, expected4)) << "fermion_tau_to_freq";

      boson_tau_to_freq(t8, freq5_unit, 1.0);
      boson_tau_to_freq(t8, freq5_beta, b);
      for (std::size_t m = 0; m < 5; ++m) expected5[m] = freq5_unit[m] * b;
      EXPECT_TRUE(same_bits(freq5_beta, expected5)) << "boson_tau_to_freq";
    }
  }
}

// Closed forms that carry beta: a constant chi(tau) = 1 has chi(i nu_0) = beta
// (the integral over [0, beta)); G(i omega_0) = 1 alone gives
// G(tau_l) = (2/beta) cos(pi l/8). Round trips hold at any beta.
TEST(MatsubaraBeta, ClosedFormsAndRoundTripsAtOtherTemperatures) {
  for (const double b : {0.37, 5.3}) {
    SCOPED_TRACE("beta " + std::to_string(b));
    std::array<cd, 8> ones;
    ones.fill(cd(1.0, 0.0));
    std::array<cd, 5> chi;
    boson_tau_to_freq(ones, chi, b);
    EXPECT_TRUE(near_in_eps(chi[0], cd(b, 0.0), 40));
    for (std::size_t m = 1; m < 5; ++m) EXPECT_LE(std::abs(chi[m]), 40 * eps * b);

    std::array<cd, 8> g;
    fermion_freq_to_tau(std::array<cd, 4>{cd(1.0, 0.0)}, g, b);
    std::vector<cld> expected(8);
    for (std::size_t l = 0; l < 8; ++l) expected[l] = 2.0L * std::cos(pi_l * l / 8) / b;
    EXPECT_TRUE(near_in_eps(std::span<const cd>(g), std::span<const cld>(expected), 40));

    std::mt19937_64 rng(7);
    const auto f4 = random_array<4>(rng);
    std::array<cd, 4> back;
    fermion_freq_to_tau(f4, g, b);
    fermion_tau_to_freq(g, back, b);
    for (std::size_t n = 0; n < 4; ++n) EXPECT_TRUE(near_in_eps(back[n], f4[n], 80)) << n;
  }
}

// The all-point forms apply the single-point transform at every lattice point.
TEST(MatsubaraBeta, AllPointTransformsUseTheGivenBetaAtEveryPoint) {
  std::mt19937_64 rng(0xa11);
  const double b = 5.3;
  const auto tau_values = random_values(512, rng);
  std::array<cd, 512> tau;
  std::copy(tau_values.begin(), tau_values.end(), tau.begin());
  std::array<cd, 320> freq{};
  boson_tau_to_freq_all(tau, freq, b);
  for (std::size_t site = 0; site < 64; site += 9) {
    std::array<cd, 8> one_tau;
    std::array<cd, 5> one_freq;
    std::copy_n(tau.begin() + site * 8, 8, one_tau.begin());
    boson_tau_to_freq(one_tau, one_freq, b);
    for (std::size_t m = 0; m < 5; ++m) EXPECT_EQ(freq[site * 5 + m], one_freq[m]) << site;
  }
  std::array<cd, 256> ffreq{};
  std::copy_n(freq.begin(), 256, ffreq.begin());
  fermion_freq_to_tau_all(ffreq, tau, 0.37);
  for (std::size_t site = 0; site < 64; site += 7) {
    std::array<cd, 4> one_freq;
    std::array<cd, 8> one_tau;
    std::copy_n(ffreq.begin() + site * 4, 4, one_freq.begin());
    fermion_freq_to_tau(one_freq, one_tau, 0.37);
    for (std::size_t l = 0; l < 8; ++l) EXPECT_EQ(tau[site * 8 + l], one_tau[l]) << site;
  }
}

TEST(MatsubaraBeta, RejectsInverseTemperaturesThatAreNotPositive) {
  std::array<cd, 512> tau{};
  std::array<cd, 320> freq{};
  std::array<cd, 256> ffreq{};
  std::array<cd, 8> t8{};
  std::array<cd, 5> f5{};
  for (const double b : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(b);
    freq.fill(cd(3.0, 4.0));
    EXPECT_THROW(boson_tau_to_freq_all(tau, freq, b), std::invalid_argument);
    EXPECT_EQ(freq[0], cd(3.0, 4.0));  // nothing written
    EXPECT_THROW(fermion_freq_to_tau_all(ffreq, tau, b), std::invalid_argument);
    EXPECT_THROW(boson_tau_to_freq(t8, f5, b), std::invalid_argument);
    try {
      boson_freq_to_tau(f5, t8, b);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("boson_freq_to_tau: beta = "), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace lindhard
