// Independent oracle for the FFT tests: the discrete Fourier transform
// evaluated directly as a sum, in long double. The angles are reduced exactly,
// 2*pi*((j*k) mod N)/N, so the only errors are those of the long double
// cosine and sine and of the O(N) long double additions: about 1e-19 * N
// relative, far below the double rounding under test for the sizes used.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace lindhard::test {

// X_k = sum_j x_j exp(s 2 pi i jk/N), s = +1 for sign >= 0 and -1 otherwise,
// no normalisation (the convention of complex_fft).
inline std::vector<std::complex<long double>> direct_dft(std::span<const std::complex<long double>> x, int sign) {
  const std::size_t count = x.size();
  const long double s = sign >= 0 ? 1.0L : -1.0L;
  std::vector<long double> c(count);
  std::vector<long double> sn(count);
  for (std::size_t r = 0; r < count; ++r) {
    const long double angle =
        2.0L * std::numbers::pi_v<long double> * static_cast<long double>(r) / static_cast<long double>(count);
    c[r] = std::cos(angle);
    sn[r] = s * std::sin(angle);
  }
  std::vector<std::complex<long double>> result(count);
  for (std::size_t k = 0; k < count; ++k) {
    long double re = 0;
    long double im = 0;
    std::size_t r = 0;  // (j*k) mod N, advanced by k per term
    for (std::size_t j = 0; j < count; ++j) {
      const long double xr = x[j].real();
      const long double xi = x[j].imag();
      re += xr * c[r] - xi * sn[r];
      im += xr * sn[r] + xi * c[r];
      r += k;
      if (r >= count) r -= count;
    }
    result[k] = {re, im};
  }
  return result;
}

// The same for a packed complex array (n doubles, value q = data[2q] + i data[2q+1]).
inline std::vector<std::complex<long double>> direct_dft_packed(std::span<const double> packed, int sign) {
  std::vector<std::complex<long double>> x(packed.size() / 2);
  for (std::size_t q = 0; q < x.size(); ++q) x[q] = {packed[2 * q], packed[2 * q + 1]};
  return direct_dft(x, sign);
}

// ||X - X_exact||_2 / ||X_exact||_2 for a packed result against exact values.
inline double relative_rms_error(std::span<const double> packed, std::span<const std::complex<long double>> exact) {
  long double diff = 0;
  long double norm = 0;
  for (std::size_t q = 0; q < exact.size(); ++q) {
    const long double dr = static_cast<long double>(packed[2 * q]) - exact[q].real();
    const long double di = static_cast<long double>(packed[2 * q + 1]) - exact[q].imag();
    diff += dr * dr + di * di;
    norm += std::norm(exact[q]);
  }
  return static_cast<double>(std::sqrt(diff / norm));
}

// n doubles uniformly distributed in [-1, 1].
inline std::vector<double> random_packed(std::size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& d : v) d = dist(rng);
  return v;
}

}  // namespace lindhard::test
