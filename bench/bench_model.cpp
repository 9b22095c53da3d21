// The full-zone response: chi0 at every q of an L x L lattice at one
// frequency, L^4 Lindhard terms (L^4/8 summed, with the symmetry). The counter terms_per_second is per call of
// the whole grid, so with two threads it is the pair's rate; divide by the
// thread count for the rate per core. Compare with bench/numpy_grid.py.
#include <benchmark/benchmark.h>

#include <complex>

#include <lindhard/cpu/cpu.hpp>
#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/grid_detail.hpp>
#include <lindhard/model/grid_division_detail.hpp>
#include <lindhard/model/parametric.hpp>

namespace {

// method 0 is the grid as it was (every q, Smith's three divisions per term,
// static terms one by one), method 1 as it is (the symmetry's wedge, one
// division per term, the static sum in lanes); frequency 0 is the first
// Matsubara frequency, 1 the static z = 0 under DegenerateTerms::limit.
// The square lattice's model is built in each call, as a caller computing the
// grid from the lattice's parameters does (its L^2 energies are a small part
// of the L^4/8 terms).
lindhard::BandModel bench_model(int size) {
  lindhard::BandModel m = lindhard::BandModel::square_lattice(size, -1.0, -0.3);
  m.beta = 5.3;
  m.chemical_potential = -0.45;
  return m;
}

void BM_susceptibility_grid(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const double beta = bench_model(1).beta;
  lindhard::GridOptions options;
  options.threads = static_cast<int>(state.range(1));
  const auto method = state.range(2) == 0 ? lindhard::model_internal::GridMethod::reference : lindhard::model_internal::GridMethod::fast;
  const std::complex<double> z = state.range(3) == 0 ? std::complex<double>{0.0, 2.0 * 3.141592653589793 / beta}
                                                     : std::complex<double>{0.0, 0.0};
  for (auto _ : state) {
    auto grid = lindhard::model_internal::susceptibility_grid(bench_model(size), std::span(&z, 1), lindhard::Response::bare,
                                                      options, method);
    benchmark::DoNotOptimize(grid.data());
  }
  // The full zone's terms, whichever method: the rate says how fast the grid is had.
  const double terms = static_cast<double>(size) * size * size * size;
  state.counters["terms_per_second"] = benchmark::Counter(terms, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_susceptibility_grid)
    ->ArgsProduct({{16, 64, 128, 256}, {1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"L", "threads", "method", "static"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sums of four q of one row, 4 L^2 terms, in each form: kernel 0 is
// Smith's quotient in four lanes (the widest the probe allows, AVX2 at most),
// 1 the one-division sum term by term, 2 its eight lanes at the baseline, 3
// with AVX2 (a 256-bit machine), 4 with AVX-512F. A form the processor lacks
// is skipped.
void BM_grid_point_kernel(benchmark::State& state) {
  const lindhard::BandModel m = bench_model(static_cast<int>(state.range(0)));
  const lindhard::BandTable band = lindhard::tabulate_band(m);
  const auto smith = lindhard::model_internal::lay_out(band);
  const auto table = lindhard::model_internal::lay_out_for_division(band);
  const lindhard::model_internal::DivisionView view{table.e.data(), table.f.data(), table.e2.data(), table.f2.data(),
                                            table.size,     table.stride,   table.doubled, table.rows,
                                            table.inner,    nullptr};
  const int size = m.band.extents()[0];
  const std::complex<double> z{0.0, 2.0 * 3.141592653589793 / m.beta};
  const int a = size / 3;
  const auto kernel = state.range(1);
  const auto& cpu = lindhard::cpu_features();
  if ((kernel == 3 && !cpu.avx2) || (kernel == 4 && !cpu.avx512f)) {
    state.SkipWithError("not on this processor");
    return;
  }
  // A batch of four q of one row, as the grid runs them.
  const int b[4] = {size / 5, size / 5 + 1, size / 5 + 2, size / 5 + 3};
  std::complex<double> out[4];
  lindhard::model_internal::DivisionLaneSums sums[4];
  for (auto _ : state) {
    switch (kernel) {
      case 0:
        for (const int column : b) benchmark::DoNotOptimize(lindhard::model_internal::vector_grid_point(smith, a, column, z));
        break;
      case 1:
        for (const int column : b) benchmark::DoNotOptimize(lindhard::model_internal::plain_division_point(table, a, column, z));
        break;
      case 2: lindhard::model_internal::baseline_division_points(table, a, b, 4, z, out); break;
#if defined(__x86_64__)
      case 3: lindhard::model_internal::division_lane_sums_avx2(view, a, b, 4, z.real(), z.imag(), sums); break;
      case 4: lindhard::model_internal::division_lane_sums_avx512(view, a, b, 4, z.real(), z.imag(), sums); break;
#endif
      default: break;
    }
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(sums);
  }
  state.counters["terms_per_second"] = benchmark::Counter(4.0 * size * size,
                                                          benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_grid_point_kernel)->ArgsProduct({{64, 256}, {0, 1, 2, 3, 4}})->ArgNames({"L", "kernel"});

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
