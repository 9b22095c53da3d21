/*
 * Tests the classic lattice transforms, which hold 64 lattice sites of 8 x 8 in site-major order
 * with n slices innermost. The per-slice 8 x 8 FFTs are checked against direct long-double sums,
 * against themselves in round trips, and on impulses and constants. Their handling of directions
 * other than +-1 is checked too: one warning per slice, seen through captured standard output, and
 * no 1/64 scaling. The all-point time/frequency transforms are compared bit for bit with their
 * single-site routines, and other directions must leave both arrays untouched. Tables of lambdas
 * that fix each span's extent let one test loop over every routine.
 */
#include <lindhard/classic/lattice.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/classic/model.hpp>
#include "transforms/transforms_support.hpp"
#include <lindhard/classic/matsubara.hpp>

namespace lindhard {
namespace {

using namespace test;

const cd nan_value{std::nan(""), std::nan("")};

// Every slice of an [8][8][n] array transformed by the directly evaluated
// double sum, with kernel exp(s 2 pi i (j1 k1 + j2 k2)/8) and the given factor.
std::vector<cld> direct_lattice_dft(const std::vector<cd>& f, std::size_t n, int s, long double factor) {
  // The output is sized like the input, and each slice i is transformed on its own. A slice's 64
  // values sit n apart, so for n = 4 the site (1, 0) of slice 2 is at (8 * 1 + 0) * 4 + 2 = 34.
  std::vector<cld> out(f.size());
  for (std::size_t i = 0; i < n; ++i)
    for (long long k1 = 0; k1 < 8; ++k1)
      for (long long k2 = 0; k2 < 8; ++k2) {
        cld sum = 0;
        for (long long j1 = 0; j1 < 8; ++j1)
          for (long long j2 = 0; j2 < 8; ++j2) sum += cld(f[(8 * j1 + j2) * n + i]) * unit_root(j1 * k1 + j2 * k2, 8, s);
        // The tests pass a factor of 1 to match direction +1 and 1/64 to match direction -1.
        out[(8 * k1 + k2) * n + i] = sum * factor;
      }
  return out;
}

// n is the number of slices per site, so each span holds 64 * n values: 256, 320 or 512.
struct LatticeRoutine {
  const char* name;
  std::size_t n;
  void (*run)(std::vector<cd>&, int direction);
};

const LatticeRoutine lattice_routines[] = {
    {"lattice_fourier_fermion", 4,
     [](std::vector<cd>& v, int d) { lattice_fourier_fermion(std::span<cd, 256>(v.data(), 256), d); }},
    {"lattice_fourier_boson", 5,
     [](std::vector<cd>& v, int d) { lattice_fourier_boson(std::span<cd, 320>(v.data(), 320), d); }},
    {"lattice_fourier_tau", 8,
     [](std::vector<cd>& v, int d) { lattice_fourier_tau(std::span<cd, 512>(v.data(), 512), d); }},
};

// An 8 x 8 FFT: 8 log2 64 roundings relative to the peak (the 1/64 is exact).
constexpr double lattice_eps = 48;

TEST(LatticeTransforms, AgreeWithDirectSumsPerSlice) {
  std::mt19937_64 rng(2718);
  for (const auto& r : lattice_routines) {
    SCOPED_TRACE(r.name);
    for (int trial = 0; trial < 3; ++trial) {
      const std::vector<cd> f = random_values(64 * r.n, rng);
      std::vector<cd> forward = f;
      r.run(forward, 1);
      // Direction +1 matches the negative exponent with no scaling, and direction -1 matches the
      // positive exponent with the 1/64.
      EXPECT_TRUE(near(forward, direct_lattice_dft(f, r.n, -1, 1.0L), lattice_eps));
      std::vector<cd> backward = f;
      r.run(backward, -1);
      EXPECT_TRUE(near(backward, direct_lattice_dft(f, r.n, 1, 1.0L / 64), lattice_eps));
    }
  }
}

TEST(LatticeTransforms, RoundTripsInBothOrders) {
  std::mt19937_64 rng(31415);
  for (const auto& r : lattice_routines) {
    SCOPED_TRACE(r.name);
    for (int first : {1, -1}) {
      SCOPED_TRACE(first);
      const std::vector<cd> f = random_values(64 * r.n, rng);
      std::vector<cd> v = f;
      // The unit directions must print nothing, in either order.
      CapturedStdout out;
      r.run(v, first);
      r.run(v, -first);
      EXPECT_EQ(out.text(), "");
      EXPECT_TRUE(near(v, widen(f), 2 * lattice_eps));
    }
  }
}

TEST(LatticeTransforms, ImpulsesAndConstants) {
  {
    SCOPED_TRACE("fermion: delta at site (0, 0) in slice 2 spreads over every momentum of slice 2");
    std::vector<cd> v(256);
    // With n = 4, index 2 is site (0, 0) in slice 2.
    v[2] = 1.0;
    lattice_routines[0].run(v, 1);
    std::vector<cld> expected(256);
    for (std::size_t site = 0; site < 64; ++site) expected[site * 4 + 2] = 1;
    EXPECT_TRUE(near(v, expected, 0));  // only ones and zeros are added: exact
  }
  {
    SCOPED_TRACE("fermion: 64 ones in slice 2 collapse onto site (0, 0)");
    std::vector<cd> v(256);
    for (std::size_t site = 0; site < 64; ++site) v[site * 4 + 2] = 1.0;
    lattice_routines[0].run(v, -1);
    std::vector<cld> expected(256);
    // 64 ones summed with kernel 1 give 64, and the 1/64 of direction -1 leaves 1 at site (0, 0).
    expected[2] = 1;
    EXPECT_TRUE(near(v, expected, lattice_eps));
  }
  {
    SCOPED_TRACE("tau: delta at (1, 0) in every slice gives exp(-2 pi i k1/8)");
    std::vector<cd> v(512);
    // With n = 8, site (1, 0) of slice i is at index 8 * 8 + i = 64 + i.
    for (std::size_t i = 0; i < 8; ++i) v[(8 * 1 + 0) * 8 + i] = 1.0;
    lattice_routines[2].run(v, 1);
    std::vector<cld> expected(512);
    for (long long k1 = 0; k1 < 8; ++k1)
      for (long long k2 = 0; k2 < 8; ++k2)
        for (long long i = 0; i < 8; ++i) expected[(8 * k1 + k2) * 8 + i] = unit_root(k1, 8, -1);
    // One rounded twiddle, cos pi/4; one more ulp for the long-double reference,
    // which valgrind evaluates only to double precision.
    EXPECT_TRUE(near(v, expected, 2));
  }
}

// Directions other than +-1 warn once per slice, keep the kernel of -direction
// (non-negative sign: positive exponent) and never apply the 1/64. Scaling by 64
// is exact, so the relations to the unit directions hold bit for bit.
TEST(LatticeTransforms, NonUnitDirectionsWarnPerSliceAndSkipNormalisation) {
  std::mt19937_64 rng(1618);
  for (const auto& r : lattice_routines) {
    SCOPED_TRACE(r.name);
    const std::vector<cd> f = random_values(64 * r.n, rng);
    std::vector<cd> forward = f;
    std::vector<cd> backward_unscaled = f;
    r.run(forward, 1);
    r.run(backward_unscaled, -1);
    // Multiplying by 64 undoes the 1/64 of direction -1, giving the unnormalised result the
    // non-unit directions are expected to produce.
    for (auto& z : backward_unscaled) z *= 64.0;

    for (int direction : {0, 2, -2, INT_MAX, INT_MIN, INT_MIN + 1}) {
      SCOPED_TRACE(direction);
      std::vector<cd> v = f;
      CapturedStdout out;
      r.run(v, direction);
      // One warning line per slice, so 4, 5 and 8 lines for the three routines.
      EXPECT_EQ(out.text(), flag_lines(r.n));
      // Direction 0 is not positive, so it is compared with the unnormalised positive-exponent
      // result.
      EXPECT_TRUE(test::bits_equal(as_doubles(v), as_doubles(direction > 0 ? forward : backward_unscaled)));
    }
  }
}

// The time <-> frequency transforms at every lattice point.
struct AllPointRoutine {
  const char* name;
  // m is the number of frequency values per site; each site always has 8 time values, so tau holds
  // 512 values.
  std::size_t m;
  void (*run)(std::vector<cd>& tau, std::vector<cd>& freq, int direction);
  void (*to_freq)(const cd* tau, cd* freq);
  void (*to_tau)(const cd* freq, cd* tau);
};

// run is the all-point routine, and to_freq and to_tau are the single-site routines used to build
// the expected arrays.
const AllPointRoutine all_point_routines[] = {
    {"fermion_tau_freq_all", 4,
     [](std::vector<cd>& tau, std::vector<cd>& freq, int d) {
       fermion_tau_freq_all(std::span<cd, 512>(tau.data(), 512), std::span<cd, 256>(freq.data(), 256), d);
     },
     [](const cd* tau, cd* freq) { fermion_tau_to_freq(std::span<const cd, 8>(tau, 8), std::span<cd, 4>(freq, 4)); },
     [](const cd* freq, cd* tau) { fermion_freq_to_tau(std::span<const cd, 4>(freq, 4), std::span<cd, 8>(tau, 8)); }},
    {"boson_tau_freq_all", 5,
     [](std::vector<cd>& tau, std::vector<cd>& freq, int d) {
       boson_tau_freq_all(std::span<cd, 512>(tau.data(), 512), std::span<cd, 320>(freq.data(), 320), d);
     },
     [](const cd* tau, cd* freq) { boson_tau_to_freq(std::span<const cd, 8>(tau, 8), std::span<cd, 5>(freq, 5)); },
     [](const cd* freq, cd* tau) { boson_freq_to_tau(std::span<const cd, 5>(freq, 5), std::span<cd, 8>(tau, 8)); }},
};

TEST(AllPointTransforms, EachDirectionReadsOneArrayAndWritesAllOfTheOther) {
  std::mt19937_64 rng(577);
  for (const auto& r : all_point_routines) {
    SCOPED_TRACE(r.name);
    {
      SCOPED_TRACE("direction +1");
      std::vector<cd> tau = random_values(512, rng);
      const std::vector<cd> tau_before = tau;
      // Filling with NaN means any element the routine fails to write stays non-finite and fails
      // the check at the end of the block.
      std::vector<cd> freq(64 * r.m, nan_value);
      std::vector<cd> expected(64 * r.m, nan_value);
      // A site's 8 time values start at site * 8, and its m frequencies start at site * m.
      for (std::size_t site = 0; site < 64; ++site) r.to_freq(&tau[site * 8], &expected[site * r.m]);
      CapturedStdout out;
      r.run(tau, freq, 1);
      EXPECT_EQ(out.text(), "");
      EXPECT_TRUE(test::bits_equal(as_doubles(tau), as_doubles(tau_before)));
      // Point by point the same routine: identical bits, and no NaN sentinel left.
      EXPECT_TRUE(test::bits_equal(as_doubles(freq), as_doubles(expected)));
      for (const auto& z : freq) ASSERT_TRUE(std::isfinite(z.real()) && std::isfinite(z.imag()));
    }
    {
      SCOPED_TRACE("direction -1");
      std::vector<cd> freq = random_values(64 * r.m, rng);
      const std::vector<cd> freq_before = freq;
      std::vector<cd> tau(512, nan_value);
      std::vector<cd> expected(512, nan_value);
      for (std::size_t site = 0; site < 64; ++site) r.to_tau(&freq[site * r.m], &expected[site * 8]);
      CapturedStdout out;
      r.run(tau, freq, -1);
      EXPECT_EQ(out.text(), "");
      EXPECT_TRUE(test::bits_equal(as_doubles(freq), as_doubles(freq_before)));
      EXPECT_TRUE(test::bits_equal(as_doubles(tau), as_doubles(expected)));
      for (const auto& z : tau) ASSERT_TRUE(std::isfinite(z.real()) && std::isfinite(z.imag()));
    }
  }
}

TEST(AllPointTransforms, OtherDirectionsChangeNothingAndSayNothing) {
  std::mt19937_64 rng(1729);
  for (const auto& r : all_point_routines) {
    SCOPED_TRACE(r.name);
    // Unlike the lattice routines, these print no warning for such directions.
    for (int direction : {0, 2, -2, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(direction);
      std::vector<cd> tau = random_values(512, rng);
      std::vector<cd> freq = random_values(64 * r.m, rng);
      const std::vector<cd> tau_before = tau;
      const std::vector<cd> freq_before = freq;
      CapturedStdout out;
      r.run(tau, freq, direction);
      EXPECT_EQ(out.text(), "");
      EXPECT_TRUE(test::bits_equal(as_doubles(tau), as_doubles(tau_before)));
      EXPECT_TRUE(test::bits_equal(as_doubles(freq), as_doubles(freq_before)));
    }
  }
}

TEST(AllPointTransforms, BosonicConstantInTimeIsBetaAtZeroFrequency) {
  std::vector<cd> tau(512, cd(1.0, 0.0));
  std::vector<cd> freq(320, nan_value);
  all_point_routines[1].run(tau, freq, 1);
  std::vector<cld> expected(320);
  // Only the zero-frequency entry of each site, at site * 5, is nonzero, and it should equal beta;
  // all other entries are expected to be 0.
  for (std::size_t site = 0; site < 64; ++site) expected[site * 5] = static_cast<long double>(beta);
  // A 16-point FFT of a constant (8 log2 16 roundings) and one for beta.
  EXPECT_TRUE(near(freq, expected, 33));
}

TEST(AllPointTransforms, TimeFrequencyRoundTripAtEveryPoint) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  for (const auto& r : all_point_routines) {
    SCOPED_TRACE(r.name);
    std::vector<cd> tau(512);
    for (auto& z : tau) z = part(rng);  // real in time, as physical G(tau), chi(tau) are
    const std::vector<cd> original = tau;
    std::vector<cd> freq(64 * r.m);
    // Direction +1 overwrites freq from tau, and direction -1 then rebuilds tau only from freq, so
    // the round trip really passes through the frequency values.
    r.run(tau, freq, 1);
    r.run(tau, freq, -1);
    // Two 16-point transforms, each 8 log2 16 roundings plus one for beta.
    EXPECT_TRUE(near(tau, widen(original), 66));
  }
}

}  // namespace
}  // namespace lindhard
