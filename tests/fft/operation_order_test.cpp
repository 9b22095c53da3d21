// The operation order of the FFTs, pinned by hashes of their output bits.
//
// The twiddle table is filled with arbitrary values from a fixed integer
// generator and marked as built (index_table[0] set), so the library never
// calls the math library: every output bit then follows from the inputs and
// the sequence of additions, subtractions, multiplications and negations
// alone, which IEEE arithmetic fixes on every platform. Arbitrary factors also
// make every operand distinct, so a swapped operand, a reassociated sum or a
// factor formed another way changes the hash. The sparse inputs (exact zeros
// of both signs among a few equal magnitudes) cancel to exact zeros, and the
// inputs made of zeros alone give zeros everywhere, whose signs depend on
// which of a - b and -(b - a) was formed in every single butterfly.
//
// Every path must reproduce the hashes. When a deliberate change of the plain
// form moves one, set LINDHARD_PRINT_ORDER_HASHES=1 to print the new table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_detail.hpp>

#include "fft_test_support.hpp"

namespace lindhard {
namespace {

using fft_internal::FftPath;

// splitmix64: a fixed integer sequence, the same on every platform.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A double in [-1, 1) with 53 random bits, converted exactly.
  double value() { return static_cast<double>(static_cast<std::int64_t>(next() >> 11) - (1LL << 52)) * 0x1p-52; }
  // Mostly zeros of both signs, one value in eight +-2.385.
  double sparse() {
    const std::uint64_t r = next() >> 60;
    const double values[] = {0.0, -0.0, 2.385, -2.385};
    return values[r < 14 ? r % 2 : r - 12];
  }
  double zero() { return (next() >> 63) != 0 ? -0.0 : 0.0; }

 private:
  std::uint64_t state_;
};

enum class Input { dense, sparse, zeros };

std::vector<double> input(std::size_t count, Input kind, std::uint64_t seed) {
  Generator g(seed);
  std::vector<double> v(count);
  for (double& x : v) x = kind == Input::dense ? g.value() : kind == Input::sparse ? g.sparse() : g.zero();
  return v;
}

// FNV-1a over the bit patterns, byte by byte from the low end.
std::uint64_t hash_bits(const std::vector<double>& v) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const double x : v) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 8; ++k) {
      h ^= (bits >> (8 * k)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

// Tables for transforms of up to 2^16 doubles, built from the generator.
constexpr int max_n = 1 << 16;

struct MarkedTables {
  MarkedTables() : index(2 + 128, 0), twiddle(max_n / 4) {
    Generator g(7);
    for (double& w : twiddle) w = g.value();
    index[0] = max_n / 4;
  }
  std::vector<int> index;
  std::vector<double> twiddle;
};

struct Case {
  int n1;  // 0 for the one-dimensional transform of n2 doubles
  int n2;
  int sign;
  Input kind;
};

std::string name(const Case& c) {
  std::string s =
      c.n1 == 0 ? "1d n=" + std::to_string(c.n2) : "2d " + std::to_string(c.n1) + "x" + std::to_string(c.n2);
  const char* kinds[] = {" dense", " sparse", " zeros"};
  return s + " sign=" + std::to_string(c.sign) + kinds[static_cast<int>(c.kind)];
}

std::vector<Case> cases() {
  std::vector<Case> list;
  for (const Input kind : {Input::dense, Input::sparse, Input::zeros}) {
    for (const int sign : {1, -1}) {
      for (int n = 2; n <= max_n; n *= 2) list.push_back({0, n, sign, kind});
      for (int n1 = 1; n1 <= 256; n1 *= 2) {
        for (int n2 = 2; n2 <= 512; n2 *= 2) {
          if (n1 * n2 <= (1 << 12)) list.push_back({n1, n2, sign, kind});
        }
      }
    }
  }
  return list;
}

std::uint64_t run(const Case& c, FftPath path) {
  MarkedTables t;
  const std::size_t count = static_cast<std::size_t>(std::max(c.n1, 1)) * static_cast<std::size_t>(c.n2);
  std::vector<double> x = input(count, c.kind, 1000u * static_cast<std::uint64_t>(c.n1) + count);
  if (c.n1 == 0) {
    fft_internal::complex_fft_via(path, c.n2, c.sign, x.data(), t.index.data(), t.twiddle.data());
  } else {
    std::vector<double*> rows(static_cast<std::size_t>(c.n1));
    for (int r = 0; r < c.n1; ++r) rows[static_cast<std::size_t>(r)] = x.data() + static_cast<std::ptrdiff_t>(r) * c.n2;
    fft_internal::complex_fft_2d_via(path, c.n1, c.n2, c.sign, rows.data(), t.index.data(), t.twiddle.data());
  }
  EXPECT_EQ(t.index[0], max_n / 4) << "the marked tables were rebuilt";
  return hash_bits(x);
}

// Hashes of the plain form, in the order of cases().
const std::uint64_t expected_hashes[] = {
#include "operation_order_hashes.inc"
};

class FftOperationOrder : public test::OnEveryPath {};

TEST_P(FftOperationOrder, ThePathReproducesTheHashesOfThePlainForm) {
  const FftPath path = GetParam();
  const std::vector<Case> list = cases();
  if (const char* env = std::getenv("LINDHARD_PRINT_ORDER_HASHES"); env != nullptr && env[0] == '1') {
    for (const Case& c : list) {
      std::printf("    0x%016llxull,  // %s\n", static_cast<unsigned long long>(run(c, FftPath::plain)),
                  name(c).c_str());
    }
  }
  ASSERT_EQ(list.size(), std::size(expected_hashes));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(std::string(fft_internal::fft_path_name(path)) + " " + name(list[i]));
    EXPECT_EQ(run(list[i], path), expected_hashes[i]);
  }
}

LINDHARD_ON_EVERY_PATH(FftOperationOrder);

}  // namespace
}  // namespace lindhard
