// One-dimensional complex FFT of N complex values, both signs, tables built
// before timing. The counter "Gflop" is printed as a rate, "Gflop=13.1/s",
// a plain number of Gflop per second: the conventional 5 N log2 N / t, which
// counts the flops of a radix-2 transform, not those this one actually
// performs. (In Mflop the rate would exceed 1000 and print as "13.1k/s".)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>

namespace {

// path < 0 is the public entry point, else the FftPath of that number.
void complex_fft_on(int path, int n, int sign, double* data, int* index_table, double* twiddle_table) {
  if (path < 0) {
    lindhard::complex_fft(n, sign, data, index_table, twiddle_table);
  } else {
    lindhard::fft_internal::complex_fft_via(static_cast<lindhard::fft_internal::FftPath>(path), n, sign, data,
                                            index_table, twiddle_table);
  }
}

void time_complex_fft(benchmark::State& state, int path) {
  const int count = static_cast<int>(state.range(0));  // N complex values
  const int sign = static_cast<int>(state.range(1));
  const int n = 2 * count;
  const int log2_count = static_cast<int>(std::lround(std::log2(count)));

  std::vector<double> data(static_cast<std::size_t>(n));
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (double& v : data) v = dist(gen);

  int offsets = 1;  // 2^floor((log2 n - 1)/2)
  while (8 * offsets * offsets <= n) offsets *= 2;
  std::vector<int> index_table(static_cast<std::size_t>(2 + offsets), 0);
  std::vector<double> twiddle_table(static_cast<std::size_t>(n / 4));
  lindhard::make_twiddle_table(n / 4, index_table.data(), twiddle_table.data());

  // The unnormalised transform scales the norm by sqrt(N) per call, and eight
  // calls in one direction multiply the data by N^4 (the DFT matrix F has
  // F^4 = N^2). Scaling by N^-4, a power of two and so exact, every eighth
  // call keeps the data near their initial size for a fraction of a pass.
  const double rescale = std::ldexp(1.0, -4 * log2_count);
  int calls = 0;
  for (auto _ : state) {
    complex_fft_on(path, n, sign, data.data(), index_table.data(), twiddle_table.data());
    if (++calls == 8) {
      calls = 0;
      for (double& v : data) v *= rescale;
    }
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }

  const double flops = 5.0 * count * log2_count;
  state.counters["Gflop"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_complex_fft(benchmark::State& state) { time_complex_fft(state, -1); }

void BM_complex_fft_path(benchmark::State& state) { time_complex_fft(state, static_cast<int>(state.range(2))); }

void lengths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "sign"});
  for (int count = 16; count <= (1 << 20); count *= 2) {
    for (const int sign : {1, -1}) b->Args({count, sign});
  }
}

// Each path this processor runs, by number (0 plain, 1 sse2, 2 avx2, 3
// avx512): what a comparison of two builds needs, whichever path the
// public entry point would choose.
void lengths_and_paths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "sign", "path"});
  using lindhard::fft_internal::FftPath;
  for (const FftPath path : {FftPath::plain, FftPath::sse2, FftPath::avx2, FftPath::avx512}) {
    if (!lindhard::fft_internal::fft_path_available(path)) continue;
    for (int count = 16; count <= (1 << 20); count *= 2) {
      for (const int sign : {1, -1}) b->Args({count, sign, static_cast<int>(path)});
    }
  }
}

BENCHMARK(BM_complex_fft)->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_complex_fft_path)->Apply(lengths_and_paths)->Unit(benchmark::kMicrosecond);

}  // namespace
