// The bubble through the compact imaginary-time basis (every q, the
// coefficients for every bosonic frequency, and the certificate's 256 exact
// points), one thread, beside the exact grid's one frequency on the same
// lattice in the same run. docs/bubble.md keeps the figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>

namespace {

lindhard::BandModel square(int size, double beta) {
  lindhard::ModelParameters p;
  p.lattice_size = size;
  p.beta = beta;
  p.next_hopping = 0.17;
  p.chemical_potential = 2.63;
  return lindhard::band_model(p);
}

lindhard::BandModel cubic(int size, double beta) {
  std::vector<double> e(static_cast<std::size_t>(size) * size * size);
  std::vector<double> c(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) c[std::size_t(i)] = std::cos(2 * std::numbers::pi * i / size);
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j)
      for (int l = 0; l < size; ++l)
        e[(std::size_t(i) * size + j) * size + l] = -2 * (c[std::size_t(i)] + c[std::size_t(j)] + c[std::size_t(l)]);
  lindhard::BandModel m{lindhard::Band({size, size, size}, e)};
  m.beta = beta;
  m.chemical_potential = 0.41;
  return m;
}

// range(0): L; range(1): 2 or 3 dimensions.
void BM_bubble(benchmark::State& state) {
  const int size = int(state.range(0));
  const lindhard::BandModel model = state.range(1) == 3 ? cubic(size, 50.0) : square(size, 50.0);
  lindhard::BubbleOptions options;
  options.epsilon = 1e-12;
  options.threads = 1;
  std::size_t rank = 0;
  for (auto _ : state) {
    const lindhard::Bubble bubble(model, options);
    rank = bubble.rank();
    benchmark::DoNotOptimize(bubble.coefficients().data());
  }
  state.counters["rank"] = double(rank);
}
BENCHMARK(BM_bubble)->Args({64, 2})->Args({256, 2})->Args({512, 2})->Args({1024, 2})->Args({2048, 2})
    ->Args({128, 3})->Unit(benchmark::kMillisecond)->UseRealTime();

// The exact grid at one Matsubara frequency, one thread: what the bubble replaces.
void BM_exact_grid_one_frequency(benchmark::State& state) {
  const lindhard::BandModel model = square(int(state.range(0)), 50.0);
  lindhard::GridOptions options;
  options.threads = 1;
  const std::complex<double> z{0.0, 2 * std::numbers::pi / model.beta};
  for (auto _ : state) {
    auto grid = lindhard::susceptibility_grid(model, std::span(&z, 1), lindhard::Response::bare, options);
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(BM_exact_grid_one_frequency)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every frequency of the window |m| <= 512 from a built bubble at L = 512.
void BM_bubble_frequencies(benchmark::State& state) {
  const lindhard::BandModel model = square(512, 50.0);
  lindhard::BubbleOptions options;
  options.threads = 1;
  const lindhard::Bubble bubble(model, options);
  std::vector<long long> m(std::size_t(state.range(0)));
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = (long long)i;
  for (auto _ : state) {
    auto values = bubble.matsubara(m);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_bubble_frequencies)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
