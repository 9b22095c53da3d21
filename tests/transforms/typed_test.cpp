// The typed transforms: the sign of each direction, the lattice transform for
// any number of slices, and every refusal. (That the original interface gives
// their bits is tests/classic/over_core_test.cpp.)
#include <lindhard/transforms/typed.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/transforms/matsubara.hpp>
#include "transforms_support.hpp"

namespace lindhard {
namespace {

using namespace test;

constexpr Direction directions[] = {Direction::forward, Direction::backward};

const char* name_of(Direction d) { return d == Direction::forward ? "forward" : "backward"; }


// Forward is exp(-2 pi i jk/N) and backward exp(+...): a single mode at j = 1
// lands on the phase ramp of that sign.
TEST(TypedTransforms, ForwardIsTheNegativeExponent) {
  for (const Direction d : directions) {
    SCOPED_TRACE(name_of(d));
    const int s = d == Direction::forward ? -1 : 1;
    std::vector<cd> v(16);
    v[1] = 1.0;
    fourier_16(std::span<cd, 16>(v.data(), 16), d);
    std::vector<cld> expected(16);
    for (long long k = 0; k < 16; ++k) expected[k] = unit_root(k, 16, s);
    EXPECT_TRUE(near(v, expected, 4));  // a few rounded twiddles
  }
}


// Any number of slices: each slice against the directly evaluated 2D sum, and
// the forward-backward round trip.
TEST(TypedTransforms, LatticeOfAnySliceCountMatchesTheDirectSum) {
  std::mt19937_64 rng(5);
  for (const std::size_t n : {1u, 3u, 7u}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<cd> f = random_values(64 * n, rng);
    std::vector<cd> v = f;
    lattice_fourier(v, Direction::forward);
    std::vector<cld> exact(64 * n);
    for (std::size_t i = 0; i < n; ++i)
      for (long long k1 = 0; k1 < 8; ++k1)
        for (long long k2 = 0; k2 < 8; ++k2) {
          cld sum = 0;
          for (long long j1 = 0; j1 < 8; ++j1)
            for (long long j2 = 0; j2 < 8; ++j2)
              sum += cld(f[(8 * j1 + j2) * n + i]) * unit_root(j1 * k1 + j2 * k2, 8, -1);
          exact[(8 * k1 + k2) * n + i] = sum;
        }
    EXPECT_TRUE(near(v, exact, 48));  // 8 log2 64 roundings
    lattice_fourier(v, Direction::backward);
    EXPECT_TRUE(near(v, widen(f), 96));
  }
}


TEST(TypedTransforms, TimeFrequencyAllRefuseABetaThatIsNotPositiveAndFinite) {
  std::vector<cd> tau(512, cd(0.5, 0)), freq(256);
  for (const double b : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(b);
    EXPECT_THROW(fermion_tau_to_freq_all(std::span<const cd, 512>(tau.data(), 512),
                                         std::span<cd, 256>(freq.data(), 256), b),
                 std::invalid_argument);
  }
}

TEST(TypedTransforms, LatticeRefusesSizesThatAreNotSlicesOf64) {
  for (const std::size_t size : {0u, 1u, 63u, 65u, 100u, 320u + 8u}) {
    SCOPED_TRACE(size);
    std::vector<cd> v(size, cd(2.385, 1));
    const std::vector<cd> before = v;
    try {
      lattice_fourier(v, Direction::forward);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                "lindhard::lattice_fourier: values.size() " + std::to_string(size) + " is not 64 n for any n >= 1");
    }
    EXPECT_TRUE(bits_equal(as_doubles(v), as_doubles(before)));
  }
}

// One buffer holding both arrays, at offsets that overlap by one value, touch
// without overlapping, and stand apart.
TEST(TypedTransforms, TimeFrequencyAllRefuseOverlappingArrays) {
  std::vector<cd> buffer(2048, cd(0.5, 0));
  auto tau_at = [&](std::size_t at) { return std::span<const cd, 512>(buffer.data() + at, 512); };
  auto freq_at = [&](std::size_t at) { return std::span<cd, 256>(buffer.data() + at, 256); };
  EXPECT_THROW(fermion_tau_to_freq_all(tau_at(0), freq_at(511), 2.5), std::invalid_argument);
  EXPECT_THROW(fermion_tau_to_freq_all(tau_at(256), freq_at(1), 2.5), std::invalid_argument);
  EXPECT_NO_THROW(fermion_tau_to_freq_all(tau_at(0), freq_at(512), 2.5));
  EXPECT_NO_THROW(fermion_tau_to_freq_all(tau_at(256), freq_at(0), 2.5));
  try {
    boson_freq_to_tau_all(std::span<const cd, 320>(buffer.data(), 320), std::span<cd, 512>(buffer.data() + 100, 512),
                          2.5);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "lindhard::boson_freq_to_tau_all: the input and output arrays overlap");
  }
}

}  // namespace
}  // namespace lindhard
