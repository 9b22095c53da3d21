// The full-zone response: chi0 at every q of an L x L lattice at one
// frequency, L^4 Lindhard terms. The counter terms_per_second is per call of
// the whole grid, so with two threads it is the pair's rate; divide by the
// thread count for the rate per core. Compare with bench/numpy_grid.py.
#include <benchmark/benchmark.h>

#include <complex>

#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>

namespace {

void BM_susceptibility_grid(benchmark::State& state) {
  lindhard::ModelParameters p;
  p.lattice_size = static_cast<int>(state.range(0));
  p.beta = 5.3;
  p.next_hopping = -0.3;
  p.chemical_potential = -0.45;
  lindhard::GridOptions options;
  options.threads = static_cast<int>(state.range(1));
  const std::complex<double> z{0.0, 2.0 * 3.141592653589793 / p.beta};
  for (auto _ : state) {
    auto grid = lindhard::susceptibility_grid(p, std::span(&z, 1), lindhard::Response::bare, options);
    benchmark::DoNotOptimize(grid.data());
  }
  const double terms = static_cast<double>(p.lattice_size) * p.lattice_size * p.lattice_size * p.lattice_size;
  state.counters["terms_per_second"] = benchmark::Counter(terms, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_susceptibility_grid)
    ->ArgsProduct({{16, 32, 64, 128}, {1, 2}})
    ->ArgNames({"L", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scalar function at one q: L^2 terms, each with two cosines and two
// exponentials, for comparison with the tabulated grid's cost per term.
void BM_bare_susceptibility_scalar(benchmark::State& state) {
  lindhard::ModelParameters p;
  p.lattice_size = static_cast<int>(state.range(0));
  const std::complex<double> z{0.0, 2.0 * 3.141592653589793};
  for (auto _ : state) benchmark::DoNotOptimize(lindhard::bare_susceptibility(p, 0.7, 1.3, z));
  state.counters["terms_per_second"] = benchmark::Counter(static_cast<double>(p.lattice_size) * p.lattice_size,
                                                          benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_bare_susceptibility_scalar)->Arg(8)->Arg(32);

}  // namespace
