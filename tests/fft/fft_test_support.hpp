// Helpers shared by the FFT tests: table capacities as the headers document
// them, work tables of exactly those sizes, and inputs whose exact zeros
// expose the sign of every cancellation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace lindhard::test {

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
