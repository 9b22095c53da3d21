// The loops of the lattice-wide transforms over a transform of one slice or
// one lattice point that the caller supplies: typed.hpp's transforms run them
// with the typed 8 x 8 and Matsubara transforms, the original interface
// (classic/lattice.hpp) with its own, which differ in sign convention and in
// where they take their scratch. The layouts are those of typed.hpp: an
// [8][8][n] array holds element (x, y, i) at (8x + y) n + i. The loops
// allocate nothing and check nothing; the extents are in the types, and n
// is values.size() / 64.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>

namespace lindhard {

// Every slice i of an [8][8][n] array (n = values.size() / 64, the rest of
// values.size() left alone) in turn: gathered into a row-major 8 x 8 grid
// (element (x, y) at 8x + y), handed to transform_slice(grid) to be
// transformed in place, and scattered back.
template <class TransformSlice>
void for_each_lattice_slice(std::span<std::complex<double>> values, TransformSlice transform_slice) {
  const std::size_t n = values.size() / 64;
  std::array<std::complex<double>, 64> grid{};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t site = 0; site < 64; ++site) grid[site] = values[site * n + i];
    transform_slice(std::span<std::complex<double>, 64>(grid));
    for (std::size_t site = 0; site < 64; ++site) values[site * n + i] = grid[site];
  }
}

// One time <-> frequency transform per lattice point (x outer, y inner) of
// [8][8][8] times and [8][8][m] frequencies: to_freq(tau, freq) fills the m
// frequencies of a point from its 8 times (std::array<std::complex<double>, 8>
// and std::array<std::complex<double>, m>), to_tau(freq, tau) the reverse.
// The array read is left unchanged, the other overwritten in full; they must
// not overlap.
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

}  // namespace lindhard
