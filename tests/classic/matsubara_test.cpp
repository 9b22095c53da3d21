#include <lindhard/classic/matsubara.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <lindhard/classic/model.hpp>
#include "transforms/transforms_support.hpp"

namespace lindhard {
namespace {

using namespace test;

const long double beta_l = beta;

// exp(i pi num/8), the phase of every Matsubara sum.
cld phase16(long long num) { return unit_root(num, 16, 1); }

// The defining sums of the four transforms, evaluated directly. With
// omega_n tau_l = (2n+1) pi l/8 and nu_m tau_l = 2 pi m l/8 every phase is
// exp(i pi num/8).
std::vector<cld> fermion_freq_to_tau_sum(const std::vector<cd>& g) {
  std::vector<cld> out(8);
  for (long long l = 0; l < 8; ++l) {
    for (long long n = -4; n <= 3; ++n) {
      const cld value = n >= 0 ? cld(g[n]) : std::conj(cld(g[-n - 1]));
      out[l] += phase16(-(2 * n + 1) * l) * value;
    }
    out[l] /= beta_l;
  }
  return out;
}

std::vector<cld> fermion_tau_to_freq_sum(const std::vector<cd>& g) {
  std::vector<cld> out(4);
  for (long long n = 0; n < 4; ++n) {
    for (long long l = 0; l < 8; ++l) out[n] += phase16((2 * n + 1) * l) * cld(g[l]);
    out[n] *= beta_l / 8;
  }
  return out;
}

std::vector<cld> boson_tau_to_freq_sum(const std::vector<cd>& chi) {
  std::vector<cld> out(5);
  for (long long m = 0; m < 5; ++m) {
    for (long long l = 0; l < 8; ++l) out[m] += phase16(2 * m * l) * cld(chi[l]);
    out[m] *= beta_l / 8;
  }
  return out;
}

std::vector<cld> boson_freq_to_tau_sum(const std::vector<cd>& chi) {
  std::vector<cld> out(8);
  for (long long l = 0; l < 8; ++l) {
    out[l] = static_cast<long double>(chi[0].real()) + (l % 2 == 0 ? 1.0L : -1.0L) * chi[4].real();
    for (long long m = 1; m <= 3; ++m)
      out[l] += phase16(-2 * m * l) * cld(chi[m]) + phase16(2 * m * l) * std::conj(cld(chi[m]));
    out[l] /= beta_l;
  }
  return out;
}

// The four routines over vectors, so that they fit one table.
struct Routine {
  const char* name;
  std::size_t in_size;
  std::size_t out_size;
  void (*run)(const std::vector<cd>& in, std::vector<cd>& out);
  std::vector<cld> (*reference)(const std::vector<cd>&);
};

const Routine routines[] = {
    {"fermion_freq_to_tau", 4, 8,
     [](const std::vector<cd>& in, std::vector<cd>& out) {
       fermion_freq_to_tau(std::span<const cd, 4>(in.data(), 4), std::span<cd, 8>(out.data(), 8));
     },
     fermion_freq_to_tau_sum},
    {"fermion_tau_to_freq", 8, 4,
     [](const std::vector<cd>& in, std::vector<cd>& out) {
       fermion_tau_to_freq(std::span<const cd, 8>(in.data(), 8), std::span<cd, 4>(out.data(), 4));
     },
     fermion_tau_to_freq_sum},
    {"boson_tau_to_freq", 8, 5,
     [](const std::vector<cd>& in, std::vector<cd>& out) {
       boson_tau_to_freq(std::span<const cd, 8>(in.data(), 8), std::span<cd, 5>(out.data(), 5));
     },
     boson_tau_to_freq_sum},
    {"boson_freq_to_tau", 5, 8,
     [](const std::vector<cd>& in, std::vector<cd>& out) {
       boson_freq_to_tau(std::span<const cd, 5>(in.data(), 5), std::span<cd, 8>(out.data(), 8));
     },
     boson_freq_to_tau_sum},
};

const Routine& routine(const char* name) {
  for (const auto& r : routines)
    if (std::string_view(r.name) == name) return r;
  throw std::logic_error("no such routine");
}

std::vector<cd> transform(const char* name, const std::vector<cd>& in) {
  const Routine& r = routine(name);
  std::vector<cd> out(r.out_size, cd(std::nan(""), std::nan("")));
  r.run(in, out);
  return out;
}

// One 16-point FFT (8 log2 16 = 32 roundings relative to the peak) plus the
// exact 1/16 and one rounding for beta.
constexpr double one_transform_eps = 33;

TEST(MatsubaraTransforms, AgreeWithDefiningSumsOnRandomInput) {
  std::mt19937_64 rng(0x5eed);
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    for (int trial = 0; trial < 50; ++trial) {
      const std::vector<cd> in = random_values(r.in_size, rng);
      EXPECT_TRUE(near(transform(r.name, in), r.reference(in), one_transform_eps));
    }
  }
}

TEST(MatsubaraTransforms, ClosedForms) {
  const cd i{0.0, 1.0};
  const long double b = beta_l;
  struct Case {
    const char* routine;
    std::vector<cd> input;
    std::vector<cld> expected;
  };
  std::vector<Case> cases;
  {
    Case cos_case{"fermion_freq_to_tau", {1, 0, 0, 0}, {}};
    Case sin_case{"fermion_freq_to_tau", {i, 0, 0, 0}, {}};
    for (int l = 0; l < 8; ++l) {
      cos_case.expected.push_back(2 * std::cos(pi_l * l / 8) / b);
      sin_case.expected.push_back(2 * std::sin(pi_l * l / 8) / b);
    }
    cases.push_back(cos_case);
    cases.push_back(sin_case);
  }
  {
    // (beta/8) sum_l exp(i theta l) = (beta/8) 2/(1 - exp(i theta)) for
    // theta = (2n+1) pi/8, since exp(8 i theta) = -1; that is (beta/8)(1 + i cot(theta/2)).
    Case c{"fermion_tau_to_freq", std::vector<cd>(8, 1.0), {}};
    for (int n = 0; n < 4; ++n) c.expected.push_back(b / 8 * cld(1, 1 / std::tan((2 * n + 1) * pi_l / 16)));
    cases.push_back(c);
  }
  cases.push_back({"boson_tau_to_freq", std::vector<cd>(8, 1.0), {b, 0, 0, 0, 0}});
  cases.push_back({"boson_tau_to_freq", {1, -1, 1, -1, 1, -1, 1, -1}, {0, 0, 0, 0, b}});
  {
    Case constant{"boson_freq_to_tau", {cd(1, 2), 0, 0, 0, 0}, {}};
    Case alternating{"boson_freq_to_tau", {0, 0, 0, 0, cd(1, 2)}, {}};
    Case cosine{"boson_freq_to_tau", {0, 1, 0, 0, 0}, {}};
    for (int l = 0; l < 8; ++l) {
      constant.expected.push_back(1 / b);
      alternating.expected.push_back((l % 2 == 0 ? 1 : -1) / b);
      cosine.expected.push_back(2 * std::cos(2 * pi_l * l / 8) / b);
    }
    cases.push_back(constant);
    cases.push_back(alternating);
    cases.push_back(cosine);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    EXPECT_TRUE(near(transform(c.routine, c.input), c.expected, one_transform_eps));
  }
}

// The fixed-size transforms form each result as re + i*im in complex
// arithmetic, where the imaginary part, 0.0 + im, is +0 for either zero: a cosine
// series has imaginary parts +0, never the -0 the FFT leaves behind.
TEST(MatsubaraTransforms, RealCosineSeriesHasPositiveZeroImaginaryParts) {
  const std::vector<cd> out = transform("fermion_freq_to_tau", {1, 0, 0, 0});
  ASSERT_EQ(out.size(), 8u);
  for (std::size_t l = 0; l < out.size(); ++l) {
    EXPECT_TRUE(std::isfinite(out[l].real())) << l;
    EXPECT_EQ(out[l].imag(), 0.0) << l;
    EXPECT_FALSE(std::signbit(out[l].imag())) << "imaginary part -0 at " << l;
  }
}

TEST(MatsubaraTransforms, RealTimeValuesSurviveRoundTrip) {
  std::mt19937_64 rng(42);
  struct Pair {
    const char* to_freq;
    const char* to_tau;
  };
  for (const Pair p : {Pair{"fermion_tau_to_freq", "fermion_freq_to_tau"},
                       Pair{"boson_tau_to_freq", "boson_freq_to_tau"}}) {
    SCOPED_TRACE(p.to_freq);
    for (int trial = 0; trial < 20; ++trial) {
      const std::vector<cd> tau = random_values(8, rng, true);
      // Two transforms' worth of rounding.
      EXPECT_TRUE(near(transform(p.to_tau, transform(p.to_freq, tau)), widen(tau), 2 * one_transform_eps));
    }
  }
}

TEST(MatsubaraTransforms, FrequencyValuesSurviveRoundTrip) {
  std::mt19937_64 rng(43);
  for (int trial = 0; trial < 20; ++trial) {
    const std::vector<cd> g = random_values(4, rng);
    EXPECT_TRUE(near(transform("fermion_tau_to_freq", transform("fermion_freq_to_tau", g)), widen(g), 2 * one_transform_eps));

    // nu_0 and nu_4 only keep their real parts; nu_1..nu_3 come back whole.
    const std::vector<cd> chi = random_values(5, rng);
    std::vector<cld> expected = widen(chi);
    expected[0] = expected[0].real();
    expected[4] = expected[4].real();
    const std::vector<cd> back = transform("boson_tau_to_freq", transform("boson_freq_to_tau", chi));
    EXPECT_TRUE(near(back, expected, 2 * one_transform_eps));
  }
}

TEST(MatsubaraTransforms, InputUntouchedAndOutputWrittenInFull) {
  std::mt19937_64 rng(44);
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    // Zeros in the input too: outputs that are zero must still be written.
    for (bool zero_input : {false, true}) {
      const std::vector<cd> in = zero_input ? std::vector<cd>(r.in_size) : random_values(r.in_size, rng);
      const std::vector<cd> copy = in;
      const std::vector<cd> out = transform(r.name, in);  // starts as NaN
      EXPECT_TRUE(test::bits_equal(as_doubles(in), as_doubles(copy)));
      for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_TRUE(std::isfinite(out[k].real()) && std::isfinite(out[k].imag())) << k;
      }
    }
  }
}

}  // namespace
}  // namespace lindhard
