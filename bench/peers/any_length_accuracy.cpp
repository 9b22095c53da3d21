// FftPlan's error against the direct sum in long double, at lengths with small
// factors, at primes up to 10^6 + 3, and at powers of two for contrast; for
// the complex transform in both directions and for r2c. Input uniform in
// [-1, 1] (fixed seed). The exact values are summed for 97 output bins (0, 1,
// and 95 drawn at random) with the angle reduced exactly, 2 pi ((j k) mod N)/N;
// errors are relative to the rms of the exact values, as rms and max over
// those bins, and in units of eps log2 N in the last column (O(eps log N)
// growth shows as a bounded value there).
//
// Usage: lindhard_any_length_accuracy  (prints a Markdown table)
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>

namespace {

using cd = std::complex<double>;
using cld = std::complex<long double>;

const char* path_of(std::size_t n) {
  if ((n & (n - 1)) == 0) return "power of two";
  std::size_t rest = n;
  for (std::size_t p = 2; p <= 61; ++p) {
    while (rest % p == 0) rest /= p;
  }
  return rest == 1 ? "mixed radix" : "Bluestein";
}

struct Errors {
  double rms, max;
};

// Error of `got` at the sampled bins against the direct sum of x.
Errors measure(const std::vector<cld>& x, const std::vector<cd>& got, const std::vector<std::size_t>& bins, int sign) {
  const std::size_t n = x.size();
  std::vector<long double> c(n), s(n);
  for (std::size_t r = 0; r < n; ++r) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(r) / n;
    c[r] = std::cos(angle);
    s[r] = sign * std::sin(angle);
  }
  long double diff2 = 0, norm2 = 0, worst = 0;
  for (const std::size_t k : bins) {
    long double re = 0, im = 0;
    std::size_t r = 0;
    for (std::size_t j = 0; j < n; ++j) {
      re += x[j].real() * c[r] - x[j].imag() * s[r];
      im += x[j].real() * s[r] + x[j].imag() * c[r];
      r += k;
      if (r >= n) r -= n;
    }
    const long double dr = got[k].real() - re, di = got[k].imag() - im;
    const long double d = std::sqrt(dr * dr + di * di);
    diff2 += d * d;
    norm2 += re * re + im * im;
    worst = std::max(worst, d);
  }
  const long double scale = std::sqrt(norm2 / bins.size());
  return {static_cast<double>(std::sqrt(diff2 / bins.size()) / scale), static_cast<double>(worst / scale)};
}

}  // namespace

int main() {
  const std::size_t lengths[] = {12,   96,   100,    120,    1000,   3 << 14, 100000,  1000000, 1024,
                                 1 << 16, 1 << 20, 61, 67, 1009, 10007, 100003, 1000003};
  const double eps = std::numeric_limits<double>::epsilon();
  std::printf("| N | path | kind | rms error | max error | max / (eps log2 N) |\n|---|---|---|---|---|---|\n");
  std::mt19937_64 rng(2385);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (const std::size_t n : lengths) {
    std::vector<std::size_t> bins = {0, 1};
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    while (bins.size() < std::min<std::size_t>(97, n)) bins.push_back(pick(rng));
    std::vector<cd> x(n);
    for (cd& z : x) z = {dist(rng), dist(rng)};
    const std::vector<cld> wide(x.begin(), x.end());
    const lindhard::FftPlan plan({n});
    for (const int sign : {-1, 1}) {
      std::vector<cd> y = x;
      plan.execute(y, sign < 0 ? lindhard::Direction::forward : lindhard::Direction::backward);
      const Errors e = measure(wide, y, bins, sign);
      std::printf("| %zu | %s | complex %s | %.2e | %.2e | %.2f |\n", n, path_of(n), sign < 0 ? "forward" : "backward",
                  e.rms, e.max, e.max / (eps * std::log2(static_cast<double>(n))));
    }
    // r2c: the real parts of x; bins folded into the half spectrum.
    std::vector<double> r(n);
    for (std::size_t j = 0; j < n; ++j) r[j] = x[j].real();
    const lindhard::FftPlan real({n}, lindhard::FftKind::real);
    std::vector<cd> half(real.spectrum_size());
    real.forward(r, half);
    std::vector<cd> full(n);
    for (std::size_t k = 0; k < n; ++k) full[k] = k < half.size() ? half[k] : std::conj(half[n - k]);
    const std::vector<cld> real_wide(r.begin(), r.end());
    const Errors e = measure(real_wide, full, bins, -1);
    std::printf("| %zu | %s | r2c | %.2e | %.2e | %.2f |\n", n, path_of(n % 2 == 0 ? n / 2 : n), e.rms, e.max,
                e.max / (eps * std::log2(static_cast<double>(n))));
    std::fflush(stdout);
  }
  return 0;
}
