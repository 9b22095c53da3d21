/*
 * Each Matsubara transform here forwards to the typed overload of transforms/matsubara.hpp with
 * the global inverse temperature beta of classic/model.hpp. Since beta = 1 / (1 * 1) = 1, each
 * result equals a call to that overload with beta = 1.
 */
#include <lindhard/classic/matsubara.hpp>

#include <lindhard/classic/model.hpp>

namespace lindhard {

void fermion_freq_to_tau(std::span<const std::complex<double>, 4> freq_values,
                         std::span<std::complex<double>, 8> tau_values) {
  // The freq_values are only read, and all 8 tau_values are written by the typed overload.
  fermion_freq_to_tau(freq_values, tau_values, beta);
}

void fermion_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                         std::span<std::complex<double>, 4> freq_values) {
  fermion_tau_to_freq(tau_values, freq_values, beta);
}

void boson_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                       std::span<std::complex<double>, 5> freq_values) {
  boson_tau_to_freq(tau_values, freq_values, beta);
}

void boson_freq_to_tau(std::span<const std::complex<double>, 5> freq_values,
                       std::span<std::complex<double>, 8> tau_values) {
  boson_freq_to_tau(freq_values, tau_values, beta);
}

}  // namespace lindhard
