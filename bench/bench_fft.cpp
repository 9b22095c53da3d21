// One-dimensional complex FFT of N complex values, both signs, tables built
// before timing. The counter "Gflop" is printed as a rate, "Gflop=13.1/s",
// a plain number of Gflop per second: the conventional 5 N log2 N / t, which
// counts the flops of a radix-2 transform, not those this one actually
// performs. (In Mflop the rate would exceed 1000 and print as "13.1k/s".)

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/fft/direction.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <lindhard/fft/fft_plan.hpp>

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

// FftPlan forward at any length, out of place from an untouched input: the
// complex transform of N values beside the real one (r2c) of N reals, whose
// packing into N/2 complex values should take about half the time at even N.
// Run both kinds of one N next to each other
// (--benchmark_filter=BM_fft_plan --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=9) and compare the medians.
void BM_fft_plan(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bool real = state.range(1) != 0;
  const lindhard::FftPlan plan({n}, real ? lindhard::FftKind::real : lindhard::FftKind::complex);
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> reals(n);
  std::vector<std::complex<double>> values(n), out(real ? plan.spectrum_size() : n);
  for (double& v : reals) v = dist(gen);
  for (auto& v : values) v = {dist(gen), dist(gen)};
  for (auto _ : state) {
    if (real) {
      plan.forward(reals, out);
    } else {
      plan.execute(values, out, lindhard::Direction::forward);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void even_lengths_both_kinds(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "real"});
  for (const long n : {96L, 1000L, 1024L, 49152L, 100000L, 1048576L}) {
    for (const long real : {0L, 1L}) b->Args({n, real});
  }
}

BENCHMARK(BM_complex_fft)->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fft_plan)->Apply(even_lengths_both_kinds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_complex_fft_path)->Apply(lengths_and_paths)->Unit(benchmark::kMicrosecond);

}  // namespace
