#include <lindhard/transforms/lattice.hpp>

#include <array>
#include <cstddef>
#include <limits>

#include <lindhard/model/model.hpp>
#include <lindhard/transforms/beta_detail.hpp>
#include <lindhard/transforms/fixed_size.hpp>
#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {
namespace {

// The FFT sign is -direction. INT_MIN has no negation; INT_MAX stands in for
// it, being likewise positive and not +1, so fourier_8x8 warns and picks the
// positive kernel exactly as for the true negation.
constexpr int sign_for(int direction) {
  return direction == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -direction;
}

template <std::size_t n>
void lattice_fourier(std::span<std::complex<double>, 64 * n> values, int direction) {
  const int sign = sign_for(direction);
  std::array<std::complex<double>, 64> grid{};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t site = 0; site < 64; ++site) grid[site] = values[site * n + i];
    fourier_8x8(grid, sign);
    for (std::size_t site = 0; site < 64; ++site) {
      values[site * n + i] = grid[site];
      if (direction == -1) values[site * n + i] *= 1.0 / NUM_SITES;
    }
  }
}

template <std::size_t m, class ToFreq, class ToTau>
void tau_freq_all(std::span<std::complex<double>, 512> tau_array, std::span<std::complex<double>, 64 * m> freq_array,
                  int direction, ToFreq to_freq, ToTau to_tau) {
  std::array<std::complex<double>, 8> tau{};
  std::array<std::complex<double>, m> freq{};
  if (direction == 1) {
    for (std::size_t site = 0; site < 64; ++site) {
      for (std::size_t l = 0; l < 8; ++l) tau[l] = tau_array[site * 8 + l];
      to_freq(tau, freq);
      for (std::size_t k = 0; k < m; ++k) freq_array[site * m + k] = freq[k];
    }
  }
  if (direction == -1) {
    for (std::size_t site = 0; site < 64; ++site) {
      for (std::size_t k = 0; k < m; ++k) freq[k] = freq_array[site * m + k];
      to_tau(freq, tau);
      for (std::size_t l = 0; l < 8; ++l) tau_array[site * 8 + l] = tau[l];
    }
  }
}

}  // namespace

void lattice_fourier_fermion(std::span<std::complex<double>, 256> values, int direction) {
  lattice_fourier<4>(values, direction);
}

void lattice_fourier_boson(std::span<std::complex<double>, 320> values, int direction) {
  lattice_fourier<5>(values, direction);
}

void lattice_fourier_tau(std::span<std::complex<double>, 512> values, int direction) {
  lattice_fourier<8>(values, direction);
}

void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction, double inverse_temperature) {
  detail::require_inverse_temperature("fermion_tau_freq_all", inverse_temperature);
  tau_freq_all<4>(
      tau_array, freq_array, direction,
      [=](const auto& tau, auto& freq) { fermion_tau_to_freq(tau, freq, inverse_temperature); },
      [=](const auto& freq, auto& tau) { fermion_freq_to_tau(freq, tau, inverse_temperature); });
}

void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction, double inverse_temperature) {
  detail::require_inverse_temperature("boson_tau_freq_all", inverse_temperature);
  tau_freq_all<5>(
      tau_array, freq_array, direction,
      [=](const auto& tau, auto& freq) { boson_tau_to_freq(tau, freq, inverse_temperature); },
      [=](const auto& freq, auto& tau) { boson_freq_to_tau(freq, tau, inverse_temperature); });
}

void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction) {
  fermion_tau_freq_all(tau_array, freq_array, direction, beta);
}

void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction) {
  boson_tau_freq_all(tau_array, freq_array, direction, beta);
}

}  // namespace lindhard
