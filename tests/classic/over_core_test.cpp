// The original interface against the typed core underneath it: for every
// direction the same bits, and nothing on standard output from the core.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/matsubara.hpp>
#include <lindhard/transforms/typed.hpp>
#include "transforms/transforms_support.hpp"

namespace lindhard {
namespace {

using namespace test;

// Every test loops over both directions; name_of only labels the trace.
constexpr Direction directions[] = {Direction::forward, Direction::backward};

const char* name_of(Direction d) { return d == Direction::forward ? "forward" : "backward"; }

// Runs typed(a) and raw(b) on copies of one random input and compares the bits;
// the typed call must write nothing to standard output.
template <class Typed, class Raw>
void expect_same_bits(std::size_t size, std::mt19937_64& rng, Typed typed, Raw raw) {
  // Both copies start from the same random input, so any difference in the bits comes from the
  // routines alone.
  const std::vector<cd> input = random_values(size, rng);
  std::vector<cd> a = input;
  std::vector<cd> b = input;
  {
    // Captures standard output only while this block lives, so the raw call below is not checked
    // for output.
    CapturedStdout out;
    typed(a);
    EXPECT_EQ(out.text(), "");
  }
  raw(b);
  // Compared bit by bit rather than within a tolerance.
  EXPECT_TRUE(bits_equal(as_doubles(a), as_doubles(b)));
}

TEST(ClassicOverCore, FixedSizesEqualTheRawRoutinesBitForBit) {
  std::mt19937_64 rng(1213);
  for (const Direction d : directions) {
    SCOPED_TRACE(name_of(d));
    // The raw fixed-size routines take a sign: forward is -1, backward +1.
    const int sign = d == Direction::forward ? -1 : 1;
    for (int trial = 0; trial < 4; ++trial) {
      expect_same_bits(
          4, rng, [&](std::vector<cd>& v) { fourier_4(std::span<cd, 4>(v.data(), 4), d); },
          [&](std::vector<cd>& v) { fourier_4(std::span<cd, 4>(v.data(), 4), sign); });
      // The typed fourier_16 without a flag matches raw third argument 0; with true it matches 1.
      expect_same_bits(
          16, rng, [&](std::vector<cd>& v) { fourier_16(std::span<cd, 16>(v.data(), 16), d); },
          [&](std::vector<cd>& v) { fourier_16(std::span<cd, 16>(v.data(), 16), sign, 0); });
      expect_same_bits(
          16, rng, [&](std::vector<cd>& v) { fourier_16(std::span<cd, 16>(v.data(), 16), d, true); },
          [&](std::vector<cd>& v) { fourier_16(std::span<cd, 16>(v.data(), 16), sign, 1); });
      expect_same_bits(
          64, rng, [&](std::vector<cd>& v) { fourier_8x8(std::span<cd, 64>(v.data(), 64), d); },
          [&](std::vector<cd>& v) { fourier_8x8(std::span<cd, 64>(v.data(), 64), sign); });
    }
  }
}

TEST(ClassicOverCore, LatticeEqualsTheRawRoutinesBitForBit) {
  std::mt19937_64 rng(64);
  for (const Direction d : directions) {
    SCOPED_TRACE(name_of(d));
    // The lattice routines use the opposite convention: forward is +1, backward -1.
    const int direction = d == Direction::forward ? 1 : -1;
    // One typed call is checked against three raw routines; only the input length, 256, 320 or
    // 512, differs.
    auto typed = [&](std::vector<cd>& v) { lattice_fourier(v, d); };
    expect_same_bits(256, rng, typed, [&](std::vector<cd>& v) {
      lattice_fourier_fermion(std::span<cd, 256>(v.data(), 256), direction);
    });
    expect_same_bits(320, rng, typed, [&](std::vector<cd>& v) {
      lattice_fourier_boson(std::span<cd, 320>(v.data(), 320), direction);
    });
    expect_same_bits(512, rng, typed, [&](std::vector<cd>& v) {
      lattice_fourier_tau(std::span<cd, 512>(v.data(), 512), direction);
    });
  }
}

// At beta = 1 against the raw forms with the global beta, and at beta = 0.37
// (where x * beta and x / beta differ) against the raw forms taking beta.
TEST(ClassicOverCore, TimeFrequencyAllEqualTheRawRoutinesBitForBit) {
  std::mt19937_64 rng(88);
  const std::vector<cd> tau = random_values(512, rng, true);
  const std::vector<cd> fermion = random_values(256, rng);
  const std::vector<cd> boson = random_values(320, rng);
  // At exactly 1.0 the raw overload without beta is used; the other values pass beta explicitly.
  for (const double b : {1.0, 0.37, 5.3}) {
    SCOPED_TRACE("beta " + std::to_string(b));
    // With direction 1 the raw form reads t and writes f; with -1 it reads f and writes t.
    auto raw_fermion = [&](std::vector<cd>& t, std::vector<cd>& f, int direction) {
      std::span<cd, 512> ts(t.data(), 512);
      std::span<cd, 256> fs(f.data(), 256);
      if (b == 1.0) {
        fermion_tau_freq_all(ts, fs, direction);
      } else {
        fermion_tau_freq_all(ts, fs, direction, b);
      }
    };
    auto raw_boson = [&](std::vector<cd>& t, std::vector<cd>& f, int direction) {
      std::span<cd, 512> ts(t.data(), 512);
      std::span<cd, 320> fs(f.data(), 320);
      if (b == 1.0) {
        boson_tau_freq_all(ts, fs, direction);
      } else {
        boson_tau_freq_all(ts, fs, direction, b);
      }
    };
    {
      // The typed form reads tau through a const span, so tau is reused across betas; the raw form
      // gets a copy.
      std::vector<cd> typed(256), raw(256), tau_copy = tau;
      fermion_tau_to_freq_all(std::span<const cd, 512>(tau.data(), 512), std::span<cd, 256>(typed.data(), 256), b);
      raw_fermion(tau_copy, raw, 1);
      EXPECT_TRUE(bits_equal(as_doubles(typed), as_doubles(raw)));
    }
    {
      std::vector<cd> typed(512), raw(512), freq_copy = fermion;
      fermion_freq_to_tau_all(std::span<const cd, 256>(fermion.data(), 256), std::span<cd, 512>(typed.data(), 512),
                              b);
      // Here raw is the time output and freq_copy the input.
      raw_fermion(raw, freq_copy, -1);
      EXPECT_TRUE(bits_equal(as_doubles(typed), as_doubles(raw)));
    }
    {
      std::vector<cd> typed(320), raw(320), tau_copy = tau;
      boson_tau_to_freq_all(std::span<const cd, 512>(tau.data(), 512), std::span<cd, 320>(typed.data(), 320), b);
      raw_boson(tau_copy, raw, 1);
      EXPECT_TRUE(bits_equal(as_doubles(typed), as_doubles(raw)));
    }
    {
      std::vector<cd> typed(512), raw(512), freq_copy = boson;
      boson_freq_to_tau_all(std::span<const cd, 320>(boson.data(), 320), std::span<cd, 512>(typed.data(), 512), b);
      raw_boson(raw, freq_copy, -1);
      EXPECT_TRUE(bits_equal(as_doubles(typed), as_doubles(raw)));
    }
  }
}

// The all-point forms taking a beta check it first, whatever the direction,
// naming themselves, and leave both arrays untouched.
TEST(ClassicOverCore, TimeFrequencyAllRefuseABetaThatIsNotPositiveAndFinite) {
  // Distinct nonzero fills, so any write to element 0 would show in the checks below.
  std::vector<cd> tau(512, cd(0.5, 0)), fermion(256, cd(3.0, 4.0)), boson(320, cd(3.0, 4.0));
  for (const double b : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    // Direction 0 is included too: the beta check comes first, whatever the direction.
    for (const int direction : {1, -1, 0}) {
      SCOPED_TRACE("beta " + std::to_string(b) + ", direction " + std::to_string(direction));
      try {
        fermion_tau_freq_all(std::span<cd, 512>(tau.data(), 512), std::span<cd, 256>(fermion.data(), 256), direction, b);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        // Only the fermion message is checked for its prefix; for bosons only the exception type
        // is.
        EXPECT_NE(std::string(e.what()).find("lindhard::fermion_tau_freq_all: beta = "), std::string::npos) << e.what();
      }
      EXPECT_THROW(
          boson_tau_freq_all(std::span<cd, 512>(tau.data(), 512), std::span<cd, 320>(boson.data(), 320), direction, b),
          std::invalid_argument);
      // Only element 0 of each array is checked for being untouched.
      EXPECT_EQ(tau[0], cd(0.5, 0));
      EXPECT_EQ(fermion[0], cd(3.0, 4.0));
      EXPECT_EQ(boson[0], cd(3.0, 4.0));
    }
  }
}

}  // namespace
}  // namespace lindhard
