/*
 * Lattice transforms that take an int direction, built on this interface's fourier_8x8 and the
 * typed Matsubara loops. The three momentum transforms share lattice_fourier_int, which negates
 * the direction into an FFT sign and transforms each 64-value slice, dividing by 1/64 only for
 * direction -1. The all-point time and frequency transforms first check beta, then go through
 * tau_freq_all to the typed per-point transforms. The forms without a beta pass the global beta.
 */
#include <lindhard/classic/lattice.hpp>

#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/model.hpp>
#include <lindhard/classic/sign_detail.hpp>
#include <lindhard/transforms/inverse_temperature.hpp>
#include <lindhard/transforms/lattice_loops.hpp>
#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {
namespace {

// Every slice through this interface's fourier_8x8, sign -direction, so that a
// direction other than +-1 warns once per slice; only direction -1 divides by
// the number of sites.
void lattice_fourier_int(std::span<std::complex<double>> values, int direction) {
  // Direction +1 becomes sign -1, the exp(-i k.r) kernel, and -1 becomes +1. INT_MIN maps to
  // INT_MAX because it has no negation.
  const int sign = classic_internal::sign_for_direction(direction);
  for_each_lattice_slice(values, [=](std::span<std::complex<double>, 64> grid) {
    fourier_8x8(grid, sign);
    // The test is on direction, not on sign, so a direction such as 2 still transforms the slice
    // but skips the 1/64.
    if (direction == -1) {
      for (auto& value : grid) value *= 1.0 / NUM_SITES;
    }
  });
}

template <std::size_t m, class ToFreq, class ToTau>
void tau_freq_all(std::span<std::complex<double>, 512> tau_array, std::span<std::complex<double>, 64 * m> freq_array,
                  int direction, ToFreq to_freq, ToTau to_tau) {
  // A direction other than +1 or -1 matches neither branch, so neither array is read or written.
  if (direction == 1) tau_to_freq_all<m>(tau_array, freq_array, to_freq);
  if (direction == -1) freq_to_tau_all<m>(freq_array, tau_array, to_tau);
}

}  // namespace

void lattice_fourier_fermion(std::span<std::complex<double>, 256> values, int direction) {
  lattice_fourier_int(values, direction);
}

void lattice_fourier_boson(std::span<std::complex<double>, 320> values, int direction) {
  lattice_fourier_int(values, direction);
}

void lattice_fourier_tau(std::span<std::complex<double>, 512> values, int direction) {
  lattice_fourier_int(values, direction);
}

void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction, double inverse_temperature) {
  // The check comes before the dispatch, so a bad beta throws whatever the direction and leaves
  // both arrays untouched.
  require_inverse_temperature("fermion_tau_freq_all", inverse_temperature);
  // m = 4 fermionic frequencies per lattice point, so freq_array holds 64 * 4 = 256 values.
  tau_freq_all<4>(
      tau_array, freq_array, direction,
      [=](const auto& tau, auto& freq) { fermion_tau_to_freq(tau, freq, inverse_temperature); },
      [=](const auto& freq, auto& tau) { fermion_freq_to_tau(freq, tau, inverse_temperature); });
}

void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction, double inverse_temperature) {
  require_inverse_temperature("boson_tau_freq_all", inverse_temperature);
  // m = 5 bosonic frequencies per lattice point: 64 * 5 = 320 values.
  tau_freq_all<5>(
      tau_array, freq_array, direction,
      [=](const auto& tau, auto& freq) { boson_tau_to_freq(tau, freq, inverse_temperature); },
      [=](const auto& freq, auto& tau) { boson_freq_to_tau(freq, tau, inverse_temperature); });
}

void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction) {
  // Delegates with the global beta of 1.0, so the same validation and loops run as for an explicit
  // beta.
  fermion_tau_freq_all(tau_array, freq_array, direction, beta);
}

void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction) {
  boson_tau_freq_all(tau_array, freq_array, direction, beta);
}

}  // namespace lindhard
