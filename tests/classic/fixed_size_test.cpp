#include <lindhard/classic/fixed_size.hpp>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iostream>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include "transforms/transforms_support.hpp"

namespace lindhard {
namespace {

using namespace test;
constexpr double inf = std::numeric_limits<double>::infinity();

// The defining sums, evaluated directly.
std::vector<cld> direct_dft(std::span<const cd> x, int s) {
  const auto n = static_cast<long long>(x.size());
  std::vector<cld> out(x.size());
  for (long long k = 0; k < n; ++k)
    for (long long j = 0; j < n; ++j) out[k] += cld(x[j]) * unit_root(j * k, n, s);
  return out;
}

std::vector<cld> direct_dft_8x8(std::span<const cd> x, int s) {
  std::vector<cld> out(64);
  for (long long k1 = 0; k1 < 8; ++k1)
    for (long long k2 = 0; k2 < 8; ++k2)
      for (long long j1 = 0; j1 < 8; ++j1)
        for (long long j2 = 0; j2 < 8; ++j2)
          out[8 * k1 + k2] += cld(x[8 * j1 + j2]) * unit_root(j1 * k1 + j2 * k2, 8, s);
  return out;
}

// The three routines behind one signature, over a vector of the right length.
struct Routine {
  const char* name;
  std::size_t size;
  void (*run)(std::vector<cd>&, int sign);
  std::vector<cld> (*reference)(std::span<const cd>, int s);
  double allowed_eps;  // 8 log2(N) roundings: log2(N) stages of a few operations each, plus the twiddles
};

const Routine routines[] = {
    {"fourier_4", 4, [](std::vector<cd>& v, int s) { fourier_4(std::span<cd, 4>(v.data(), 4), s); }, direct_dft, 16},
    {"fourier_16 unscaled", 16,
     [](std::vector<cd>& v, int s) { fourier_16(std::span<cd, 16>(v.data(), 16), s, 0); }, direct_dft, 32},
    {"fourier_8x8", 64, [](std::vector<cd>& v, int s) { fourier_8x8(std::span<cd, 64>(v.data(), 64), s); },
     direct_dft_8x8, 48},
};

TEST(FixedSizeTransforms, Fourier4Impulses) {
  const cd i{0.0, 1.0};
  struct Case {
    const char* name;
    std::vector<cd> input;
    int sign;
    std::vector<cd> expected;
  };
  const Case cases[] = {
      {"delta at 0, sign +1", {1, 0, 0, 0}, 1, {1, 1, 1, 1}},
      {"delta at 1, sign +1", {0, 1, 0, 0}, 1, {1, i, -1.0, -i}},
      {"delta at 1, sign -1", {0, 1, 0, 0}, -1, {1, -i, -1.0, i}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cd> v = c.input;
    fourier_4(std::span<cd, 4>(v.data(), 4), c.sign);
    std::vector<cld> expected(c.expected.begin(), c.expected.end());
    // Only sums and differences of 0 and 1 are formed: exact.
    EXPECT_TRUE(near(v, expected, 0));
  }
}

TEST(FixedSizeTransforms, AgreeWithDirectSumsOnRandomInput) {
  std::mt19937_64 rng(20240611);
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    for (int sign : {1, -1}) {
      SCOPED_TRACE(sign);
      for (int trial = 0; trial < 20; ++trial) {
        std::vector<cd> v = random_values(r.size, rng);
        const std::vector<cld> expected = r.reference(v, sign);
        r.run(v, sign);
        EXPECT_TRUE(near(v, expected, r.allowed_eps));
      }
    }
  }
}

TEST(FixedSizeTransforms, Fourier16OnOnes) {
  struct Case {
    int scale;
    double dc;
  };
  const Case cases[] = {{1, 1.0}, {0, 16.0}, {2, 16.0}, {-1, 16.0}, {INT_MAX, 16.0}, {INT_MIN, 16.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    std::vector<cd> v(16, cd(1.0, 0.0));
    fourier_16(std::span<cd, 16>(v.data(), 16), 1, c.scale);
    std::vector<cld> expected(16);
    expected[0] = c.dc;
    // The zero bins are sums of twiddled ones that cancel; allow the FFT's
    // rounding (8 log2 16) relative to the peak.
    EXPECT_TRUE(near(v, expected, 32));
  }
}

TEST(FixedSizeTransforms, Fourier8x8ImpulseGivesRowPhaseRamp) {
  std::vector<cd> v(64);
  v[8 * 1 + 0] = 1.0;
  fourier_8x8(std::span<cd, 64>(v.data(), 64), 1);
  std::vector<cld> expected(64);
  for (int k1 = 0; k1 < 8; ++k1)
    for (int k2 = 0; k2 < 8; ++k2) expected[8 * k1 + k2] = unit_root(k1, 8, 1);
  // Each value is 1 times at most one rounded twiddle (cos pi/4): one rounding.
  EXPECT_TRUE(near(v, expected, 1));
  // Row 0 has phase 1 everywhere and is formed by additions of 0 and 1 only,
  // so it is exact.
  EXPECT_EQ(v[0 * 8 + 1], cd(1.0, 0.0));
}

TEST(FixedSizeTransforms, ForwardThenBackwardScalesByLength) {
  std::mt19937_64 rng(7);
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    const std::vector<cd> x = random_values(r.size, rng);
    std::vector<cd> v = x;
    r.run(v, 1);
    r.run(v, -1);
    std::vector<cld> expected(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) expected[j] = cld(x[j]) * static_cast<long double>(r.size);
    // Two transforms' worth of rounding.
    EXPECT_TRUE(near(v, expected, 2 * r.allowed_eps));
  }
}

TEST(FixedSizeTransforms, Fourier16ScaledOnOnePassRestoresInput) {
  std::mt19937_64 rng(11);
  const std::vector<cd> x = random_values(16, rng);
  for (int scaled_pass : {0, 1}) {
    SCOPED_TRACE(scaled_pass);
    std::vector<cd> v = x;
    fourier_16(std::span<cd, 16>(v.data(), 16), 1, scaled_pass == 0 ? 1 : 0);
    fourier_16(std::span<cd, 16>(v.data(), 16), -1, scaled_pass == 1 ? 1 : 0);
    // Two 16-point transforms (2 * 32); the 1/16 is exact.
    EXPECT_TRUE(near(v, std::vector<cld>(x.begin(), x.end()), 64));
  }
}

// A sign other than +-1 warns once per call and then behaves exactly as the
// unit sign of the same kernel; the unit signs say nothing. The extreme ints
// and 46341 (whose square overflows an int) must not trip a sign * sign check.
TEST(FixedSizeTransforms, NonUnitSignWarnsOnceAndUsesKernelOfItsSign) {
  std::mt19937_64 rng(3);
  const int odd_signs[] = {0, 2, -2, 46341, -46341, INT_MAX, INT_MIN};
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    const std::vector<cd> x = random_values(r.size, rng);
    std::vector<cd> plus = x;
    std::vector<cd> minus = x;
    {
      CapturedStdout out;
      r.run(plus, 1);
      r.run(minus, -1);
      EXPECT_EQ(out.text(), "");
    }
    for (int sign : odd_signs) {
      SCOPED_TRACE(sign);
      std::vector<cd> v = x;
      CapturedStdout out;
      r.run(v, sign);
      EXPECT_EQ(out.text(), flag_lines(1));
      // Same kernel, same operations: bit for bit the unit-sign result.
      EXPECT_TRUE(test::bits_equal(as_doubles(v), as_doubles(sign >= 0 ? plus : minus)));
    }
  }
}

TEST(FixedSizeTransforms, Fourier16WarningDoesNotDependOnScale) {
  for (int scale : {1, 0, INT_MIN}) {
    SCOPED_TRACE(scale);
    std::array<cd, 16> v{};
    CapturedStdout out;
    fourier_16(v, 1, scale);
    fourier_16(v, -1, scale);
    fourier_16(v, INT_MIN, scale);
    EXPECT_EQ(out.text(), flag_lines(1));
  }
}

// Each result is the FFT's pair (re, im) turned into re + i*im in complex
// arithmetic: i*im = (0*im, 1*im) added to (re, 0), i.e. (re + 0*im, 0.0 + im).
// The sums decide the signs of zeros (0.0 + -0.0 is +0; -0 + 0*im is +0 for
// im >= +0). Inputs of signed zeros and a few equal magnitudes make the FFT
// leave -0 parts behind; the library's own FFT with fresh tables gives the
// pairs.
TEST(FixedSizeTransforms, ResultsAreFormedAsRePlusITimesIm) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> coin(0, 1);
  for (const auto& r : routines) {
    for (int sign : {1, -1}) {
      int negative_zeros = 0;
      // Zeros of random signs alone, then a real impulse (imaginary part -0)
      // among them.
      for (const bool impulse : {false, true}) {
        SCOPED_TRACE(std::string(r.name) + " sign " + std::to_string(sign) + (impulse ? " impulse" : " zeros"));
        std::vector<cd> v(r.size);
        for (cd& z : v) z = {coin(rng) != 0 ? -0.0 : 0.0, coin(rng) != 0 ? -0.0 : 0.0};
        if (impulse) v[0] = {1.75, -0.0};
        std::vector<double> packed;
        for (const cd& z : v) {
          packed.push_back(z.real());
          packed.push_back(z.imag());
        }
        std::vector<int> index(16, 0);
        std::vector<double> twiddle(32);
        if (r.size == 64) {
          std::vector<double*> rows;
          for (int p = 0; p < 8; ++p) rows.push_back(packed.data() + 16 * p);
          complex_fft_2d(8, 16, sign, rows.data(), index.data(), twiddle.data());
        } else {
          complex_fft(static_cast<int>(packed.size()), sign, packed.data(), index.data(), twiddle.data());
        }
        r.run(v, sign);
        for (std::size_t k = 0; k < v.size(); ++k) {
          const double re = packed[2 * k];
          const double im = packed[2 * k + 1];
          if ((re == 0.0 && std::signbit(re)) || (im == 0.0 && std::signbit(im))) ++negative_zeros;
          const std::vector<double> got = {v[k].real(), v[k].imag()};
          const std::vector<double> expected = {re + 0.0 * im, 0.0 + im};
          EXPECT_TRUE(bits_equal(got, expected)) << k;
        }
      }
      EXPECT_GT(negative_zeros, 0) << r.name << ": the inputs exercised no signed zero";
    }
  }
}

// An infinite imaginary part must not poison the real part of the same value
// (0*inf would be NaN): there the real part is taken as it is.
TEST(FixedSizeTransforms, InfiniteImaginaryPartLeavesRealPartFinite) {
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    for (int sign : {1, -1}) {
      SCOPED_TRACE(sign);
      std::vector<cd> v(r.size);
      v[0] = {0.0, inf};
      r.run(v, sign);
      // An impulse at 0 only ever meets twiddle factors of 1 and zeros, so every
      // value is exactly (0, +inf).
      for (std::size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k].real(), 0.0) << k;
        EXPECT_EQ(v[k].imag(), inf) << k;
      }
    }
  }
}

}  // namespace
}  // namespace lindhard
