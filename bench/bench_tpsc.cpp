// TPSC on the square lattice, TRIQS/TPRF's test case (t = 1, U = 2, n = 1,
// beta = 2.5): the bubble, level 1 (both vertices) and level 2 (self-energy,
// mu2 and the traces), at L = 32 and 128. The peer, the same sums truncated
// at a Matsubara cutoff, is not run: its error at M = 10^3 is ~1e-9 (the
// m^-4 tail), three orders above what these give.
#include <benchmark/benchmark.h>

#include <lindhard/model/band.hpp>
#include <lindhard/tpsc/tpsc.hpp>

namespace {

lindhard::BandModel reference(int l) {
  lindhard::ModelParameters p;
  p.lattice_size = l;
  p.beta = 2.5;
  p.hubbard_u = 2.0;
  p.hopping = -1.0;
  p.energy_offset = 0.0;
  return lindhard::band_model(p);
}

void tpsc(benchmark::State& state, bool level2) {
  const lindhard::BandModel model = reference(int(state.range(0)));
  lindhard::TpscOptions options;
  options.density = 1.0;
  options.level2 = level2;
  for (auto _ : state) {
    const lindhard::Tpsc t(model, options);
    benchmark::DoNotOptimize(t.spin_vertex());
  }
}

void Level1(benchmark::State& state) { tpsc(state, false); }
void Level2(benchmark::State& state) { tpsc(state, true); }

}  // namespace

BENCHMARK(Level1)->Name("tpsc/level1/beta2.5")->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Level2)->Name("tpsc/level1+2/beta2.5")->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
