// The original interface's FFTs over the engine of fft/: an int sign of which
// only the sign matters (zero and every positive value the exponent +, every
// negative value -), the same bits as the engine in the corresponding
// direction, and the same refusals, naming the original routines.
#include <lindhard/classic/fft.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/classic/fft_2d.hpp>
#include "fft/dft_oracle.hpp"
#include "fft/fft_test_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using test::bits_equal;

struct Tables {
  explicit Tables(int max_n)
      : index(test::index_capacity(max_n) + 4, -7), twiddle(test::twiddle_capacity(max_n) + 4, 2.385) {
    index[0] = 0;
  }
  std::vector<int> index;
  std::vector<double> twiddle;
};

std::vector<double> raw_1d(std::vector<double> data, int sign) {
  Tables tables(static_cast<int>(data.size()));
  complex_fft(static_cast<int>(data.size()), sign, data.data(), tables.index.data(), tables.twiddle.data());
  return data;
}

std::vector<double> engine_1d(std::vector<double> data, Direction direction) {
  Tables tables(static_cast<int>(data.size()));
  complex_fft(static_cast<int>(data.size()), direction, data.data(), tables.index.data(), tables.twiddle.data());
  return data;
}

// n1 rows of n2 doubles, one contiguous block; sign or direction as given.
template <class Sign>
std::vector<double> transform_2d(int n1, int n2, Sign sign, std::vector<double> x) {
  std::vector<double*> rows(static_cast<std::size_t>(n1));
  for (int r = 0; r < n1; ++r) rows[static_cast<std::size_t>(r)] = x.data() + static_cast<std::ptrdiff_t>(r) * n2;
  Tables tables(std::max(2 * n1, n2));
  complex_fft_2d(n1, n2, sign, rows.data(), tables.index.data(), tables.twiddle.data());
  return x;
}

std::vector<double> random_values(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  return test::random_packed(count, rng);
}

TEST(ClassicFft, SignsPlusAndMinusOneAreTheEngineDirectionsBitForBit) {
  std::mt19937_64 rng(29);
  for (int n = 2; n <= 8192; n *= 2) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<double> x = test::random_packed(n, rng);
    EXPECT_TRUE(bits_equal(raw_1d(x, 1), engine_1d(x, Direction::backward)));
    EXPECT_TRUE(bits_equal(raw_1d(x, -1), engine_1d(x, Direction::forward)));
  }
  std::uint64_t seed = 300;
  for (int n1 = 1; n1 <= 64; n1 *= 4) {
    for (int n2 = 2; n2 <= 128; n2 *= 4) {
      SCOPED_TRACE("n1 = " + std::to_string(n1) + ", n2 = " + std::to_string(n2));
      const std::vector<double> x = random_values(static_cast<std::size_t>(n1 * n2), ++seed);
      EXPECT_TRUE(bits_equal(transform_2d(n1, n2, 1, x), transform_2d(n1, n2, Direction::backward, x)));
      EXPECT_TRUE(bits_equal(transform_2d(n1, n2, -1, x), transform_2d(n1, n2, Direction::forward, x)));
    }
  }
}

// Only the sign of `sign` matters; the results are identical bit for bit.
TEST(ClassicFft, SignZeroActsAsPlusOneAndMinusThreeAsMinusOne) {
  std::mt19937_64 rng(7);
  for (int n = 4; n <= 4096; n *= 2) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<double> x = test::random_packed(n, rng);
    EXPECT_TRUE(bits_equal(raw_1d(x, 0), raw_1d(x, 1)));
    EXPECT_TRUE(bits_equal(raw_1d(x, INT_MAX), raw_1d(x, 1)));
    EXPECT_TRUE(bits_equal(raw_1d(x, -3), raw_1d(x, -1)));
    EXPECT_TRUE(bits_equal(raw_1d(x, INT_MIN), raw_1d(x, -1)));
  }
}

// Two values need no twiddle factors: (x0 + x1, x0 - x1) whatever the sign;
// shorter arrays are left alone.
TEST(ClassicFft, LengthsTwoAndFourIgnoreTheSign) {
  for (const int sign : {1, 0, -1, -3}) {
    SCOPED_TRACE("sign = " + std::to_string(sign));
    const std::vector<double> x2 = {2.385, -0.731};
    EXPECT_TRUE(bits_equal(raw_1d(x2, sign), x2));
    const std::vector<double> x4 = {2.385, -0.731, 1.125, 0.3};
    const std::vector<double> expected = {x4[0] + x4[2], x4[1] + x4[3], x4[0] - x4[2], x4[1] - x4[3]};
    EXPECT_TRUE(bits_equal(raw_1d(x4, sign), expected));
  }
}

// Only whether sign is negative matters in two dimensions too; bitwise
// equality shows that no other code path is taken.
TEST(ClassicFft, TwoDimensionalOnlyTheSignOfSignMatters) {
  const std::vector<double> x = random_values(8 * 32, 11);
  const std::vector<double> plus = transform_2d(8, 32, 1, x);
  const std::vector<double> minus = transform_2d(8, 32, -1, x);
  EXPECT_FALSE(bits_equal(plus, minus));
  for (const int sign : {0, 5, INT_MAX}) {
    SCOPED_TRACE(sign);
    EXPECT_TRUE(bits_equal(transform_2d(8, 32, sign, x), plus));
  }
  for (const int sign : {-3, INT_MIN}) {
    SCOPED_TRACE(sign);
    EXPECT_TRUE(bits_equal(transform_2d(8, 32, sign, x), minus));
  }
}

// A length outside the range is refused before anything is written, the
// message naming the original routine and the value.
TEST(ClassicFft, RefusesBadLengthsNamingTheRoutine) {
  std::vector<double> data(64, 1.5);
  std::vector<int> index(10, 0);
  std::vector<double> twiddle(16, -3.0);
  const std::vector<double> before = data;
  try {
    complex_fft(12, 1, data.data(), index.data(), twiddle.data());
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("complex_fft: n = 12 "), std::string::npos) << e.what();
  }
  std::vector<double*> rows(4, data.data());
  try {
    complex_fft_2d(3, 16, -1, rows.data(), index.data(), twiddle.data());
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("complex_fft_2d: n1 = 3 "), std::string::npos) << e.what();
  }
  EXPECT_TRUE(bits_equal(data, before));
  EXPECT_EQ(index[0], 0);
}

}  // namespace
}  // namespace lindhard
