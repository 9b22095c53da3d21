#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <span>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "fft/dft_oracle.hpp"
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include "fft_test_support.hpp"
#include "support/check.hpp"

// Allocation counting for the "no heap allocation" test. Under
// AddressSanitizer every allocation, malloc and operator new alike, passes the
// sanitizer's allocator, which reports to hooks installed at run time. In
// other glibc builds this test program replaces malloc, calloc, realloc and
// free by counting forwarders to glibc's own allocator (the interposition glibc
// supports); operator new reaches malloc through them.
#if defined(__SANITIZE_ADDRESS__)
#define LINDHARD_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LINDHARD_TEST_ASAN 1
#endif
#endif

namespace {
std::atomic<long> allocation_count{0};
}  // namespace

#if defined(LINDHARD_TEST_ASAN)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void count_allocation(const volatile void*, std::size_t) { allocation_count.fetch_add(1, std::memory_order_relaxed); }
void ignore_release(const volatile void*) {}
bool install_allocation_counter() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_release) != 0;
  return installed;
}
}  // namespace
#elif defined(__GLIBC__)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
void free(void* pointer) noexcept { __libc_free(pointer); }
}
namespace {
bool install_allocation_counter() {
#ifdef RUNNING_ON_VALGRIND
  // valgrind puts its own allocator in place of malloc, so the forwarders
  // above never run.
  if (RUNNING_ON_VALGRIND) return false;
#endif
  return true;
}
}  // namespace
#else
namespace {
bool install_allocation_counter() { return false; }
}  // namespace
#endif

namespace lindhard {
namespace {

using test::bits_equal;
using test::eps;
using test::near_in_eps;

using test::index_capacity;
using test::log2_of;
using test::twiddle_capacity;

constexpr int index_sentinel = -7;
constexpr double twiddle_sentinel = 2.385;

// A fresh pair of tables for transforms of up to max_n doubles, with a few
// sentinel entries past the capacity to show they are never written.
struct Tables {
  explicit Tables(int max_n)
      : index(index_capacity(max_n) + 4, index_sentinel), twiddle(twiddle_capacity(max_n) + 4, twiddle_sentinel) {
    index[0] = 0;
  }
  std::vector<int> index;
  std::vector<double> twiddle;
};

constexpr Direction backward = Direction::backward;  // exp(+2 pi i jk/N)
constexpr Direction forward = Direction::forward;    // exp(-2 pi i jk/N)
constexpr Direction both_directions[] = {backward, forward};

Direction other(Direction d) { return d == forward ? backward : forward; }

std::vector<double> transformed(std::vector<double> data, Direction direction, Tables& tables) {
  complex_fft(static_cast<int>(data.size()), direction, data.data(), tables.index.data(), tables.twiddle.data());
  return data;
}

std::vector<double> transformed_fresh(const std::vector<double>& data, Direction direction) {
  Tables tables(static_cast<int>(data.size()));
  return transformed(data, direction, tables);
}

std::vector<double> conjugated(std::vector<double> data) {
  for (std::size_t i = 1; i < data.size(); i += 2) data[i] = -data[i];
  return data;
}

std::string trace(int n, Direction d) { return "n = " + std::to_string(n) + (d == forward ? ", forward" : ", backward"); }

// Relative RMS error ||X - X_exact|| / ||X_exact|| against the directly
// evaluated sum. A correct radix-4 transform adds about one rounding per
// radix-2 level to each output, and such errors grow like the square root of
// their number, so it measures 0.1 to 0.3 eps*log2 N here; eps*log2 N leaves
// room for that while a wrong twiddle factor or permutation is off by many
// orders of magnitude.
TEST(ComplexFft, MatchesDirectSumForEveryLengthAndBothSigns) {
  for (int n = 4; n <= 8192; n *= 2) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(trace(n, direction));
      std::mt19937_64 rng(0x5eed0000u + static_cast<unsigned>(n));
      const std::vector<double> x = test::random_packed(n, rng);
      const std::vector<std::complex<long double>> exact = test::direct_dft_packed(x, fft_sign(direction));
      const double error = test::relative_rms_error(transformed_fresh(x, direction), exact);
      EXPECT_LE(error, eps * log2_of(n / 2)) << "relative RMS error " << error;
    }
  }
}

// Two values need no twiddle factors, so the results are single roundings
// and can be compared exactly; shorter arrays are left alone.
TEST(ComplexFft, LengthsTwoAndFourAreTheSameInBothDirections) {
  for (const Direction direction : both_directions) {
    SCOPED_TRACE(direction == forward ? "forward" : "backward");
    Tables two(2);
    const std::vector<double> x2 = {2.385, -0.731};
    EXPECT_TRUE(bits_equal(transformed(x2, direction, two), x2));
    EXPECT_EQ(two.index[0], 0);
    EXPECT_EQ(two.index[1], 1);
    EXPECT_EQ(two.index[2], index_sentinel);

    Tables four(4);
    const std::vector<double> x4 = {2.385, -0.731, 1.125, 0.3};
    const std::vector<double> expected = {x4[0] + x4[2], x4[1] + x4[3], x4[0] - x4[2], x4[1] - x4[3]};
    EXPECT_TRUE(bits_equal(transformed(x4, direction, four), expected));
    EXPECT_EQ(four.index[0], 1);
    EXPECT_EQ(four.index[1], 1);
    EXPECT_EQ(four.index[2], index_sentinel);
    for (double w : four.twiddle) EXPECT_EQ(w, twiddle_sentinel);
  }
}

// Four values: the negative direction writes one offset fewer, and neither
// direction reads or writes the twiddle table.
TEST(ComplexFft, LengthEightTableStates) {
  Tables positive(8);
  (void)transformed(std::vector<double>(8, 1.0), backward, positive);
  EXPECT_EQ(positive.index[0], 2);
  EXPECT_EQ(positive.index[1], 1);
  EXPECT_EQ(positive.index[2], 0);
  EXPECT_EQ(positive.index[3], 4);
  EXPECT_EQ(positive.index[4], index_sentinel);

  Tables negative(8);
  (void)transformed(std::vector<double>(8, 1.0), forward, negative);
  EXPECT_EQ(negative.index[0], 2);
  EXPECT_EQ(negative.index[1], 1);
  EXPECT_EQ(negative.index[2], 0);
  EXPECT_EQ(negative.index[3], index_sentinel);

  for (double w : positive.twiddle) EXPECT_EQ(w, twiddle_sentinel);
  for (double w : negative.twiddle) EXPECT_EQ(w, twiddle_sentinel);
}

// An impulse at x1 gives the phase ramp exp(+-2 pi i k/4), exactly.
TEST(ComplexFft, LengthEightImpulseGivesExactPhaseRamp) {
  std::vector<double> x(8, 0.0);
  x[2] = 1.0;
  EXPECT_EQ(transformed_fresh(x, backward), (std::vector<double>{1, 0, 0, 1, -1, 0, 0, -1}));
  EXPECT_EQ(transformed_fresh(x, forward), (std::vector<double>{1, 0, 0, -1, -1, 0, 0, 1}));
}

// Constant input: every partial sum is an exact small integer and every
// difference is exactly zero, so X_0 = N and the rest vanish exactly.
TEST(ComplexFft, ConstantInputGivesExactDelta) {
  for (int n = 4; n <= (1 << 16); n *= 2) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(trace(n, direction));
      std::vector<double> x(n);
      for (int q = 0; q < n / 2; ++q) x[2 * q] = 1.0;
      const std::vector<double> y = transformed_fresh(x, direction);
      EXPECT_EQ(y[0], n / 2);
      EXPECT_EQ(y[1], 0.0);
      int nonzero = 0;
      for (int i = 2; i < n; ++i) nonzero += y[i] != 0.0;
      EXPECT_EQ(nonzero, 0);
    }
  }
}

// Unnormalised in both directions: there and back again gives N*x. Each
// transform keeps every output within about eps*log2 N of the largest one
// (measured below 0.4 eps*log2 N for the pair), so 2*log2 N covers both.
TEST(ComplexFft, RoundTripGivesNTimesTheInput) {
  std::mt19937_64 rng(11);
  for (int n = 4; n <= (1 << 16); n *= 2) {
    for (const Direction first : both_directions) {
      SCOPED_TRACE(trace(n, first));
      const std::vector<double> x = test::random_packed(n, rng);
      Tables tables(n);
      const std::vector<double> back = transformed(transformed(x, first, tables), other(first), tables);
      std::vector<double> expected(n);
      for (int i = 0; i < n; ++i) expected[i] = (n / 2) * x[i];  // exact: N is a power of two
      EXPECT_TRUE(near_in_eps(std::span<const double>(back), std::span<const double>(expected), 2.0 * log2_of(n / 2)));
    }
  }
}

// The example of eight values: tables built for nw = 4 and two offsets.
TEST(ComplexFft, LengthSixteenBuildsTheSmallestTwiddleTable) {
  Tables tables(16);
  std::mt19937_64 rng(3);
  (void)transformed(test::random_packed(16, rng), backward, tables);
  EXPECT_EQ(tables.index[0], 4);
  EXPECT_EQ(tables.index[1], 1);
  EXPECT_EQ(tables.index[2], 0);
  EXPECT_EQ(tables.index[3], 8);
  EXPECT_EQ(tables.index[4], index_sentinel);
  EXPECT_EQ(tables.twiddle[0], 1.0);
  EXPECT_EQ(tables.twiddle[1], 0.0);
  EXPECT_NEAR(tables.twiddle[2], std::sqrt(0.5), eps);  // cos(pi/4), within two ulps
  EXPECT_EQ(tables.twiddle[3], tables.twiddle[2]);
  EXPECT_EQ(tables.twiddle[4], twiddle_sentinel);
}

// A transform writes no table entry beyond the capacities it documents.
TEST(ComplexFft, StaysWithinTheTableCapacities) {
  std::mt19937_64 rng(5);
  for (int n = 2; n <= (1 << 16); n *= 2) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(trace(n, direction));
      Tables tables(n);
      (void)transformed(test::random_packed(n, rng), direction, tables);
      EXPECT_EQ(tables.index[0], n / 4);
      for (std::size_t i = index_capacity(n); i < tables.index.size(); ++i) EXPECT_EQ(tables.index[i], index_sentinel);
      for (std::size_t i = twiddle_capacity(n); i < tables.twiddle.size(); ++i) {
        EXPECT_EQ(tables.twiddle[i], twiddle_sentinel);
      }
    }
  }
}

// Tables left by a transform of 1024 doubles serve every shorter length
// without a rebuild, giving the same bits as tables built for that length.
TEST(ComplexFft, LongerTablesServeShorterTransformsBitForBit) {
  std::mt19937_64 rng(13);
  Tables shared(1024);
  (void)transformed(test::random_packed(1024, rng), backward, shared);
  ASSERT_EQ(shared.index[0], 256);
  for (int n = 2; n <= 512; n *= 2) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(trace(n, direction));
      const std::vector<double> x = test::random_packed(n, rng);
      EXPECT_TRUE(bits_equal(transformed(x, direction, shared), transformed_fresh(x, direction)));
      EXPECT_EQ(shared.index[0], 256);
    }
  }
}

TEST(ComplexFft, AllocatesNothing) {
  if (!install_allocation_counter()) GTEST_SKIP() << "no allocation counter on this platform";
  constexpr int n = 1 << 12;
  std::mt19937_64 rng(17);
  std::vector<double> data = test::random_packed(n, rng);
  Tables tables(n);

  // The counter must see an allocation, or the check below could never fail.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  void (*volatile release)(void*) = std::free;
  const long before_probe = allocation_count.load();
  release(allocate(64));
  ASSERT_GT(allocation_count.load(), before_probe);

  const long before = allocation_count.load();
  complex_fft(n, backward, data.data(), tables.index.data(), tables.twiddle.data());  // builds the tables
  complex_fft(n, forward, data.data(), tables.index.data(), tables.twiddle.data());
  complex_fft(n / 8, backward, data.data(), tables.index.data(), tables.twiddle.data());
  tables.index[0] = 0;  // forces a rebuild
  complex_fft(n / 2, forward, data.data(), tables.index.data(), tables.twiddle.data());
  EXPECT_EQ(allocation_count.load(), before);
}

// The negative direction's two halves, each against its plain counterpart,
// bit for bit: conjugation must be an exact negation of the stored results,
// also where they are zeros, which the sparse input produces in plenty.
TEST(FftStages, ConjugatingVariantsAreExactConjugates) {
  std::mt19937_64 rng(19);
  for (int n = 4; n <= (1 << 14); n *= 2) {
    for (int draw = 0; draw < 9; ++draw) {
      const bool sparse = draw > 0;
      SCOPED_TRACE("n = " + std::to_string(n) + (sparse ? ", sparse draw " + std::to_string(draw) : ", dense"));
      const std::vector<double> x = sparse ? test::sparse_signed_zeros(static_cast<std::size_t>(n), rng) : test::random_packed(n, rng);
      Tables tables(n);
      make_twiddle_table(n / 4, tables.index.data(), tables.twiddle.data());
      int* offsets = tables.index.data() + 2;

      std::vector<double> plain = x;
      bit_reverse(n, offsets, plain.data());
      std::vector<double> conj = x;
      fft_internal::conj_bit_reverse(n, offsets, conj.data());
      EXPECT_TRUE(bits_equal(conj, conjugated(plain))) << "conj_bit_reverse";

      plain = x;
      fft_internal::butterfly_pass(n, plain.data(), tables.twiddle.data());
      conj = x;
      fft_internal::conj_butterfly_pass(n, conj.data(), tables.twiddle.data());
      EXPECT_TRUE(bits_equal(conj, conjugated(plain))) << "conj_butterfly_pass";
    }
  }
}

// The unrolled first stage is the general stage with span 2.
TEST(FftStages, FirstStageIsTheMiddleStageWithSpanTwo) {
  std::mt19937_64 rng(23);
  for (int n = 16; n <= (1 << 14); n *= 2) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<double> x = test::random_packed(n, rng);
    Tables tables(n);
    make_twiddle_table(n / 4, tables.index.data(), tables.twiddle.data());
    std::vector<double> first = x;
    fft_internal::radix4_first_stage(n, first.data(), tables.twiddle.data());
    std::vector<double> middle = x;
    fft_internal::radix4_middle_stage(n, 2, middle.data(), tables.twiddle.data());
    EXPECT_TRUE(bits_equal(first, middle));
  }
}

}  // namespace
}  // namespace lindhard
