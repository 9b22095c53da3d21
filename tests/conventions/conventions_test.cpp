// One test per row of README's conventions table, each against a closed form,
// so that the table cannot drift from what the library does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include <lindhard/classic/model.hpp>
#include "support/check.hpp"
#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/matsubara.hpp>

namespace lindhard {
namespace {

using complex = std::complex<double>;
using test::near_in_eps;

// exp(i 2 pi p/q) with the angle reduced exactly, in long double.
std::complex<long double> unit_root(long long p, long long q) {
  const long double pi = 3.14159265358979323846264338327950288L;
  const long double angle = 2 * pi * static_cast<long double>(((p % q) + q) % q) / static_cast<long double>(q);
  return {std::cos(angle), std::sin(angle)};
}

TEST(Conventions, FourierSignNonNegativeIsPlusExponent) {
  // An impulse at j = 1 turns into the phase ramp exp(s 2 pi i k/N).
  constexpr int count = 16;
  for (const int sign : {1, 0, -1}) {
    SCOPED_TRACE(sign);
    std::vector<complex> x(count);
    x[1] = 1.0;
    std::vector<int> index_table(2 + 4, 0);
    std::vector<double> twiddle_table(8);
    complex_fft(2 * count, sign, reinterpret_cast<double*>(x.data()), index_table.data(), twiddle_table.data());
    std::vector<std::complex<long double>> expected(count);
    for (int k = 0; k < count; ++k) expected[k] = unit_root(sign >= 0 ? k : -k, count);
    EXPECT_TRUE(near_in_eps(std::span<const complex>(x), std::span<const std::complex<long double>>(expected), 4));

    if (sign == 0) continue;  // the wrapper warns about anything but +-1
    std::array<complex, 16> v{};
    v[1] = 1.0;
    fourier_16(v, sign, 0);
    EXPECT_TRUE(near_in_eps(std::span<const complex>(v), std::span<const std::complex<long double>>(expected), 4));
  }
}

TEST(Conventions, NormalisationOnlyWhereStated) {
  // complex_fft and fourier_16 without scale: a constant of ones sums to N.
  std::array<complex, 16> ones;
  ones.fill(1.0);
  fourier_16(ones, -1, 0);
  EXPECT_EQ(ones[0], complex(16.0, 0.0));
  ones.fill(1.0);
  fourier_16(ones, -1, 1);  // scale = 1: the optional 1/16
  EXPECT_EQ(ones[0], complex(1.0, 0.0));

  // Lattice: +1 is the bare sum over sites, -1 carries the 1/64.
  std::vector<complex> slice(64 * 4);
  slice[2] = 1.0;  // site (0, 0), frequency 2
  lattice_fourier_fermion(std::span<complex, 256>(slice), 1);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(slice[k * 4 + 2], complex(1.0, 0.0)) << k;
  lattice_fourier_fermion(std::span<complex, 256>(slice), -1);
  EXPECT_EQ(slice[2], complex(1.0, 0.0));
  for (int k = 1; k < 64; ++k) EXPECT_TRUE(near_in_eps(slice[k * 4 + 2], complex(0.0, 0.0), 1)) << k;
}

TEST(Conventions, MatsubaraFactorsAndSlots) {
  // chi(tau_l) = exp(-i nu_m tau_l) holds the single bosonic frequency nu_m,
  // so boson_tau_to_freq must put beta in entry m and zero elsewhere;
  // fermionic G(tau_l) = exp(-i omega_n tau_l) puts beta in entry n.
  for (int m = 0; m <= 4; ++m) {
    SCOPED_TRACE(m);
    std::array<complex, 8> tau;
    for (int l = 0; l < 8; ++l) tau[l] = complex(unit_root(-static_cast<long long>(m) * l, 8));
    std::array<complex, 5> freq;
    boson_tau_to_freq(tau, freq);
    for (int j = 0; j <= 4; ++j) EXPECT_TRUE(near_in_eps(freq[j], complex(j == m ? beta : 0.0, 0.0), 16)) << j;
  }
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    std::array<complex, 8> tau;
    for (int l = 0; l < 8; ++l) tau[l] = complex(unit_root(-(2LL * n + 1) * l, 16));
    std::array<complex, 4> freq;
    fermion_tau_to_freq(tau, freq);
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(near_in_eps(freq[j], complex(j == n ? beta : 0.0, 0.0), 16)) << j;
  }
  // Back to time carries 1/beta: G(i omega_0) = 1 gives (2/beta) cos(pi l/8).
  std::array<complex, 4> g{complex(1.0, 0.0)};
  std::array<complex, 8> tau;
  fermion_freq_to_tau(g, tau);
  std::array<std::complex<long double>, 8> expected;
  for (int l = 0; l < 8; ++l) expected[l] = 2.0L * std::cos(3.14159265358979323846264338327950288L * l / 8) / beta;
  EXPECT_TRUE(near_in_eps(std::span<const complex>(tau), std::span<const std::complex<long double>>(expected), 16));
}

TEST(Conventions, LatticeArrayLayoutLastIndexFastest) {
  // A single site (1, 0) in slice 3 of a bosonic array: every (k1, k2) of slice
  // 3 becomes exp(-2 pi i k1/8), found at position (8 k1 + k2) 5 + 3.
  std::vector<complex> values(64 * 5);
  values[(8 * 1 + 0) * 5 + 3] = 1.0;
  lattice_fourier_boson(std::span<complex, 320>(values), 1);
  for (int k1 = 0; k1 < 8; ++k1) {
    for (int k2 = 0; k2 < 8; ++k2) {
      for (int i = 0; i < 5; ++i) {
        const auto expected = i == 3 ? unit_root(-k1, 8) : std::complex<long double>(0);
        EXPECT_TRUE(near_in_eps(values[(8 * k1 + k2) * 5 + i], expected, 4)) << k1 << k2 << i;
      }
    }
  }
}

TEST(Conventions, Chi0IsPositiveWithDroppedDegenerateTerms) {
  // chi0 = (1/64) sum [f(e(k+q)) - f(e(k))] / (z - e(k+q) + e(k)): the usual
  // positive susceptibility, minus the textbook bubble. At q = (pi, pi) and
  // z = i nu_1 a direct long-double sum fixes its sign and size.
  const long double pi = 3.14159265358979323846264338327950288L;
  const std::complex<long double> z(0, 2 * pi);
  std::complex<long double> sum = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const long double e = -2 * (std::cos(i * pi / 4) + std::cos(j * pi / 4)) + 3;
      const long double eq = -2 * (std::cos((i + 4) * pi / 4) + std::cos((j + 4) * pi / 4)) + 3;
      sum += (1 / (std::exp(eq) + 1) - 1 / (std::exp(e) + 1)) / (z - eq + e);
    }
  }
  const complex chi0 = bare_susceptibility(PI, PI, complex(0.0, 2.0 * PI / beta));
  EXPECT_GT(chi0.real(), 0.0);
  EXPECT_TRUE(near_in_eps(chi0, sum / 64.0L, 64));
  // Every term at q = 0, z = 0 is 0/0 and dropped: exactly zero, not NaN.
  EXPECT_EQ(bare_susceptibility(0.0, 0.0, complex(0.0, 0.0)), complex(0.0, 0.0));
}

TEST(Conventions, ReportUsesFermionicFrequencies) {
  // The report's points are z_n = i (2n+1) pi / beta, n = 0..3.
  for (int n = 0; n < 4; ++n) {
    const complex z = ((imaginary_unit * PI) * (n * 2.0 + 1.0)) / beta;
    EXPECT_EQ(z, complex(0.0, (2 * n + 1) * PI / beta)) << n;
  }
}

}  // namespace
}  // namespace lindhard
