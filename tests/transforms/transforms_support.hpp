// Helpers shared by the transform tests: long-double roots of unity for the
// directly evaluated oracles, random inputs, and a capture of standard output
// for the "flag error" warnings.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/check.hpp"

namespace lindhard::test {

using cd = std::complex<double>;
using cld = std::complex<long double>;

inline constexpr long double pi_l = 3.141592653589793238462643383279502884L;

// exp(s 2 pi i num/den) in long double, num reduced modulo den first so the
// angle is small and exact.
inline cld unit_root(long long num, long long den, int s) {
  const long double angle = 2 * pi_l * static_cast<long double>(((num % den) + den) % den) / den;
  return {std::cos(angle), s * std::sin(angle)};
}

// Parts uniform in [-1, 1]; imaginary parts zero when real_only.
inline std::vector<cd> random_values(std::size_t n, std::mt19937_64& rng, bool real_only = false) {
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::vector<cd> v(n);
  for (auto& z : v) {
    const double re = part(rng);
    z = {re, real_only ? 0.0 : part(rng)};
  }
  return v;
}

inline std::span<const double> as_doubles(const std::vector<cd>& v) {
  return {reinterpret_cast<const double*>(v.data()), 2 * v.size()};
}

[[nodiscard]] inline ::testing::AssertionResult near(const std::vector<cd>& actual, const std::vector<cld>& expected,
                                                     double allowed) {
  return near_in_eps(std::span<const cd>(actual), std::span<const cld>(expected), allowed);
}

inline std::vector<cld> widen(const std::vector<cd>& v) { return {v.begin(), v.end()}; }

// Collects what is written to std::cout while it lives.
class CapturedStdout {
 public:
  CapturedStdout() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
  ~CapturedStdout() { std::cout.rdbuf(saved_); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

inline std::string flag_lines(std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += "flag error\n";
  return s;
}

}  // namespace lindhard::test
