// The bits of FftPlan at lengths other than powers of two, pinned by hashes:
// the same on every processor, instruction-set path and compiler, since the
// tables are made without the math library and the passes are plain scalar
// arithmetic without contraction (the power-of-two engine under Bluestein
// gives its plain form's bits on every path, operation_order_test.cpp).
//
// When a deliberate change moves them, LINDHARD_PRINT_ORDER_HASHES=1 prints
// the new table for any_length_hashes.inc.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <lindhard/fft/any_length_detail.hpp>
#include <lindhard/fft/fft_plan.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using cd = std::complex<double>;
using Shape = std::vector<std::size_t>;

// splitmix64, and doubles in [-1, 1) with 53 random bits, exactly converted.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  double value() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(static_cast<std::int64_t>(z >> 11) - (1LL << 52)) * 0x1p-52;
  }

 private:
  std::uint64_t state_;
};

// FNV-1a over the bit patterns.
std::uint64_t hash_bits(const double* v, std::size_t count) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &v[i], sizeof bits);
    for (int k = 0; k < 8; ++k) {
      h ^= (bits >> (8 * k)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

struct Case {
  Shape shape;
  FftKind kind;
  Direction direction;
};

std::string name(const Case& c) {
  std::string s = c.kind == FftKind::real ? (c.direction == Direction::forward ? "r2c " : "c2r ")
                                          : (c.direction == Direction::forward ? "forward " : "backward ");
  for (std::size_t i = 0; i < c.shape.size(); ++i) {
    if (i != 0) s += 'x';
    s += std::to_string(c.shape[i]);
  }
  return s;
}

std::vector<Case> cases() {
  std::vector<Case> list;
  const Shape lengths[] = {{3},   {5},   {6},    {7},    {11},   {12},   {15},  {24},      {35},
                           {48},  {61},  {67},   {96},   {100},  {120},  {121}, {1000},    {1009},
                           {3072}, {10007}, {12, 10}, {96, 100}, {6, 5, 4}, {24, 24, 24}};
  for (const Shape& s : lengths) {
    for (const Direction d : {Direction::forward, Direction::backward}) list.push_back({s, FftKind::complex, d});
  }
  const Shape real_lengths[] = {{7}, {12}, {67}, {100}, {1000}, {1009}, {96, 100}, {6, 5, 4}, {5, 6, 7}};
  for (const Shape& s : real_lengths) {
    for (const Direction d : {Direction::forward, Direction::backward}) list.push_back({s, FftKind::real, d});
  }
  return list;
}

std::uint64_t run(const Case& c) {
  const FftPlan plan(c.shape, c.kind);
  Generator g(0x5EED0000ull + plan.size());
  if (c.kind == FftKind::complex) {
    std::vector<cd> v(plan.size());
    for (cd& z : v) z = {g.value(), g.value()};
    plan.execute(v, c.direction);
    return hash_bits(reinterpret_cast<const double*>(v.data()), 2 * v.size());
  }
  if (c.direction == Direction::forward) {
    std::vector<double> x(plan.size());
    for (double& d : x) d = g.value();
    std::vector<cd> y(plan.spectrum_size());
    plan.forward(x, y);
    return hash_bits(reinterpret_cast<const double*>(y.data()), 2 * y.size());
  }
  std::vector<cd> y(plan.spectrum_size());
  for (cd& z : y) z = {g.value(), g.value()};
  std::vector<double> x(plan.size());
  plan.backward(y, x);
  return hash_bits(x.data(), x.size());
}

const std::uint64_t expected_hashes[] = {
#include "any_length_hashes.inc"
};

TEST(FftPlanBits, EveryLengthReproducesItsHash) {
  const std::vector<Case> list = cases();
  if (std::getenv("LINDHARD_PRINT_ORDER_HASHES") != nullptr) {
    for (const Case& c : list) {
      std::printf("    0x%016llxull,  // %s\n", static_cast<unsigned long long>(run(c)), name(c).c_str());
    }
    GTEST_SKIP() << "printed the table";
  }
  ASSERT_EQ(list.size(), std::size(expected_hashes));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(name(list[i]));
    EXPECT_EQ(run(list[i]), expected_hashes[i]);
  }
}

// The tables' roots, made without the math library, are within a rounding or
// two of the exact exp(2 pi i k/n), folded from every octant. The oracle in
// long double carries its own error, mostly the angle's rounding (up to 2 pi
// times its epsilon), which matters only where the arithmetic lacks long
// double's digits (valgrind).
TEST(FftPlanBits, UnitRootsAreCorrectToTheLastBits) {
  const double eps = 0x1p-52;
  const double oracle = 8.0 * double(std::numeric_limits<long double>::epsilon()) * test::long_double_slack();
  for (const std::size_t n : {1u, 2u, 3u, 7u, 8u, 12u, 100u, 1009u, 2018u, 65536u, 1000003u}) {
    double worst = 0;
    const std::size_t step = n > 5000 ? n / 4999 : 1;
    for (std::size_t k = 0; k < n; k += step) {
      const cd w = fft_internal::unit_root(k, n);
      const long double angle = 2.0L * 3.141592653589793238462643383279502884L * static_cast<long double>(k) / n;
      worst = std::max(worst, static_cast<double>(std::abs(std::complex<long double>(w) -
                                                           std::complex<long double>(std::cos(angle), std::sin(angle)))));
    }
    EXPECT_LE(worst, 1.5 * eps + oracle) << "n = " << n;
  }
}

}  // namespace
}  // namespace lindhard
