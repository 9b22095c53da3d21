#include <lindhard/classic/allocators.hpp>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstddef>

namespace lindhard {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

// Under AddressSanitizer a refused request only reaches the routine when
// allocator_may_return_null=1 (set by the sanitizer test run), and the
// sanitizer adds a warning of its own before our message, so the message is
// matched at the very end of standard error.
constexpr const char* failure_message = "Allocation Failure!\n$";

TEST(Allocators, MatrixLayout) {
  double** m = new_double_matrix(8, 16);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i] - m[0], 16 * i);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 16; ++j) m[i][j] = 100.0 * i + j + 0.25;
  // The element block is one flat array of 128 doubles in row-major order.
  for (int p = 0; p < 128; ++p) EXPECT_EQ(m[0][p], 100.0 * (p / 16) + (p % 16) + 0.25) << p;
  EXPECT_EQ(&m[7][15], m[0] + 127);
  delete_double_matrix(m);

  int** mi = new_int_matrix(3, 5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) mi[i][j] = 10 * i + j;
  for (int p = 0; p < 15; ++p) EXPECT_EQ(mi[0][p], 10 * (p / 5) + p % 5);
  delete_int_matrix(mi);
}

TEST(Allocators, CubeLayout) {
  int*** c = new_int_cube(2, 3, 4);
  EXPECT_EQ(c[1] - c[0], 3);
  EXPECT_EQ(c[1][2] - c[0][0], 20);
  EXPECT_EQ(&c[1][2][3], c[0][0] + 23);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) c[i][j][k] = 100 * i + 10 * j + k;
  for (int p = 0; p < 24; ++p) EXPECT_EQ(c[0][0][p], 100 * (p / 12) + 10 * (p / 4 % 3) + p % 4) << p;
  delete_int_cube(c);

  double*** d = new_double_cube(3, 2, 5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(d[i][j] - d[0][0], (i * 2 + j) * 5);
  d[2][1][4] = 2.385;
  EXPECT_EQ(d[0][0][29], 2.385);
  delete_double_cube(d);
}

TEST(Allocators, EmptyShapes) {
  // Zero-sized requests are valid blocks; release must still find them all
  // (the leak checker of the sanitizer run sees any that it misses).
  delete_int_vector(new_int_vector(0));
  double* v = new_double_vector(0);
  EXPECT_NE(v, nullptr);
  delete_double_vector(v);

  double** m = new_double_matrix(4, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], m[0]);
  delete_double_matrix(m);
  delete_double_matrix(new_double_matrix(0, 7));
  delete_int_matrix(new_int_matrix(0, 0));
  delete_double_cube(new_double_cube(0, 3, 2));
  delete_int_cube(new_int_cube(2, 0, 3));
  delete_int_cube(new_int_cube(2, 3, 0));
}

TEST(AllocatorsDeathTest, ImpossibleCountsAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Negative counts and products whose byte size cannot be represented must
  // end the process rather than hand out a short block.
  EXPECT_EXIT((void)new_double_vector(-1), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_int_matrix(3, -2), ::testing::ExitedWithCode(1), failure_message);
  // Beside a zero factor a negative one cannot overflow the product (0 times
  // any size is 0): only the sign check refuses these.
  EXPECT_EXIT((void)new_int_matrix(0, -5), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_double_cube(2, 0, -3), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_int_cube(-1, 0, 0), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_double_cube(INT_MAX, INT_MAX, INT_MAX), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_int_cube(1 << 30, 1 << 30, 1 << 4), ::testing::ExitedWithCode(1), failure_message);
}

TEST(AllocatorsDeathTest, HeapRefusalEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 2^50 doubles fit a size_t but no heap: the matrix's row pointers are
  // granted and its element block, the second allocation, is refused.
  EXPECT_EXIT((void)new_double_matrix(1 << 25, 1 << 25), ::testing::ExitedWithCode(1), failure_message);
  EXPECT_EXIT((void)new_int_cube(1 << 12, 1 << 12, 1 << 30), ::testing::ExitedWithCode(1), failure_message);
}

TEST(AllocatorsDeathTest, CappedHeapRefusesAVector) {
  if (under_asan) GTEST_SKIP() << "AddressSanitizer cannot run in a capped address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A 16 GiB vector may well be granted on a large machine; capping the child's
  // address space at 4 GiB makes the heap refuse it.
  const auto capped = [] {
    const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &limit);
    (void)new_double_vector(INT_MAX);
  };
  EXPECT_EXIT(capped(), ::testing::ExitedWithCode(1), failure_message);
}

}  // namespace
}  // namespace lindhard
