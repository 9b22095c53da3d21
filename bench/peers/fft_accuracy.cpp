// Accuracy of lindhard's complex_fft and of FFTW and KissFFT (double) on the
// same inputs: the relative RMS error ||X - X_exact||_2 / ||X_exact||_2, with
// inputs uniform in [-1, 1].
//
// The exact reference is a long double direct sum with the angle reduced
// exactly, 2 pi ((j k) mod N) / N, up to N = 2^14; beyond that a long double
// radix-2 FFT whose twiddle factors are each evaluated directly from an
// exactly reduced angle (its own error, about 1e-19 log2 N, is three orders
// below the double errors measured; the program checks it against the direct
// sum at the largest size where both run). Both signs; every lindhard path is
// also checked to give the same bits as the plain one.
//
// Usage: lindhard_fft_accuracy [max_log2_N]   (default 20)
#include <fftw3.h>
#include <kissfft.hh>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>

namespace {

using cd = std::complex<double>;
using cl = std::complex<long double>;
using lindhard::fft_internal::FftPath;

constexpr long double two_pi = 2.0L * std::numbers::pi_v<long double>;

std::vector<cl> roots(std::size_t count, int sign) {
  std::vector<cl> w(count);
  const long double s = sign < 0 ? -1.0L : 1.0L;
  for (std::size_t r = 0; r < count; ++r) {
    const long double angle = two_pi * static_cast<long double>(r) / static_cast<long double>(count);
    w[r] = {std::cos(angle), s * std::sin(angle)};
  }
  return w;
}

std::vector<cl> direct_sum(const std::vector<cd>& x, int sign) {
  const std::size_t count = x.size();
  const std::vector<cl> w = roots(count, sign);
  std::vector<cl> out(count);
  for (std::size_t k = 0; k < count; ++k) {
    long double re = 0;
    long double im = 0;
    std::size_t r = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const long double xr = x[j].real();
      const long double xi = x[j].imag();
      re += xr * w[r].real() - xi * w[r].imag();
      im += xr * w[r].imag() + xi * w[r].real();
      r += k;
      if (r >= count) r -= count;
    }
    out[k] = {re, im};
  }
  return out;
}

// Iterative radix-2 decimation in time, long double, twiddles from a table of
// directly evaluated roots.
std::vector<cl> long_double_fft(const std::vector<cd>& x, int sign) {
  const std::size_t count = x.size();
  std::vector<cl> a(count);
  int bits = 0;
  while ((std::size_t{1} << bits) < count) ++bits;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    a[r] = {x[i].real(), x[i].imag()};
  }
  const std::vector<cl> w = roots(count, sign);
  for (std::size_t len = 2; len <= count; len *= 2) {
    const std::size_t stride = count / len;
    for (std::size_t start = 0; start < count; start += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const cl u = a[start + k];
        const cl v = a[start + k + len / 2] * w[k * stride];
        a[start + k] = u + v;
        a[start + k + len / 2] = u - v;
      }
    }
  }
  return a;
}

double relative_rms(const cd* y, const std::vector<cl>& exact) {
  long double diff = 0;
  long double norm = 0;
  for (std::size_t q = 0; q < exact.size(); ++q) {
    const long double dr = static_cast<long double>(y[q].real()) - exact[q].real();
    const long double di = static_cast<long double>(y[q].imag()) - exact[q].imag();
    diff += dr * dr + di * di;
    norm += std::norm(exact[q]);
  }
  return static_cast<double>(std::sqrt(diff / norm));
}

double relative_rms(const std::vector<cl>& y, const std::vector<cl>& exact) {
  long double diff = 0;
  long double norm = 0;
  for (std::size_t q = 0; q < exact.size(); ++q) {
    diff += std::norm(y[q] - exact[q]);
    norm += std::norm(exact[q]);
  }
  return static_cast<double>(std::sqrt(diff / norm));
}

std::vector<cd> lindhard_fft(const std::vector<cd>& x, int sign, FftPath path) {
  std::vector<cd> y = x;
  const int n = static_cast<int>(2 * x.size());
  std::vector<int> index(static_cast<std::size_t>(2 + 2048), 0);
  std::vector<double> twiddle(static_cast<std::size_t>(std::max(n / 4, 1)));
  lindhard::fft_internal::complex_fft_via(path, n, sign, reinterpret_cast<double*>(y.data()), index.data(),
                                          twiddle.data());
  return y;
}

std::vector<cd> fftw_fft(const std::vector<cd>& x, int sign, unsigned flags) {
  const int count = static_cast<int>(x.size());
  auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * x.size()));
  fftw_plan p = fftw_plan_dft_1d(count, buf, buf, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD, flags);
  std::memcpy(buf, x.data(), sizeof(cd) * x.size());
  fftw_execute(p);
  std::vector<cd> y(x.size());
  std::memcpy(static_cast<void*>(y.data()), buf, sizeof(cd) * x.size());
  fftw_destroy_plan(p);
  fftw_free(buf);
  return y;
}

std::vector<cd> kiss_fft(const std::vector<cd>& x, int sign) {
  kissfft<double> k(x.size(), sign >= 0);
  std::vector<cd> y(x.size());
  k.transform(x.data(), y.data());
  return y;
}

}  // namespace

int main(int argc, char** argv) {
  const int max_log2 = argc > 1 ? std::atoi(argv[1]) : 20;
  constexpr int direct_limit = 14;
  std::printf("| N | sign | lindhard | FFTW_ESTIMATE | FFTW_MEASURE | KissFFT | reference |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool all_paths_identical = true;
  for (int bits = 4; bits <= max_log2; ++bits) {
    const std::size_t count = std::size_t{1} << bits;
    std::mt19937_64 gen(3000u + static_cast<unsigned>(bits));
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<cd> x(count);
    for (cd& z : x) {
      const double re = dist(gen);
      z = {re, dist(gen)};
    }
    for (const int sign : {-1, 1}) {
      const bool direct = bits <= direct_limit;
      const std::vector<cl> exact = direct ? direct_sum(x, sign) : long_double_fft(x, sign);
      if (bits == direct_limit) {
        std::fprintf(stderr, "N = 2^%d sign %+d: long double FFT against the direct sum: %.2e\n", bits, sign,
                     relative_rms(long_double_fft(x, sign), exact));
      }
      const std::vector<cd> plain = lindhard_fft(x, sign, FftPath::plain);
      for (FftPath p : {FftPath::sse2, FftPath::avx2, FftPath::avx512}) {
        if (!lindhard::fft_internal::fft_path_available(p)) continue;
        const std::vector<cd> y = lindhard_fft(x, sign, p);
        if (std::memcmp(y.data(), plain.data(), sizeof(cd) * count) != 0) {
          all_paths_identical = false;
          std::fprintf(stderr, "path %s differs from plain at N = %zu\n", lindhard::fft_internal::fft_path_name(p),
                       count);
        }
      }
      std::printf("| 2^%d | %+d | %.2e | %.2e | %.2e | %.2e | %s |\n", bits, sign, relative_rms(plain.data(), exact),
                  relative_rms(fftw_fft(x, sign, FFTW_ESTIMATE).data(), exact),
                  relative_rms(fftw_fft(x, sign, FFTW_MEASURE).data(), exact),
                  relative_rms(kiss_fft(x, sign).data(), exact), direct ? "direct sum" : "long double FFT");
      std::fflush(stdout);
    }
  }
  std::printf("\nAll lindhard paths bit-identical to the plain form: %s\n", all_paths_identical ? "yes" : "NO");
  return all_paths_identical ? 0 : 1;
}
