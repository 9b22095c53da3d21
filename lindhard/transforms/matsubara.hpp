// Matsubara frequency <-> imaginary time for one function at one momentum, at
// any inverse temperature beta.
//
// Grids:
//   times               tau_l = l beta/8,           l = 0..7  (entry l of tau_values)
//   fermionic frequency omega_n = (2n+1) pi/beta,   n = 0..3  (entry n of freq_values)
//   bosonic frequency   nu_m = 2m pi/beta,          m = 0..4  (entry m of freq_values)
// The products need no beta: omega_n tau_l = (2n+1) pi l/8, nu_m tau_l = 2 pi ml/8,
// so beta enters only through the factors beta/8 and 1/beta.
//
// All four go through one 16-point transform on the doubled interval [0, 2 beta):
// time slot k stands for k beta/8 and frequency slot j for j pi/beta (j < 8) or
// (j - 16) pi/beta (j >= 8). Fermions live on the odd frequency slots and are
// antiperiodic, G(tau + beta) = -G(tau); bosons live on the even slots and are
// periodic. Negative frequencies are the conjugates of positive ones, which
// makes the time values real (up to rounding) for any frequency input.
//
// The first argument is only read, the second is overwritten in full; the two
// must not overlap. No routine writes to a stream or allocates from the heap. A
// beta that is not positive and finite throws std::invalid_argument naming the
// routine and the value, before anything is written. The original interface's
// forms without a beta (classic/matsubara.hpp) are these at its global beta.
#pragma once

#include <complex>
#include <span>

namespace lindhard {

// G(tau_l) = (1/beta) sum_{n=-4..3} exp(-i omega_n tau_l) G(i omega_n), taking
// G(i omega_{-n-1}) = conj G(i omega_n); equivalently
// (2/beta) Re sum_{n=0..3} exp(-i omega_n tau_l) G(i omega_n), l = 0..7.
void fermion_freq_to_tau(std::span<const std::complex<double>, 4> freq_values,
                         std::span<std::complex<double>, 8> tau_values, double beta);

// G(i omega_n) = (beta/8) sum_{l=0..7} exp(i omega_n tau_l) G(tau_l), n = 0..3.
// For real time values it inverts fermion_freq_to_tau, and for any complex
// frequency values fermion_freq_to_tau inverts it.
void fermion_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                         std::span<std::complex<double>, 4> freq_values, double beta);

// chi(i nu_m) = (beta/8) sum_{l=0..7} exp(i nu_m tau_l) chi(tau_l), m = 0..4.
void boson_tau_to_freq(std::span<const std::complex<double>, 8> tau_values,
                       std::span<std::complex<double>, 5> freq_values, double beta);

// chi(tau_l) = (1/beta) [Re chi(i nu_0) + (-1)^l Re chi(i nu_4)
//              + sum_{m=1..3} (exp(-i nu_m tau_l) chi(i nu_m) + exp(i nu_m tau_l) conj chi(i nu_m))],
// l = 0..7. The imaginary parts of chi(i nu_0) and chi(i nu_4) are ignored: nu_0
// is its own negative and nu_4 aliases nu_{-4} on this grid, so a real chi(tau)
// has real values there. For real time values it inverts boson_tau_to_freq.
void boson_freq_to_tau(std::span<const std::complex<double>, 5> freq_values,
                       std::span<std::complex<double>, 8> tau_values, double beta);

}  // namespace lindhard
