// Two-dimensional complex FFT on contiguous row-pointer matrices of
// N1 x N2 complex values, both directions, tables built before timing.
// The counter "Gflop" is printed as a rate in Gflop per second ("Gflop=9.7/s"):
// the conventional 5 N log2 N / t, N = N1 * N2, which counts the flops of a
// radix-2 transform, not those this one actually performs.

#include <lindhard/classic/allocators.hpp>
#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

void BM_complex_fft_2d(benchmark::State& state) {
  const int big_n1 = static_cast<int>(state.range(0));
  const int big_n2 = static_cast<int>(state.range(1));
  const int sign = static_cast<int>(state.range(2));
  const int n1 = big_n1;
  const int n2 = 2 * big_n2;
  const std::size_t doubles = static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2);

  std::vector<double> input(doubles);
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (double& v : input) v = dist(gen);

  double** a = lindhard::new_double_matrix(n1, n2);
  std::copy(input.begin(), input.end(), a[0]);

  const int n = std::max(2 * n1, n2);
  int offsets = 1;  // 2^floor((log2 n - 1)/2)
  while (8 * offsets * offsets <= n) offsets *= 2;
  std::vector<int> index_table(static_cast<std::size_t>(2 + offsets), 0);
  std::vector<double> twiddle_table(static_cast<std::size_t>(std::max(n / 4, 1)));
  lindhard::make_twiddle_table(n / 4, index_table.data(), twiddle_table.data());

  // Unnormalised transforms grow the data by about sqrt(N) each, so the input
  // is restored (untimed) often enough to stay far from overflow.
  const double log2_n = std::log2(static_cast<double>(big_n1) * big_n2);
  const int refresh_every = std::max(1, static_cast<int>(256.0 / log2_n));
  int since_refresh = 0;
  for (auto _ : state) {
    lindhard::complex_fft_2d(n1, n2, sign, a, index_table.data(), twiddle_table.data());
    benchmark::DoNotOptimize(a[0]);
    benchmark::ClobberMemory();
    if (++since_refresh == refresh_every) {
      state.PauseTiming();
      std::copy(input.begin(), input.end(), a[0]);
      since_refresh = 0;
      state.ResumeTiming();
    }
  }

  const double values = static_cast<double>(big_n1) * big_n2;
  state.counters["Gflop"] =
      benchmark::Counter(5.0 * values * log2_n * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  lindhard::delete_double_matrix(a);
}

void square_shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N1", "N2", "sign"});
  for (const int size : {8, 64, 256, 1024}) {
    for (const int sign : {1, -1}) b->Args({size, size, sign});
  }
}

BENCHMARK(BM_complex_fft_2d)->Apply(square_shapes)->Unit(benchmark::kMicrosecond);

}  // namespace
