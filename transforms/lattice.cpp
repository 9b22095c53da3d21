/*
 * Public entry points run lattice Fourier transforms and tau/frequency conversions on fixed-size
 * complex arrays whose sizes are multiples of 64, the size of one 8x8 grid. Each lattice transform
 * hands detail::lattice_fourier the same 8x8 routine, and each tau/frequency call picks fermion or
 * boson converters.
 */
#include <lindhard/transforms/lattice.hpp>

#include <lindhard/transforms/fixed_size.hpp>
#include <lindhard/transforms/lattice_detail.hpp>
#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {
namespace {

// Wraps fourier_8x8 as a plain function for detail::lattice_fourier to use; sign passes through
// unchanged.
void heap_fourier_8x8(std::span<std::complex<double>, 64> grid, int sign) { fourier_8x8(grid, sign); }

// Direction 1 fills freq_array from tau_array and -1 fills tau_array from freq_array; any other
// value leaves both unchanged.
template <std::size_t m, class ToFreq, class ToTau>
void tau_freq_all(std::span<std::complex<double>, 512> tau_array, std::span<std::complex<double>, 64 * m> freq_array,
                  int direction, ToFreq to_freq, ToTau to_tau) {
  if (direction == 1) detail::tau_to_freq_all<m>(tau_array, freq_array, to_freq);
  if (direction == -1) detail::freq_to_tau_all<m>(freq_array, tau_array, to_tau);
}

}  // namespace

void lattice_fourier_fermion(std::span<std::complex<double>, 256> values, int direction) {
  detail::lattice_fourier(values, direction, heap_fourier_8x8);
}

void lattice_fourier_boson(std::span<std::complex<double>, 320> values, int direction) {
  detail::lattice_fourier(values, direction, heap_fourier_8x8);
}

void lattice_fourier_tau(std::span<std::complex<double>, 512> values, int direction) {
  detail::lattice_fourier(values, direction, heap_fourier_8x8);
}

void fermion_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                          std::span<std::complex<double>, 256> freq_array, int direction) {
  // m = 4 gives 64 * 4 = 256 frequency entries, matching freq_array.
  tau_freq_all<4>(tau_array, freq_array, direction, fermion_tau_to_freq, fermion_freq_to_tau);
}

void boson_tau_freq_all(std::span<std::complex<double>, 512> tau_array,
                        std::span<std::complex<double>, 320> freq_array, int direction) {
  // m = 5 gives 64 * 5 = 320 frequency entries, matching freq_array.
  tau_freq_all<5>(tau_array, freq_array, direction, boson_tau_to_freq, boson_freq_to_tau);
}

}  // namespace lindhard
