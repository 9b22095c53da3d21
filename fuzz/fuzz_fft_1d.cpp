// complex_fft at every power-of-two length from 2 to 2^17 doubles, any sign,
// any doubles. Checks that only the sign of `sign` matters, that tables built
// for a longer transform give the same bits, and, for finite data, the
// forward-backward round trip.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include "input.hpp"

using namespace lindhard;
using namespace lindhard::fuzz;

namespace {

// Lengths up to 2^12 doubles take almost every value of the first byte. The
// five longer ones (up to 2^17, where the transform works through the array in
// several cache-sized chunks) cost 1 to 10 ms a call under the sanitizers,
// against microseconds for the short ones. They are taken when the byte asks
// for them and the input's checksum agrees, one time in 16: a mutation draws
// the checksum anew, so keeping such inputs in the corpus cannot crowd the
// fuzzer's runs with them.
int log2_length(std::uint8_t b, std::uint64_t checksum) {
  if (b >= 251 && checksum % 16 == 0) return b - 238;
  return 1 + b % 12;
}

// Earlier builds for longer transforms stop at 2^14 doubles: a table costs a
// cosine and a sine per pair, more than the transform itself.
constexpr int max_log2_table = 14;

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The transform y of x followed by the other direction gives N x. Rounding
// grows with the log2 N butterfly levels, and each output sums N terms bounded
// by the largest input; the subnormal term covers inputs too small for
// relative rounding to hold. Overwrites y.
void check_round_trip(const std::vector<double>& x, std::vector<double>& y, int sign, FftTables& tables) {
  const int n = static_cast<int>(x.size());
  const double values = n / 2;
  double largest = 0;
  for (double v : x) largest = std::max(largest, std::fabs(v));
  // The second pass is bounded by 2 N^2 max|x|; beyond that an overflow is the
  // arithmetic's, not the transform's.
  if (largest > DBL_MAX / (4 * values * values)) return;
  complex_fft(n, sign < 0 ? 1 : -1, y.data(), tables.index.get(), tables.twiddle.get());
  double worst = 0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(y[i] - values * x[i]));
  const double tolerance =
      16.0 * std::log2(values) * values * (DBL_EPSILON * largest + std::numeric_limits<double>::denorm_min());
  check(worst <= tolerance, "round trip beyond tolerance");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int log2_n = log2_length(in.byte(), in.checksum());
  const int n = 1 << log2_n;
  const int sign = in.integer();
  // log2 of the ratio of an earlier, longer build of the tables to n; 0 for none.
  const int longer_build = std::min(in.byte() % 4, std::max(0, max_log2_table - log2_n));
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double& v : x) v = in.real();
  const std::size_t bytes = x.size() * sizeof(double);

  FftTables tables(n);
  std::vector<double> y = x;
  complex_fft(n, sign, y.data(), tables.index.get(), tables.twiddle.get());

  std::vector<double> other;
  if (sign != 1 && sign != -1) {
    // The tables are built by now, so this also covers the call that uses them as they are.
    other = x;
    complex_fft(n, sign < 0 ? -1 : 1, other.data(), tables.index.get(), tables.twiddle.get());
    check(same_bits(y.data(), other.data(), bytes), "non-unit sign differs from the unit sign");
  }

  if (longer_build > 0) {
    const int m = n << longer_build;
    FftTables longer(m);
    make_twiddle_table(m / 4, longer.index.get(), longer.twiddle.get());
    other = x;
    complex_fft(n, sign, other.data(), longer.index.get(), longer.twiddle.get());
    check(same_bits(y.data(), other.data(), bytes), "tables of a longer build change the bits");
  }

  if (all_finite(x) && all_finite(y)) check_round_trip(x, y, sign, tables);
  return 0;
}
