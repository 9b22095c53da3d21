// The N-point continued fraction: its coefficients (the O(N^2) recursion with
// the checks) and one evaluation (O(N)), for N = 16, 64, 128 in double, long
// double and MPFR at 128, 256 and 512 bits. The data are a sum of eight poles
// at bosonic Matsubara frequencies, computed in the precision of the fit.
// Then the Nevanlinna interpolation with its disks beside the Pade (below).
#include <benchmark/benchmark.h>

#include <complex>
#include <optional>
#include <type_traits>
#include <vector>

#include <lindhard/multiprecision/nevanlinna.hpp>
#include <lindhard/multiprecision/pade.hpp>

namespace {

using lindhard::MultiprecisionReal;

template <class Real>
struct Data {
  std::vector<std::complex<Real>> points, values;
  std::complex<Real> w;
};

template <class Real>
Data<Real> make_data(int n) {
  Data<Real> d;
  for (int m = 1; m <= n; ++m) {
    const std::complex<Real> z(Real(0), Real(2) * Real(3.141592653589793) * Real(m) / Real(10.0));
    std::complex<Real> u(Real(0), Real(0));
    for (int j = 1; j <= 8; ++j) {
      const Real e(0.9 * j - 4.05);
      u += std::complex<Real>(Real(j % 3 == 0 ? -0.2 : -0.1) * (e > Real(0) ? Real(1) : Real(-1)), Real(0)) /
           (z - std::complex<Real>(e, Real(0)));
    }
    d.points.push_back(z);
    d.values.push_back(u);
  }
  d.w = std::complex<Real>(Real(1.3), Real(0.05));
  return d;
}

template <class Real>
void run(benchmark::State& state, bool evaluate) {
  const int n = static_cast<int>(state.range(0));
  const int bits = static_cast<int>(state.range(1));
  std::optional<lindhard::WorkingPrecision> scope;
  if constexpr (std::is_same_v<Real, MultiprecisionReal>) scope.emplace(bits);
  const auto data = make_data<Real>(n);
  try {
    if (evaluate) {
      const lindhard::PadeFraction<Real> f(data.points, data.values);
      for (auto _ : state) benchmark::DoNotOptimize(f(data.w));
    } else {
      for (auto _ : state) {
        const lindhard::PadeFraction<Real> f(data.points, data.values);
        benchmark::DoNotOptimize(f.coefficients().data());
      }
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["bits"] = bits;
}

void BM_pade_coefficients(benchmark::State& state) {
  switch (state.range(1)) {
    case 53: run<double>(state, false); break;
    case 64: run<long double>(state, false); break;
    default: run<MultiprecisionReal>(state, false); break;
  }
}

void BM_pade_evaluate(benchmark::State& state) {
  switch (state.range(1)) {
    case 53: run<double>(state, true); break;
    case 64: run<long double>(state, true); break;
    default: run<MultiprecisionReal>(state, true); break;
  }
}

BENCHMARK(BM_pade_coefficients)->ArgsProduct({{16, 64, 128}, {53, 64, 128, 256, 512}})->ArgNames({"N", "bits"});
BENCHMARK(BM_pade_evaluate)->ArgsProduct({{16, 64, 128}, {53, 64, 128, 256, 512}})->ArgNames({"N", "bits"});

// Nevanlinna-Pick with its Weyl disk, in the front end the Python module and
// the command line use: N bosonic points (chi(0) and chi(i nu_m), m = 1..N of
// eight poles, in double as a user hands them over), the Pick test, the Schur
// recursion, then the disk at 1000 real frequencies (omega + 0.05i on
// [-5, 5]); the goal is N = 128 at 256 bits within 1 s for the whole. Beside it
// the Pade fraction of the same points and frequencies, fitted and evaluated
// (PadeContinuation), as the peer.
std::vector<std::complex<double>> bosonic_data(int n, std::vector<std::complex<double>>& points) {
  std::vector<std::complex<double>> values;
  for (int m = 0; m <= n; ++m) {
    const std::complex<double> z(0, 2 * 3.141592653589793 * m / 10.0);
    std::complex<double> u = 0;
    for (int j = 1; j <= 8; ++j) {
      const double e = 0.9 * j - 4.05;
      const double r = (j % 3 == 0 ? -0.2 : -0.1) * (e > 0 ? 1 : -1);
      u += r / (z - e);
    }
    points.push_back(z);
    values.push_back(u);
  }
  return values;
}

std::vector<std::complex<double>> thousand_frequencies() {
  std::vector<std::complex<double>> w;
  for (int i = 0; i < 1000; ++i) w.emplace_back(-5.0 + 10.0 * i / 999, 0.05);
  return w;
}

void BM_nevanlinna_fit_and_1000_disks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int bits = static_cast<int>(state.range(1));
  std::vector<std::complex<double>> points;
  const auto values = bosonic_data(n, points);
  const auto w = thousand_frequencies();
  std::vector<std::complex<double>> value(w.size()), centre(w.size());
  std::vector<double> radius(w.size());
  for (auto _ : state) {
    const lindhard::NevanlinnaContinuation f(points, values, lindhard::NevanlinnaStatistics::boson, bits);
    f.evaluate(w, value, centre, radius);
    benchmark::DoNotOptimize(radius.data());
  }
}

void BM_pade_fit_and_1000_values(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int bits = static_cast<int>(state.range(1));
  std::vector<std::complex<double>> points;
  auto values = bosonic_data(n, points);
  points.erase(points.begin());
  values.erase(values.begin());
  const auto w = thousand_frequencies();
  std::vector<std::complex<double>> out(w.size());
  for (auto _ : state) {
    try {
      const lindhard::PadeContinuation f(points, values, bits);
      f.evaluate(w, out);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_nevanlinna_fit_and_1000_disks)
    ->ArgsProduct({{32, 128}, {53, 128, 256}})
    ->ArgNames({"N", "bits"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pade_fit_and_1000_values)
    ->ArgsProduct({{32, 128}, {53, 128, 256}})
    ->ArgNames({"N", "bits"})
    ->Unit(benchmark::kMillisecond);

// The same at 256 bits with data that keep every Schur level: chi(0) and
// chi(i nu_m) of 96 poles computed in 256 bits (data in double stop the
// recursion after the levels double can determine, which is cheaper).
void BM_nevanlinna_256_bits_every_level(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const lindhard::WorkingPrecision scope(256);
  using R = MultiprecisionReal;
  using C = std::complex<R>;
  std::vector<C> points, values;
  const R pi = R::pi();
  for (int m = 0; m <= n; ++m) {
    const C z(R(0), R(2) * pi * R(m) / R(10.0));
    C u(R(0), R(0));
    for (int j = 1; j <= 96; ++j) {
      const R e = R(0.083 * j - 4.0);
      const R r = R(-0.01) * (e > R(0) ? R(1) : R(-1));
      u += lindhard::smith_divide(C(r, R(0)), C(z - C(e, R(0))));
    }
    points.push_back(z);
    values.push_back(u);
  }
  const auto w = thousand_frequencies();
  std::size_t levels = 0;
  for (auto _ : state) {
    const lindhard::NevanlinnaInterpolation<R> f(points, values, {}, lindhard::NevanlinnaStatistics::boson);
    for (const auto& x : w) benchmark::DoNotOptimize(f.disk(C(R(x.real()), R(x.imag()))).radius);
    levels = f.levels();
  }
  state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_nevanlinna_256_bits_every_level)->Arg(128)->ArgName("N")->Unit(benchmark::kMillisecond);

}  // namespace
