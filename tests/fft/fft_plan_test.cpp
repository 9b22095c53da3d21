// The checked FFT against the engine it wraps (complex_fft and complex_fft_2d on
// tables of their own; bit for bit, whatever the plan's history), against the
// direct sum for the meaning of Direction, and every refusal.
#include <lindhard/fft/fft_plan.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>
#include "fft/dft_oracle.hpp"
#include "fft/fft_test_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using cd = std::complex<double>;
using test::bits_equal;

std::vector<cd> random_complex(std::size_t count, std::mt19937_64& rng) {
  const std::vector<double> packed = test::random_packed(2 * count, rng);
  std::vector<cd> v(count);
  for (std::size_t q = 0; q < count; ++q) v[q] = {packed[2 * q], packed[2 * q + 1]};
  return v;
}

std::span<const double> doubles(const std::vector<cd>& v) {
  return {reinterpret_cast<const double*>(v.data()), 2 * v.size()};
}

// complex_fft on a copy, with fresh tables of exactly the documented sizes.
std::vector<cd> engine_fft(std::vector<cd> v, Direction direction) {
  const int n = static_cast<int>(2 * v.size());
  test::ExactTables tables(n);
  complex_fft(n, direction, reinterpret_cast<double*>(v.data()), tables.index.data(), tables.twiddle.data());
  return v;
}

std::vector<cd> engine_fft_2d(std::vector<cd> v, std::size_t rows, std::size_t columns, Direction direction) {
  const int n = static_cast<int>(2 * std::max(rows, columns));
  test::ExactTables tables(n);
  std::vector<double*> row_pointers(rows);
  for (std::size_t r = 0; r < rows; ++r) row_pointers[r] = reinterpret_cast<double*>(v.data() + r * columns);
  complex_fft_2d(static_cast<int>(rows), static_cast<int>(2 * columns), direction, row_pointers.data(),
                 tables.index.data(), tables.twiddle.data());
  return v;
}

constexpr Direction directions[] = {Direction::forward, Direction::backward};

TEST(FftPlan, EqualsComplexFftBitForBitForEveryLengthAndDirection) {
  std::mt19937_64 rng(20261213);
  FftPlan growing;          // grows length by length
  FftPlan large(1 << 14);   // built once for the longest
  for (std::size_t length = 1; length <= (1 << 14); length *= 2) {
    for (const Direction direction : directions) {
      SCOPED_TRACE("length " + std::to_string(length) + (direction == Direction::forward ? " forward" : " backward"));
      const std::vector<cd> input = random_complex(length, rng);
      const std::vector<cd> expected = engine_fft(input, direction);
      std::vector<cd> a = input;
      std::vector<cd> b = input;
      growing.transform(a, direction);
      large.transform(b, direction);
      EXPECT_TRUE(bits_equal(doubles(a), doubles(expected)));
      EXPECT_TRUE(bits_equal(doubles(b), doubles(expected)));
    }
  }
}

// Exact zeros of both signs: their signs after the transform depend on every
// operation, so a plan that conjugated or reordered differently would show.
TEST(FftPlan, KeepsTheRawSignedZerosAfterALongerTransform) {
  std::mt19937_64 rng(7);
  FftPlan plan;
  std::vector<cd> long_input = random_complex(4096, rng);
  plan.transform(long_input, Direction::forward);
  for (const std::size_t length : {8u, 64u, 512u}) {
    const std::vector<double> zeros = test::sparse_signed_zeros(2 * length, rng);
    std::vector<cd> input(length);
    for (std::size_t q = 0; q < length; ++q) input[q] = {zeros[2 * q], zeros[2 * q + 1]};
    for (const Direction direction : directions) {
      std::vector<cd> v = input;
      plan.transform(v, direction);
      EXPECT_TRUE(bits_equal(doubles(v), doubles(engine_fft(input, direction)))) << length;
    }
  }
}

TEST(FftPlan, TwoDimensionalEqualsComplexFft2dBitForBit) {
  std::mt19937_64 rng(99);
  FftPlan plan;
  const std::pair<std::size_t, std::size_t> shapes[] = {{1, 1}, {1, 8}, {8, 1}, {2, 2}, {4, 16},
                                                         {16, 4}, {32, 2}, {64, 64}, {8, 256}};
  for (const auto& [rows, columns] : shapes) {
    for (const Direction direction : directions) {
      SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
      const std::vector<cd> input = random_complex(rows * columns, rng);
      std::vector<cd> v = input;
      plan.transform_2d(v, rows, columns, direction);
      EXPECT_TRUE(bits_equal(doubles(v), doubles(engine_fft_2d(input, rows, columns, direction))));
    }
  }
}

// Forward is exp(-2 pi i jk/N), numpy.fft.fft's sign, and backward the other;
// the direct sum tells them apart, and 8 log2 N roundings bound the error.
TEST(FftPlan, ForwardIsTheNegativeExponent) {
  std::mt19937_64 rng(3);
  FftPlan plan;
  for (const std::size_t length : {8u, 32u, 256u}) {
    for (const Direction direction : directions) {
      const std::vector<cd> input = random_complex(length, rng);
      std::vector<cd> v = input;
      plan.transform(v, direction);
      const auto exact = test::direct_dft_packed(doubles(input), direction == Direction::forward ? -1 : 1);
      EXPECT_TRUE(test::near_in_eps(std::span<const cd>(v), std::span<const std::complex<long double>>(exact),
                                    8 * test::log2_of(static_cast<long long>(length))));
    }
  }
}

struct Refusal {
  const char* name;
  std::size_t size, rows, columns;  // rows == 0: a 1D transform of `size` values
  const char* message;               // a part the message must contain
};

TEST(FftPlan, RefusesWhatTheRawRoutinesLeaveOutsideTheirContract) {
  const Refusal cases[] = {
      {"empty", 0, 0, 0, "lindhard::FftPlan::transform: length 0 is not a power of two"},
      {"three", 3, 0, 0, "length 3 is not a power of two"},
      {"twelve", 12, 0, 0, "length 12 is not a power of two"},
      {"rows not a power of two", 24, 3, 8, "lindhard::FftPlan::transform_2d: rows 3 is not a power of two"},
      {"columns not a power of two", 24, 8, 3, "columns 3 is not a power of two"},
      {"no rows", 8, 0, 8, "rows 0 is not"},
      {"size differs from the extents", 32, 4, 4, "values.size() 32 differs from rows * columns = 16"},
  };
  FftPlan plan;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cd> v(c.size, cd(2.385, -0.5));
    const std::vector<cd> before = v;
    try {
      if (c.rows == 0 && c.columns == 0) {
        plan.transform(v, Direction::forward);
      } else {
        plan.transform_2d(v, c.rows, c.columns, Direction::forward);
      }
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(bits_equal(doubles(v), doubles(before)));
  }
}

TEST(FftPlan, ConstructorRefusesLengthsBeyondTheRawLimit) {
  EXPECT_THROW(FftPlan(0), std::invalid_argument);
  EXPECT_THROW(FftPlan(48), std::invalid_argument);
  EXPECT_THROW(FftPlan(2 * FftPlan::max_length), std::invalid_argument);
  try {
    FftPlan plan(6);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "lindhard::FftPlan::FftPlan: length 6 is not a power of two from 1 to 536870912");
  }
}

}  // namespace
}  // namespace lindhard
