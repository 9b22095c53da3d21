// The original fixed-size interface's Matsubara frequency <-> imaginary time
// transforms, kept bit for bit over the typed core (transforms/matsubara.hpp):
// the four transforms at the global inverse temperature beta of
// classic/model.hpp. The grids, the sums and their symmetries are those of
// transforms/matsubara.hpp, whose forms with a beta come with this header.
#pragma once

#include <complex>
#include <span>

#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {

// G(tau_l) = (1/beta) sum_{n=-4..3} exp(-i omega_n tau_l) G(i omega_n), taking
// G(i omega_{-n-1}) = conj G(i omega_n); equivalently
// (2/beta) Re sum_{n=0..3} exp(-i omega_n tau_l) G(i omega_n), l = 0..7.
void fermion_freq_to_tau(std::span<const std::complex<double>, 4> freq_values,
                         std::span<std::complex<double>, 8> tau_values);

// G(i omega_n) = (beta/8) sum_{l=0..7} exp(i omega_n tau_l) G(tau_l), n = 0..3.
// For real time values it inverts fermion_freq_to_tau, and for any complex
// frequency values fermion_freq_to_tau inverts it.
void fermion_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                         std::span<std::complex<double>, 4> freq_values);

// chi(i nu_m) = (beta/8) sum_{l=0..7} exp(i nu_m tau_l) chi(tau_l), m = 0..4.
void boson_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                       std::span<std::complex<double>, 5> freq_values);

// chi(tau_l) = (1/beta) [Re chi(i nu_0) + (-1)^l Re chi(i nu_4)
//              + sum_{m=1..3} (exp(-i nu_m tau_l) chi(i nu_m) + exp(i nu_m tau_l) conj chi(i nu_m))],
// l = 0..7. The imaginary parts of chi(i nu_0) and chi(i nu_4) are ignored: nu_0
// is its own negative and nu_4 aliases nu_{-4} on this grid, so a real chi(tau)
// has real values there. For real time values it inverts boson_tau_to_freq.
void boson_freq_to_tau(std::span<const std::complex<double>, 5> freq_values,
                       std::span<std::complex<double>, 8> tau_values);

}  // namespace lindhard
