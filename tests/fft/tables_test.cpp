#include <lindhard/fft/fft.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "fft_test_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using test::bits_equal;
using test::near_in_eps;

constexpr int index_sentinel = -7;
constexpr double twiddle_sentinel = 2.385;

using test::log2_of;

// Reverses the low `bits` bits of q, written independently of the library.
int reversed(int q, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((q >> b) & 1) << (bits - 1 - b);
  return r;
}

// Offsets written by a permutation of length n: 2^floor((log2 n - 1)/2).
int offset_count(int n) { return 1 << ((log2_of(n) - 1) / 2); }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Expected table for nw: pair p holds (cos, sin) of pi*rev(p)/nw, in long double.
std::vector<long double> closed_form_table(int nw) {
  std::vector<long double> t(nw);
  const int bits = log2_of(nw / 2);
  for (int p = 0; p < nw / 2; ++p) {
    const long double angle = std::numbers::pi_v<long double> * reversed(p, bits) / nw;
    t[2 * p] = std::cos(angle);
    t[2 * p + 1] = std::sin(angle);
  }
  return t;
}

// Each entry comes from an angle rounded twice (delta = atan(1)/nwh, then
// j*delta, each within half an ulp of an angle below pi/2) and one cosine or
// sine within an ulp, so it lies within 2 eps of the exact value (magnitude 1).
constexpr double table_tolerance_eps = 2.0;

TEST(TwiddleTable, LengthsUpToTwoWriteOnlyTheHeader) {
  for (int nw : {0, 1, 2}) {
    SCOPED_TRACE("nw = " + std::to_string(nw));
    std::vector<int> index(6, index_sentinel);
    std::vector<double> twiddle(8, twiddle_sentinel);
    make_twiddle_table(nw, index.data(), twiddle.data());
    EXPECT_EQ(index[0], nw);
    EXPECT_EQ(index[1], 1);
    for (std::size_t i = 2; i < index.size(); ++i) EXPECT_EQ(index[i], index_sentinel) << i;
    for (double w : twiddle) EXPECT_TRUE(same_bits(w, twiddle_sentinel));
  }
}

TEST(TwiddleTable, SmallTablesHoldTheListedAnglesAndOffsets) {
  struct Case {
    int nw;
    std::vector<int> angles;  // pair by pair, in units of pi/nw
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {4, {0, 1}, {0}},
      {8, {0, 2, 1, 3}, {0, 4}},
      {16, {0, 4, 2, 6, 1, 5, 3, 7}, {0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nw = " + std::to_string(c.nw));
    std::vector<int> index(8, index_sentinel);
    std::vector<double> twiddle(c.nw + 4, twiddle_sentinel);
    make_twiddle_table(c.nw, index.data(), twiddle.data());

    EXPECT_EQ(index[0], c.nw);
    EXPECT_EQ(index[1], 1);
    for (std::size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(index[2 + k], c.offsets[k]) << k;
    EXPECT_EQ(index[2 + c.offsets.size()], index_sentinel);

    std::vector<long double> expected(c.nw);
    for (std::size_t p = 0; p < c.angles.size(); ++p) {
      const long double angle = std::numbers::pi_v<long double> * c.angles[p] / c.nw;
      expected[2 * p] = std::cos(angle);
      expected[2 * p + 1] = std::sin(angle);
    }
    EXPECT_TRUE(near_in_eps(std::span<const double>(twiddle.data(), c.nw), std::span<const long double>(expected),
                            table_tolerance_eps));
    // Exact by construction: the angle-zero pair, and the pi/4 pair whose
    // cosine serves as its sine.
    EXPECT_EQ(twiddle[0], 1.0);
    EXPECT_TRUE(same_bits(twiddle[1], 0.0));
    EXPECT_TRUE(same_bits(twiddle[2], twiddle[3]));
    for (int i = c.nw; i < c.nw + 4; ++i) EXPECT_TRUE(same_bits(twiddle[i], twiddle_sentinel)) << i;
  }
  // nw = 8: the pairs for pi/8 and 3*pi/8 hold the same two numbers swapped,
  // since only angles below pi/4 are evaluated.
  std::vector<int> index(4);
  std::vector<double> twiddle(8);
  make_twiddle_table(8, index.data(), twiddle.data());
  EXPECT_TRUE(same_bits(twiddle[4], twiddle[7]));
  EXPECT_TRUE(same_bits(twiddle[5], twiddle[6]));
}

TEST(TwiddleTable, MatchesClosedFormAndStaysWithinItsCapacity) {
  for (int nw = 4; nw <= (1 << 16); nw *= 2) {
    SCOPED_TRACE("nw = " + std::to_string(nw));
    const int offsets = offset_count(nw);
    std::vector<int> index(2 + offsets + 3, index_sentinel);
    std::vector<double> twiddle(nw + 3, twiddle_sentinel);
    make_twiddle_table(nw, index.data(), twiddle.data());

    const std::vector<long double> expected = closed_form_table(nw);
    EXPECT_TRUE(near_in_eps(std::span<const double>(twiddle.data(), nw), std::span<const long double>(expected),
                            table_tolerance_eps));
    for (int i = nw; i < nw + 3; ++i) EXPECT_TRUE(same_bits(twiddle[i], twiddle_sentinel)) << i;
    EXPECT_EQ(index[0], nw);
    EXPECT_EQ(index[1], 1);
    for (int i = 2 + offsets; i < 2 + offsets + 3; ++i) EXPECT_EQ(index[i], index_sentinel) << i;
  }
}

// The property that lets one table serve every shorter transform: it is exact,
// because halving nw doubles delta exactly and every shorter table evaluates
// the same double angles.
TEST(TwiddleTable, LongTableStartsWithEveryShorterTable) {
  std::vector<int> index(2 + offset_count(256));
  std::vector<double> longest(256);
  make_twiddle_table(256, index.data(), longest.data());
  for (int nw = 4; nw < 256; nw *= 2) {
    SCOPED_TRACE("nw = " + std::to_string(nw));
    std::vector<int> short_index(2 + offset_count(nw));
    std::vector<double> shorter(nw);
    make_twiddle_table(nw, short_index.data(), shorter.data());
    EXPECT_TRUE(bits_equal(std::span<const double>(longest.data(), nw), shorter));
  }
}

TEST(BitReverse, ListedOffsetsAndOrders) {
  struct Case {
    int n;
    std::vector<int> offsets;
    std::vector<int> order;  // index of the value that ends at each position
  };
  const Case cases[] = {
      {2, {0}, {0}},
      {4, {0}, {0, 1}},
      {8, {0, 4}, {0, 2, 1, 3}},
      {16, {0, 8}, {0, 4, 2, 6, 1, 5, 3, 7}},
      {32, {0, 16, 8, 24}, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}},
      {128, {0, 64, 32, 96, 16, 80, 48, 112}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    std::vector<int> index(2 + c.offsets.size() + 2, index_sentinel);
    std::vector<double> data(c.n);
    for (int q = 0; q < c.n / 2; ++q) {
      data[2 * q] = q + 0.25;
      data[2 * q + 1] = -q - 0.5;
    }
    bit_reverse(c.n, index.data() + 2, data.data());
    for (std::size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(index[2 + k], c.offsets[k]) << k;
    EXPECT_EQ(index[2 + c.offsets.size()], index_sentinel);
    EXPECT_EQ(index[0], index_sentinel);
    EXPECT_EQ(index[1], index_sentinel);
    for (std::size_t p = 0; p < c.order.size(); ++p) {
      EXPECT_EQ(data[2 * p], c.order[p] + 0.25) << p;
      EXPECT_EQ(data[2 * p + 1], -c.order[p] - 0.5) << p;
    }
  }
}

// Against a permutation computed directly from reversed indices, for lengths
// with and without the middle bit; and a second application undoes the first.
TEST(BitReverse, IsTheBitReversalPermutationAndItsOwnInverse) {
  for (int n = 2; n <= (1 << 18); n *= 2) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int count = n / 2;
    const int bits = log2_of(count);
    const int offsets = offset_count(n);
    std::vector<int> index(2 + offsets + 2, index_sentinel);
    std::vector<double> original(n);
    for (int q = 0; q < count; ++q) {
      original[2 * q] = 2.385 * q + 1.0;
      original[2 * q + 1] = -0.731 * q - 0.5;
    }
    std::vector<double> expected(n);
    for (int q = 0; q < count; ++q) {
      const int r = reversed(q, bits);
      expected[2 * r] = original[2 * q];
      expected[2 * r + 1] = original[2 * q + 1];
    }

    std::vector<double> data = original;
    bit_reverse(n, index.data() + 2, data.data());
    EXPECT_TRUE(bits_equal(data, expected));

    const int offset_bits = log2_of(offsets);
    for (int k = 0; k < offsets; ++k) EXPECT_EQ(index[2 + k], reversed(k, offset_bits) * (n / offsets)) << k;
    EXPECT_EQ(index[2 + offsets], index_sentinel);

    bit_reverse(n, index.data() + 2, data.data());
    EXPECT_TRUE(bits_equal(data, original));
  }
}

}  // namespace
}  // namespace lindhard
