// The loops of the lattice-wide transforms, shared by the raw routines of
// lattice.hpp and the typed layer, which differ only in where the 8 x 8
// transform takes its scratch.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <limits>
#include <span>

#include <lindhard/model/model.hpp>

namespace lindhard::detail {

// The FFT sign is -direction. INT_MIN has no negation; INT_MAX stands in for
// it, being likewise positive and not +1, so fourier_8x8 warns and picks the
// positive kernel exactly as for the true negation.
constexpr int sign_for(int direction) {
  return direction == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -direction;
}

// The 8 x 8 transform of every slice i of an [8][8][n] array (n = values.size()
// / 64), by fourier_8x8(grid, sign) or a stand-in with its contract, and the
// 1/64 of direction -1.
template <class Fourier8x8>
void lattice_fourier(std::span<std::complex<double>> values, int direction, Fourier8x8 fourier_8x8) {
  const std::size_t n = values.size() / 64;
  const int sign = sign_for(direction);
  std::array<std::complex<double>, 64> grid{};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t site = 0; site < 64; ++site) grid[site] = values[site * n + i];
    fourier_8x8(std::span<std::complex<double>, 64>(grid), sign);
    for (std::size_t site = 0; site < 64; ++site) {
      values[site * n + i] = grid[site];
      if (direction == -1) values[site * n + i] *= 1.0 / NUM_SITES;
    }
  }
}

// One time <-> frequency transform per lattice point of [8][8][8] times and
// [8][8][m] frequencies; the array read is left unchanged.
template <std::size_t m, class ToFreq>
void tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                     std::span<std::complex<double>, 64 * m> freq_array, ToFreq to_freq) {
  std::array<std::complex<double>, 8> tau{};
  std::array<std::complex<double>, m> freq{};
  for (std::size_t site = 0; site < 64; ++site) {
    for (std::size_t l = 0; l < 8; ++l) tau[l] = tau_array[site * 8 + l];
    to_freq(tau, freq);
    for (std::size_t k = 0; k < m; ++k) freq_array[site * m + k] = freq[k];
  }
}

template <std::size_t m, class ToTau>
void freq_to_tau_all(std::span<const std::complex<double>, 64 * m> freq_array,
                     std::span<std::complex<double>, 512> tau_array, ToTau to_tau) {
  std::array<std::complex<double>, 8> tau{};
  std::array<std::complex<double>, m> freq{};
  for (std::size_t site = 0; site < 64; ++site) {
    for (std::size_t k = 0; k < m; ++k) freq[k] = freq_array[site * m + k];
    to_tau(freq, tau);
    for (std::size_t l = 0; l < 8; ++l) tau_array[site * 8 + l] = tau[l];
  }
}

}  // namespace lindhard::detail
