// Comparison helpers shared by the tests. Errors are measured in units of the
// double epsilon relative to a stated scale, so each test says how many
// roundings it allows and why; nothing hides an absolute default.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

namespace lindhard::test {

inline constexpr double eps = std::numeric_limits<double>::epsilon();

// valgrind carries out x87 long double arithmetic in double precision. A bound
// that rests on long double's extra digits is widened by this factor where the
// arithmetic does not deliver the digits the type promises (1 elsewhere, the
// bound as stated).
[[nodiscard]] inline double long_double_slack() {
  const volatile long double one = 1.0L;
  int digits = 0;
  for (long double step = 1.0L;; step /= 2) {
    const volatile long double sum = one + step;  // stored, so rounded to the type
    if (sum == one) break;
    ++digits;
  }
  const int promised = std::numeric_limits<long double>::digits;
  return digits >= promised ? 1.0 : std::ldexp(1.0, promised - digits);
}

// Largest |actual[i] - expected[i]| over the array, in units of eps * scale,
// where scale is the largest |expected[i]| (or 1 if all are zero).
template <class A, class E>
[[nodiscard]] ::testing::AssertionResult near_in_eps(std::span<const A> actual, std::span<const E> expected,
                                                     double allowed_eps) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "sizes differ: " << actual.size() << " vs " << expected.size();
  }
  long double scale = 0;
  for (const auto& e : expected) scale = std::max<long double>(scale, std::abs(e));
  if (scale == 0) scale = 1;
  long double worst = -1;
  std::size_t worst_index = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    using std::abs;
    const long double err = static_cast<long double>(abs(static_cast<E>(actual[i]) - expected[i])) / (eps * scale);
    if (std::isnan(static_cast<double>(err))) {
      worst = std::numeric_limits<long double>::infinity();
      worst_index = i;
      break;
    }
    if (err > worst) {
      worst = err;
      worst_index = i;
    }
  }
  if (worst <= allowed_eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "worst error " << static_cast<double>(worst) << " eps (allowed "
                                       << allowed_eps << ") at index " << worst_index << ": actual "
                                       << actual[worst_index] << ", expected " << expected[worst_index];
}

// Scalar convenience form.
template <class A, class E>
[[nodiscard]] ::testing::AssertionResult near_in_eps(const A& actual, const E& expected, double allowed_eps) {
  return near_in_eps(std::span<const A>(&actual, 1), std::span<const E>(&expected, 1), allowed_eps);
}

// Bit-for-bit equality of two double arrays (signed zeros and NaN payloads
// included), for the places where identical results are the point.
[[nodiscard]] inline ::testing::AssertionResult bits_equal(std::span<const double> actual,
                                                           std::span<const double> expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "sizes differ: " << actual.size() << " vs " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0) {
      return ::testing::AssertionFailure() << "first difference at index " << i << ": " << actual[i] << " vs "
                                           << expected[i] << " (of " << actual.size() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lindhard::test
