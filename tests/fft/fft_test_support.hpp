// Helpers shared by the FFT tests: table capacities as the headers document
// them, work tables of exactly those sizes, and inputs whose exact zeros
// expose the sign of every cancellation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <lindhard/fft/fft_detail.hpp>

namespace lindhard::test {

// A test run once per FFT path (TEST_P over GetParam(), the path), skipped
// with the reason where this host cannot run the path: its processor lacks
// the instruction set, or it is no x86-64 and the path is not built.
class OnEveryPath : public ::testing::TestWithParam<fft_internal::FftPath> {
 protected:
  void SetUp() override {
    if (!fft_internal::fft_path_available(GetParam())) {
      GTEST_SKIP() << "the " << fft_internal::fft_path_name(GetParam())
                   << " path is absent here: this processor (or this build's architecture) lacks its "
                      "instruction set";
    }
  }
};

inline std::string path_name(const ::testing::TestParamInfo<fft_internal::FftPath>& info) {
  return fft_internal::fft_path_name(info.param);
}

// The four paths, each a test of its own.
#define LINDHARD_ON_EVERY_PATH(suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(EveryPath, suite,                                                               \
                           ::testing::Values(fft_internal::FftPath::plain, fft_internal::FftPath::sse2,    \
                                             fft_internal::FftPath::avx2, fft_internal::FftPath::avx512),  \
                           test::path_name)

// log2 of a power of two.
inline int log2_of(long long n) {
  int k = 0;
  while ((1LL << (k + 1)) <= n) ++k;
  return k;
}

// What transforms of up to n doubles may use of the two tables.
inline int twiddle_capacity(int n) { return n >= 16 ? n / 4 : 0; }
inline int index_capacity(int n) { return 2 + (1 << ((log2_of(n) - 1) / 2)); }

// A fresh pair of work tables with exactly those capacities, so that
// AddressSanitizer sees any access beyond them. The twiddle table keeps one
// slot when none is needed, so that its pointer is a real one.
struct ExactTables {
  explicit ExactTables(int n)
      : index(static_cast<std::size_t>(index_capacity(n)), 0),
        twiddle(static_cast<std::size_t>(std::max(twiddle_capacity(n), 1)), 0.0) {}
  std::vector<int> index;
  std::vector<double> twiddle;
};

// Mostly zeros of both signs among a few +-2.385: partial sums cancel to
// exact zeros whose signs depend on the exact operations performed.
inline std::vector<double> sparse_signed_zeros(std::size_t count, std::mt19937_64& rng) {
  const double values[] = {0.0, -0.0, 2.385, -2.385};
  std::uniform_int_distribution<int> pick(0, 15);
  std::vector<double> v(count);
  for (double& x : v) {
    const int r = pick(rng);
    x = values[r < 14 ? r % 2 : r - 12];
  }
  return v;
}

}  // namespace lindhard::test
