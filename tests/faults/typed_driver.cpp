// The typed layer with the fault-injection shim armed. Every typed transform
// runs in both directions and must allocate nothing; then fresh FftPlans
// build their tables and run, where a refused allocation must surface as
// std::bad_alloc.
// Prints "transforms A plan P outcome", A and P being the heap allocations of
// each part and outcome "completed" or "bad_alloc".
#include <complex>
#include <cstdio>
#include <new>
#include <span>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/transforms/typed.hpp>

extern "C" {
[[gnu::weak]] void lindhard_fault_injection_arm();
[[gnu::weak]] long lindhard_fault_injection_count();
}

int main() {
  using complex = std::complex<double>;
  using namespace lindhard;
  std::vector<complex> tau(512), fermion(256), boson(320), grid(64), small(16), lattice(64 * 3);
  for (std::size_t i = 0; i < tau.size(); ++i) tau[i] = complex(0.001 * i, -0.5);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = complex(1.0 / (1.0 + i), 0.25);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = complex(2.385 - i, 0.5 * i);
  std::vector<complex> signal(4096, complex(0.25, -1.5));
  const bool shim = lindhard_fault_injection_arm != nullptr && lindhard_fault_injection_count != nullptr;

  if (shim) lindhard_fault_injection_arm();
  for (const Direction d : {Direction::forward, Direction::backward}) {
    fourier_4(std::span<complex, 4>(small.data(), 4), d);
    fourier_16(std::span<complex, 16>(small.data(), 16), d, true);
    fourier_8x8(std::span<complex, 64>(grid.data(), 64), d);
    lattice_fourier(fermion, d);
    lattice_fourier(boson, d);
    lattice_fourier(tau, d);
    lattice_fourier(lattice, d);
  }
  fermion_tau_to_freq_all(std::span<const complex, 512>(tau), std::span<complex, 256>(fermion), 2.5);
  boson_tau_to_freq_all(std::span<const complex, 512>(tau), std::span<complex, 320>(boson), 2.5);
  fermion_freq_to_tau_all(std::span<const complex, 256>(fermion), std::span<complex, 512>(tau), 2.5);
  boson_freq_to_tau_all(std::span<const complex, 320>(boson), std::span<complex, 512>(tau), 2.5);
  const long transforms = shim ? lindhard_fault_injection_count() : -1;

  const char* outcome = "completed";
  try {
    // Powers of two, mixed radix, Bluestein and a real plan: tables at
    // construction, scratch in every call.
    FftPlan({4096}).execute(signal, Direction::forward);
    FftPlan({64, 64}).execute(signal, Direction::backward);
    FftPlan({3, 21}, FftKind::complex, {1, 0}).execute(std::span(signal).first(63), Direction::forward);
    FftPlan({1009}).execute(std::span(signal).first(1009), Direction::backward);
    std::vector<double> reals(6 * 10, 0.5);
    FftPlan real({6, 10}, FftKind::real);
    real.forward(reals, std::span(signal).first(real.spectrum_size()));
    real.backward(std::span(signal).first(real.spectrum_size()), reals);
  } catch (const std::bad_alloc&) {
    outcome = "bad_alloc";
  }
  const long plan = shim ? lindhard_fault_injection_count() - transforms : -1;
  std::printf("transforms %ld plan %ld %s\n", transforms, plan, outcome);
  return 0;
}
