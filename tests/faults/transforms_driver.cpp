// Runs every transform that takes heap storage once in each direction, with
// the fault-injection shim armed. On success it prints "done N", N being the
// number of heap allocations made while armed.
#include <complex>
#include <cstdio>
#include <vector>

#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>

extern "C" {
// Provided by the shim when it is preloaded; absent otherwise.
[[gnu::weak]] void lindhard_fault_injection_arm();
[[gnu::weak]] long lindhard_fault_injection_count();
}

int main() {
  using complex = std::complex<double>;
  std::vector<complex> tau(512), fermion(256), boson(320), grid(64), small(16);
  for (std::size_t i = 0; i < tau.size(); ++i) tau[i] = complex(0.001 * i, -0.5);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = complex(1.0 / (1.0 + i), 0.25);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = complex(2.385 - i, 0.5 * i);

  if (lindhard_fault_injection_arm != nullptr) lindhard_fault_injection_arm();
  using namespace lindhard;
  fourier_4(std::span<complex, 4>(small.data(), 4), 1);
  fourier_16(std::span<complex, 16>(small.data(), 16), -1, 1);
  fourier_8x8(std::span<complex, 64>(grid.data(), 64), 1);
  fermion_tau_freq_all(std::span<complex, 512>(tau), std::span<complex, 256>(fermion), 1);
  boson_tau_freq_all(std::span<complex, 512>(tau), std::span<complex, 320>(boson), 1);
  for (const int direction : {1, -1}) {
    lattice_fourier_fermion(std::span<complex, 256>(fermion), direction);
    lattice_fourier_boson(std::span<complex, 320>(boson), direction);
    lattice_fourier_tau(std::span<complex, 512>(tau), direction);
  }
  fermion_tau_freq_all(std::span<complex, 512>(tau), std::span<complex, 256>(fermion), -1);
  boson_tau_freq_all(std::span<complex, 512>(tau), std::span<complex, 320>(boson), -1);
  const long allocations = lindhard_fault_injection_count != nullptr ? lindhard_fault_injection_count() : -1;

  std::printf("done %ld\n", allocations);
  return 0;
}
