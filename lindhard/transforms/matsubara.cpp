#include <lindhard/transforms/matsubara.hpp>

#include <array>
#include <cstddef>

#include <lindhard/transforms/inverse_temperature.hpp>
#include <lindhard/transforms/typed.hpp>

namespace lindhard {
namespace {

// One 16-point grid serves both sides: exp(2 pi i jk/16) = exp(i (j pi/beta)(k beta/8)).
using WorkVector = std::array<std::complex<double>, 16>;

}  // namespace

void fermion_freq_to_tau(std::span<const std::complex<double>, 4> freq_values,
                         std::span<std::complex<double>, 8> tau_values, double inverse_temperature) {
  require_inverse_temperature("fermion_freq_to_tau", inverse_temperature);
  WorkVector w{};  // even slots (bosonic frequencies) stay zero
  for (std::size_t n = 0; n < 4; ++n) {
    w[2 * n + 1] = freq_values[n];             // omega_n
    w[15 - 2 * n] = std::conj(freq_values[n]);  // omega_{-n-1}
  }
  fourier_16(w, Direction::forward);
  // Slots 8..15 are the times beta..2 beta, the antiperiodic copy.
  for (std::size_t l = 0; l < 8; ++l) tau_values[l] = w[l] / inverse_temperature;
}

void fermion_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                         std::span<std::complex<double>, 4> freq_values, double inverse_temperature) {
  require_inverse_temperature("fermion_tau_to_freq", inverse_temperature);
  WorkVector w{};
  for (std::size_t k = 0; k < 8; ++k) {
    w[k] = tau_values[k];
    w[k + 8] = -tau_values[k];  // G(tau + beta) = -G(tau)
  }
  // The antiperiodic extension cancels the even slots and doubles the odd
  // ones, so 1/16 over the doubled interval is 1/8 over [0, beta).
  fourier_16(w, Direction::backward, true);
  for (std::size_t n = 0; n < 4; ++n) freq_values[n] = w[2 * n + 1] * inverse_temperature;
}

void boson_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                       std::span<std::complex<double>, 5> freq_values, double inverse_temperature) {
  require_inverse_temperature("boson_tau_to_freq", inverse_temperature);
  WorkVector w{};
  for (std::size_t k = 0; k < 8; ++k) {
    w[k] = tau_values[k];
    w[k + 8] = tau_values[k];  // chi(tau + beta) = chi(tau)
  }
  fourier_16(w, Direction::backward, true);
  for (std::size_t m = 0; m < 5; ++m) freq_values[m] = w[2 * m] * inverse_temperature;
}

void boson_freq_to_tau(std::span<const std::complex<double>, 5> freq_values,
                       std::span<std::complex<double>, 8> tau_values, double inverse_temperature) {
  require_inverse_temperature("boson_freq_to_tau", inverse_temperature);
  WorkVector w{};  // odd slots (fermionic frequencies) stay zero
  w[0] = freq_values[0];
  for (std::size_t m = 1; m < 4; ++m) {
    w[2 * m] = freq_values[m];                 // nu_m
    w[16 - 2 * m] = std::conj(freq_values[m]);  // nu_{-m}
  }
  w[8] = std::conj(freq_values[4]);
  // nu_4 and nu_{-4} share slot 8 and nu_0 is its own negative: only their real
  // parts survive the symmetrisation.
  w[8] = {w[8].real(), 0.0};
  w[0] = {w[0].real(), 0.0};
  fourier_16(w, Direction::forward);
  for (std::size_t l = 0; l < 8; ++l) tau_values[l] = w[l] / inverse_temperature;
}

}  // namespace lindhard
