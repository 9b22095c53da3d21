// One call of each representation transform. The fixed-size transforms rebuild
// their FFT tables and clear their scratch on every call, so these figures
// include that set-up, as every caller pays it.
#include <benchmark/benchmark.h>

#include <array>
#include <complex>
#include <cstddef>
#include <random>

#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/matsubara.hpp>

namespace {

using cd = std::complex<double>;

// Each element gets real and imaginary parts drawn uniformly from [-1, 1) by a Mersenne Twister
// seeded with seed, so one seed always yields the same input; each benchmark below passes its own
// seed.
template <std::size_t N>
std::array<cd, N> random_array(unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::array<cd, N> a;
  for (auto& z : a) z = {part(rng), part(rng)};
  return a;
}

// The in-place transforms alternate direction so the data stay bounded.
void BM_fourier_4(benchmark::State& state) {
  auto v = random_array<4>(1);
  int sign = 1;
  // sign starts at +1 and flips after every call, so the calls run forward, backward, forward, and
  // so on.
  for (auto _ : state) {
    lindhard::fourier_4(v, sign);
    sign = -sign;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_fourier_4);

void BM_fourier_16(benchmark::State& state) {
  auto v = random_array<16>(2);
  int sign = 1;
  for (auto _ : state) {
    lindhard::fourier_16(v, sign, 1);
    sign = -sign;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_fourier_16);

void BM_fourier_8x8(benchmark::State& state) {
  auto v = random_array<64>(3);
  int sign = 1;
  for (auto _ : state) {
    lindhard::fourier_8x8(v, sign);
    sign = -sign;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_fourier_8x8);

// The transform is a template argument, so each instantiation times one fixed function whose span
// extents must equal In and Out. For example, fermion_freq_to_tau reads 4 values and writes 8. The
// input is const and only out is written, so no direction needs alternating.
template <std::size_t In, std::size_t Out, void (*Transform)(std::span<const cd, In>, std::span<cd, Out>)>
void BM_matsubara(benchmark::State& state) {
  const auto in = random_array<In>(4);
  std::array<cd, Out> out{};
  for (auto _ : state) {
    Transform(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
// Name replaces the template's spelled-out instantiation in the report with a short label.
BENCHMARK(BM_matsubara<4, 8, lindhard::fermion_freq_to_tau>)->Name("BM_fermion_freq_to_tau");
BENCHMARK(BM_matsubara<8, 4, lindhard::fermion_tau_to_freq>)->Name("BM_fermion_tau_to_freq");
BENCHMARK(BM_matsubara<8, 5, lindhard::boson_tau_to_freq>)->Name("BM_boson_tau_to_freq");
BENCHMARK(BM_matsubara<5, 8, lindhard::boson_freq_to_tau>)->Name("BM_boson_freq_to_tau");

// Size must match the transform's span extent: 256, 320 or 512 in the registrations below.
// direction alternates as in the in-place loops above.
template <std::size_t Size, void (*Transform)(std::span<cd, Size>, int)>
void BM_lattice(benchmark::State& state) {
  auto v = random_array<Size>(5);
  int direction = 1;
  for (auto _ : state) {
    Transform(v, direction);
    direction = -direction;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_lattice<256, lindhard::lattice_fourier_fermion>)->Name("BM_lattice_fourier_fermion");
BENCHMARK(BM_lattice<320, lindhard::lattice_fourier_boson>)->Name("BM_lattice_fourier_boson");
BENCHMARK(BM_lattice<512, lindhard::lattice_fourier_tau>)->Name("BM_lattice_fourier_tau");

// Direction as the benchmark argument: +1 time to frequency, -1 back.
template <std::size_t FreqSize, void (*Transform)(std::span<cd, 512>, std::span<cd, FreqSize>, int)>
void BM_tau_freq_all(benchmark::State& state) {
  auto tau = random_array<512>(6);
  // Both arrays start with random data because the direction argument decides which one is read.
  auto freq = random_array<FreqSize>(7);
  const int direction = static_cast<int>(state.range(0));
  // Unlike the loops above, the direction here stays fixed for a whole run; the two registrations
  // time +1 and -1 separately.
  for (auto _ : state) {
    Transform(tau, freq, direction);
    // Either array may be the one written, so both are kept live.
    benchmark::DoNotOptimize(tau.data());
    benchmark::DoNotOptimize(freq.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_tau_freq_all<256, lindhard::fermion_tau_freq_all>)->Name("BM_fermion_tau_freq_all")->Arg(1)->Arg(-1);
BENCHMARK(BM_tau_freq_all<320, lindhard::boson_tau_freq_all>)->Name("BM_boson_tau_freq_all")->Arg(1)->Arg(-1);

}  // namespace
