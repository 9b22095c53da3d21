// Every implementation of the FFTs against the plain scalar form, bit for bit.
// The plain form is the library's own (FftPath::plain, the path that
// LINDHARD_FFT_PLAIN forces); its operation order is pinned separately by the
// hashes of operation_order_test.cpp.
//
// The vector paths and the cache-blocked orderings promise the very results of
// the plain butterflies: same operands, same operation order, no fused
// multiply-add. Any slip (a fused product, a reassociated sum, a negation
// folded into a subtraction, a twiddle factor formed another way) shows up as
// a last-bit difference somewhere in a large random transform, and a slip in
// the handling of signed zeros shows up on sparse inputs, where sums cancel
// exactly all through the transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <lindhard/cpu/cpu.hpp>
#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include "fft_test_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using fft_internal::FftPath;
using test::bits_equal;
using test::log2_of;
using Tables = test::ExactTables;

// Under valgrind (about 50 times slower) the largest sizes are left out; they
// exercise nothing the smaller ones do not, apart from the cache blocking,
// which the ordinary and sanitizer runs cover.
bool quick_run() {
#ifdef RUNNING_ON_VALGRIND
  if (RUNNING_ON_VALGRIND) return true;
#endif
  const char* env = std::getenv("LINDHARD_TEST_QUICK");
  return env != nullptr && env[0] != '\0' && env[0] != '0';
}

std::vector<double> random_values(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

std::vector<double> sparse_zeros(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  return test::sparse_signed_zeros(count, gen);
}

std::string name(FftPath path, long long n, int sign, bool sparse) {
  return std::string(fft_internal::fft_path_name(path)) + " n=" + std::to_string(n) + " sign=" + std::to_string(sign) +
         (sparse ? " sparse" : " random");
}

std::vector<double> plain_1d(std::vector<double> x, int sign) {
  Tables t(static_cast<int>(x.size()));
  fft_internal::complex_fft_via(FftPath::plain, static_cast<int>(x.size()), sign, x.data(), t.index.data(),
                          t.twiddle.data());
  return x;
}

// Every length 2^1 ... 2^21 doubles (N up to 2^20 values), both signs, every
// path and the public entry point; the tables left behind must agree too.
class FftPathsAgainstPlain : public test::OnEveryPath {};

TEST_P(FftPathsAgainstPlain, OneDimensionalEqualsPlainFormBitForBit) {
  const int max_log2 = quick_run() ? 16 : 21;
  const std::vector<FftPath> paths = {GetParam()};
  for (int bits = 1; bits <= max_log2; ++bits) {
    const int n = 1 << bits;
    for (const bool sparse : {false, true}) {
      if (sparse && bits > 16) continue;  // random data already cover the large sizes
      const std::uint64_t seed = 1000u + static_cast<std::uint64_t>(bits);
      const std::vector<double> x = sparse ? sparse_zeros(n, seed) : random_values(n, seed);
      for (const int sign : {1, -1}) {
        const std::vector<double> expected = plain_1d(x, sign);
        Tables reference(n);
        {
          std::vector<double> scratch = x;
          fft_internal::complex_fft_via(FftPath::plain, n, sign, scratch.data(), reference.index.data(),
                                  reference.twiddle.data());
        }
        for (const FftPath path : paths) {
          SCOPED_TRACE(name(path, n, sign, sparse));
          std::vector<double> y = x;
          Tables t(n);
          fft_internal::complex_fft_via(path, n, sign, y.data(), t.index.data(), t.twiddle.data());
          ASSERT_TRUE(bits_equal(y, expected));
          EXPECT_EQ(t.index, reference.index);
          EXPECT_TRUE(bits_equal(t.twiddle, reference.twiddle));
        }
        SCOPED_TRACE(name(fft_internal::active_fft_path(), n, sign, sparse) + " via complex_fft");
        std::vector<double> y = x;
        Tables t(n);
        complex_fft(n, sign, y.data(), t.index.data(), t.twiddle.data());
        ASSERT_TRUE(bits_equal(y, expected));
      }
    }
  }
}

// Tables built for a longer transform serve shorter ones on every path.
TEST_P(FftPathsAgainstPlain, SharedLongerTablesGiveTheSameBits) {
  const int big = 1 << 12;
  for (const FftPath path : {GetParam()}) {
    Tables shared(big);
    make_twiddle_table(big / 4, shared.index.data(), shared.twiddle.data());
    for (int n = 4; n <= big; n *= 2) {
      for (const int sign : {1, -1}) {
        SCOPED_TRACE(name(path, n, sign, false));
        const std::vector<double> x = random_values(n, 77u + static_cast<std::uint64_t>(n));
        std::vector<double> y = x;
        fft_internal::complex_fft_via(path, n, sign, y.data(), shared.index.data(), shared.twiddle.data());
        EXPECT_TRUE(bits_equal(y, plain_1d(x, sign)));
        EXPECT_EQ(shared.index[0], big / 4);
      }
    }
  }
}

// The same for the two-dimensional transform, whose oracle is the plain
// two-dimensional routine (not rows-then-columns complex_fft, which may
// differ from it in the sign of an exact zero).
struct Shape {
  int n1;
  int n2;
};

std::vector<Shape> shapes_2d() {
  std::vector<Shape> shapes;
  // Every pair of extents up to 2^14 doubles in all, then the large squares
  // and a few long, thin ones.
  for (int n1 = 1; n1 <= 1024; n1 *= 2) {
    for (int n2 = 2; n2 <= 2048; n2 *= 2) {
      if (static_cast<long long>(n1) * n2 <= (1 << 14)) shapes.push_back({n1, n2});
    }
  }
  for (const Shape s : {Shape{64, 128}, Shape{128, 64}, Shape{256, 512}, Shape{512, 32}, Shape{8, 4096}}) {
    shapes.push_back(s);
  }
  if (!quick_run()) {
    for (const Shape s : {Shape{1024, 2048}, Shape{1024, 16}, Shape{32, 2048}, Shape{512, 1024}}) {
      shapes.push_back(s);
    }
  }
  return shapes;
}

std::vector<double> run_2d(std::vector<double> x, int n1, int n2, int sign, bool plain, FftPath path,
                           std::vector<int>* index_out = nullptr) {
  std::vector<double*> rows(static_cast<std::size_t>(n1));
  for (int r = 0; r < n1; ++r) rows[static_cast<std::size_t>(r)] = x.data() + static_cast<std::ptrdiff_t>(r) * n2;
  Tables t(std::max(2 * n1, n2));
  fft_internal::complex_fft_2d_via(plain ? FftPath::plain : path, n1, n2, sign, rows.data(), t.index.data(),
                             t.twiddle.data());
  if (index_out != nullptr) *index_out = t.index;
  return x;
}

TEST_P(FftPathsAgainstPlain, TwoDimensionalEqualsPlainFormBitForBit) {
  const std::vector<FftPath> paths = {GetParam()};
  for (const Shape s : shapes_2d()) {
    const std::size_t count = static_cast<std::size_t>(s.n1) * static_cast<std::size_t>(s.n2);
    for (const bool sparse : {false, true}) {
      if (sparse && count > (1u << 16)) continue;
      const std::uint64_t seed = 5000u + count + static_cast<std::uint64_t>(s.n1);
      const std::vector<double> x = sparse ? sparse_zeros(count, seed) : random_values(count, seed);
      for (const int sign : {1, -1}) {
        std::vector<int> expected_index;
        const std::vector<double> expected = run_2d(x, s.n1, s.n2, sign, true, FftPath::plain, &expected_index);
        for (const FftPath path : paths) {
          SCOPED_TRACE(std::string(fft_internal::fft_path_name(path)) + " " + std::to_string(s.n1) + " x " +
                       std::to_string(s.n2) + " sign=" + std::to_string(sign) + (sparse ? " sparse" : " random"));
          std::vector<int> index;
          ASSERT_TRUE(bits_equal(run_2d(x, s.n1, s.n2, sign, false, path, &index), expected));
          EXPECT_EQ(index, expected_index);
        }
      }
    }
  }
}

// The public entry point on rows scattered in memory, as fourier_8x8 and the
// callers of complex_fft_2d hand them over.
TEST(FftPaths, TwoDimensionalPublicEntryOnScatteredRows) {
  for (const Shape s : {Shape{8, 16}, Shape{64, 64}, Shape{16, 256}}) {
    for (const int sign : {1, -1}) {
      SCOPED_TRACE(std::to_string(s.n1) + " x " + std::to_string(s.n2) + " sign=" + std::to_string(sign));
      const std::size_t count = static_cast<std::size_t>(s.n1) * static_cast<std::size_t>(s.n2);
      const std::vector<double> x = random_values(count, 99u + count);
      const std::vector<double> expected = run_2d(x, s.n1, s.n2, sign, true, FftPath::plain);
      // Rows in reverse order, one double apart, so none is 16-byte aligned
      // where its neighbour is.
      std::vector<double> storage(count + static_cast<std::size_t>(s.n1) + 1);
      std::vector<double*> rows(static_cast<std::size_t>(s.n1));
      for (int r = 0; r < s.n1; ++r) {
        double* row = storage.data() + 1 + static_cast<std::ptrdiff_t>(s.n1 - 1 - r) * (s.n2 + 1);
        rows[static_cast<std::size_t>(r)] = row;
        std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(r) * s.n2, s.n2, row);
      }
      Tables t(std::max(2 * s.n1, s.n2));
      complex_fft_2d(s.n1, s.n2, sign, rows.data(), t.index.data(), t.twiddle.data());
      std::vector<double> y;
      for (double* row : rows) y.insert(y.end(), row, row + s.n2);
      EXPECT_TRUE(bits_equal(y, expected));
    }
  }
}

// Bit equality, except that NaNs need only be NaNs at the same places.
[[nodiscard]] ::testing::AssertionResult equal_up_to_nan_signs(const std::vector<double>& actual,
                                                               const std::vector<double>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    if (!bits_equal(std::vector<double>{actual[i]}, std::vector<double>{expected[i]})) {
      return ::testing::AssertionFailure() << "first difference at index " << i << ": " << actual[i] << " vs "
                                           << expected[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// A NaN keeps the sign the plain form gives it on every path: the vector
// paths subtract where the plain form subtracts (a - b, never a + (-b), which
// would flip the sign bit of a NaN b). One NaN among finite values: in one
// dimension the plain form then only ever holds NaNs of one sign at a time
// (its negations are the conjugations on the way in and out), so no two NaNs
// of different signs meet and every bit must agree. The fixed-size example is
// among the cases: fourier_4's FFT of (0, (0, NaN), 0, 0) is n = 8, NaN at 3.
// The two-dimensional negative direction negates a data value inside its
// block-1 butterfly (-z.re - z.im), so NaNs of both signs arise and meet, and
// which one an addition returns follows its operand order, which the
// compilers may swap; there only the places of the NaNs must agree.
TEST_P(FftPathsAgainstPlain, NanSignsAgreeWithThePlainForm) {
  const std::vector<FftPath> paths = {GetParam()};
  std::mt19937_64 gen(2024);
  for (int bits = 1; bits <= 14; ++bits) {
    const int n = 1 << bits;
    for (const int sign : {1, -1}) {
      for (int trial = 0; trial < 8; ++trial) {
        std::vector<double> x = random_values(static_cast<std::size_t>(n), gen());
        const std::size_t at = trial == 0 && n >= 4 ? 3 : gen() % static_cast<std::size_t>(n);
        x[at] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> expected = plain_1d(x, sign);
        for (const FftPath path : paths) {
          SCOPED_TRACE(name(path, n, sign, false) + " NaN at " + std::to_string(at));
          std::vector<double> y = x;
          Tables t(n);
          fft_internal::complex_fft_via(path, n, sign, y.data(), t.index.data(), t.twiddle.data());
          ASSERT_TRUE(bits_equal(y, expected));
        }
      }
    }
  }
  for (const Shape s : {Shape{1, 16}, Shape{4, 8}, Shape{8, 16}, Shape{16, 64}, Shape{64, 128}, Shape{4, 256}, Shape{2, 512}}) {
    const std::size_t count = static_cast<std::size_t>(s.n1) * static_cast<std::size_t>(s.n2);
    for (const int sign : {1, -1}) {
      for (int trial = 0; trial < 4; ++trial) {
        std::vector<double> x = random_values(count, gen());
        const std::size_t at = gen() % count;
        x[at] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> expected = run_2d(x, s.n1, s.n2, sign, true, FftPath::plain);
        for (const FftPath path : paths) {
          SCOPED_TRACE(std::string(fft_internal::fft_path_name(path)) + " " + std::to_string(s.n1) + " x " +
                       std::to_string(s.n2) + " sign=" + std::to_string(sign) + " NaN at " + std::to_string(at));
          const std::vector<double> y = run_2d(x, s.n1, s.n2, sign, false, path);
          ASSERT_TRUE(sign > 0 ? bits_equal(y, expected) : equal_up_to_nan_signs(y, expected));
        }
      }
    }
  }
}

LINDHARD_ON_EVERY_PATH(FftPathsAgainstPlain);

TEST(FftPaths, PlainAndSse2AreAlwaysAvailable) {
  EXPECT_TRUE(fft_internal::fft_path_available(FftPath::plain));
  EXPECT_TRUE(fft_internal::fft_path_available(FftPath::sse2));
  EXPECT_TRUE(fft_internal::fft_path_available(fft_internal::active_fft_path()));
}

// The wide paths are there exactly where the one processor probe finds their
// instruction sets (never off x86-64), and one of them is taken when it is.
TEST(FftPaths, WidePathsFollowTheProcessorProbe) {
  const CpuFeatures& cpu = cpu_features();
  EXPECT_EQ(fft_internal::fft_path_available(FftPath::avx2), cpu.avx2);
  EXPECT_EQ(fft_internal::fft_path_available(FftPath::avx512), cpu.avx512f);
#if !defined(__x86_64__)
  EXPECT_FALSE(cpu.avx2 || cpu.avx512f);
#endif
  const FftPath active = fft_internal::active_fft_path();
  if (active != FftPath::plain) {
    EXPECT_EQ(active == FftPath::avx2 || active == FftPath::avx512, cpu.avx2);
  }
}

}  // namespace
}  // namespace lindhard
