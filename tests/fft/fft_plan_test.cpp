// The plan on powers of two against the engine it wraps (complex_fft and
// complex_fft_2d on tables of their own, bit for bit) and against the direct
// sum for the meaning of Direction. Other lengths, kinds and refusals:
// any_length_test.cpp.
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

// Powers of two are the engine's own bits: a 1D plan, a batch of rows and
// the rows of a 3D array all give complex_fft's result on each line.
TEST(FftPlan, EqualsComplexFftBitForBitForEveryPowerOfTwo) {
  std::mt19937_64 rng(20261213);
  for (std::size_t length = 1; length <= (1 << 14); length *= 2) {
    for (const Direction direction : directions) {
      SCOPED_TRACE("length " + std::to_string(length) + (direction == Direction::forward ? " forward" : " backward"));
      const std::vector<cd> input = random_complex(3 * length, rng);
      std::vector<cd> expected;
      for (std::size_t b = 0; b < 3; ++b) {
        const std::vector<cd> row(input.begin() + b * length, input.begin() + (b + 1) * length);
        const std::vector<cd> t = engine_fft(row, direction);
        expected.insert(expected.end(), t.begin(), t.end());
      }
      std::vector<cd> single(input.begin(), input.begin() + length);
      FftPlan({length}).execute(single, direction);
      EXPECT_TRUE(bits_equal(doubles(single), doubles(std::vector<cd>(expected.begin(), expected.begin() + length))));
      std::vector<cd> batch = input;
      FftPlan({3, length}, FftKind::complex, {1}).execute(batch, direction);
      EXPECT_TRUE(bits_equal(doubles(batch), doubles(expected)));
      std::vector<cd> out(input.size());
      FftPlan({3, 1, length}, FftKind::complex, {2}, 2).execute(input, out, direction);
      EXPECT_TRUE(bits_equal(doubles(out), doubles(expected)));
    }
  }
}

// Exact zeros of both signs: their signs after the transform depend on every
// operation, so a plan that conjugated or reordered differently would show.
TEST(FftPlan, KeepsTheRawSignedZeros) {
  std::mt19937_64 rng(7);
  for (const std::size_t length : {8u, 64u, 512u}) {
    const std::vector<double> zeros = test::sparse_signed_zeros(2 * length, rng);
    std::vector<cd> input(length);
    for (std::size_t q = 0; q < length; ++q) input[q] = {zeros[2 * q], zeros[2 * q + 1]};
    const FftPlan plan({length});
    for (const Direction direction : directions) {
      std::vector<cd> v = input;
      plan.execute(v, direction);
      EXPECT_TRUE(bits_equal(doubles(v), doubles(engine_fft(input, direction)))) << length;
    }
  }
}

// Two power-of-two axes, last in the array: complex_fft_2d's bits, for one
// array and for a batch of them, whatever order the axes are named in.
TEST(FftPlan, TwoDimensionalEqualsComplexFft2dBitForBit) {
  std::mt19937_64 rng(99);
  const std::pair<std::size_t, std::size_t> shapes[] = {{1, 1}, {1, 8}, {8, 1}, {2, 2}, {4, 16},
                                                         {16, 4}, {32, 2}, {64, 64}, {8, 256}};
  for (const auto& [rows, columns] : shapes) {
    for (const Direction direction : directions) {
      SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
      const std::vector<cd> input = random_complex(2 * rows * columns, rng);
      std::vector<cd> expected;
      for (std::size_t b = 0; b < 2; ++b) {
        const std::vector<cd> block(input.begin() + b * rows * columns, input.begin() + (b + 1) * rows * columns);
        const std::vector<cd> t = engine_fft_2d(block, rows, columns, direction);
        expected.insert(expected.end(), t.begin(), t.end());
      }
      std::vector<cd> v(input.begin(), input.begin() + rows * columns);
      FftPlan({rows, columns}).execute(v, direction);
      const std::vector<cd> first(expected.begin(), expected.begin() + rows * columns);
      EXPECT_TRUE(bits_equal(doubles(v), doubles(first)));
      std::vector<cd> batch = input;
      FftPlan({2, rows, columns}, FftKind::complex, {2, 1}).execute(batch, direction);
      EXPECT_TRUE(bits_equal(doubles(batch), doubles(expected)));
    }
  }
}

// Forward is exp(-2 pi i jk/N), numpy.fft.fft's sign, and backward the other;
// the direct sum tells them apart, and 8 log2 N roundings bound the error.
TEST(FftPlan, ForwardIsTheNegativeExponent) {
  std::mt19937_64 rng(3);
  for (const std::size_t length : {8u, 32u, 256u}) {
    for (const Direction direction : directions) {
      const std::vector<cd> input = random_complex(length, rng);
      std::vector<cd> v = input;
      FftPlan({length}).execute(v, direction);
      const auto exact = test::direct_dft_packed(doubles(input), direction == Direction::forward ? -1 : 1);
      EXPECT_TRUE(test::near_in_eps(std::span<const cd>(v), std::span<const std::complex<long double>>(exact),
                                    8 * test::log2_of(static_cast<long long>(length))));
    }
  }
}

}  // namespace
}  // namespace lindhard
