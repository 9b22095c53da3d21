// The N-point continued fraction: its coefficients (the O(N^2) recursion with
// the checks) and one evaluation (O(N)), for N = 16, 64, 128 in double, long
// double and MPFR at 128, 256 and 512 bits. The data are a sum of eight poles
// at bosonic Matsubara frequencies, computed in the precision of the fit.
#include <benchmark/benchmark.h>

#include <complex>
#include <optional>
#include <type_traits>
#include <vector>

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

}  // namespace
