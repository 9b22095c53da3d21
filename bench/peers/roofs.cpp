// The roofs of one core that bound an FFT: double-precision add and multiply
// throughput without FMA (SSE2 and AVX registers), and the read bandwidth of
// L2, L3 and DRAM-sized working sets. Minimum time of several repetitions.
//
// Usage: lindhard_roofs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Eight independent chains of one add and one multiply per step, enough to
// cover the latency of both units; W doubles per register.
template <int W>
struct Vector {
  typedef double V __attribute__((vector_size(8 * W)));
};

template <int W>
inline __attribute__((always_inline)) double flops_probe(long steps) {
  using V = typename Vector<W>::V;
  V acc[8];
  V mul[8];
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < W; ++k) {
      acc[i][k] = 1.0 + 1e-3 * i + 1e-4 * k;
      mul[i][k] = 1.0;
    }
  }
  const V one_add = acc[0] * 0.0 + 1e-12;
  const V factor = acc[0] * 0.0 + (1.0 - 1e-12);
  for (long s = 0; s < steps; ++s) {
    for (int i = 0; i < 8; ++i) {
      acc[i] = acc[i] + one_add;
      mul[i] = mul[i] * factor;
    }
  }
  double sum = 0;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < W; ++k) sum += acc[i][k] + mul[i][k];
  }
  return sum;
}

__attribute__((noinline)) double flops_probe_sse2(long steps) { return flops_probe<2>(steps); }
__attribute__((noinline, target("avx"))) double flops_probe_avx(long steps) { return flops_probe<4>(steps); }

template <class F>
double best_rate(F&& f, double flops) {
  double best = 1e30;
  for (int rep = 0; rep < 7; ++rep) {
    const auto t0 = Clock::now();
    volatile double sink = f();
    (void)sink;
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return flops / best;
}

// Read bandwidth of a working set of `bytes`, summing it repeatedly into
// eight AVX accumulators (so that the adds are not the limit).
__attribute__((target("avx"))) double read_bandwidth(std::size_t bytes) {
  using V = Vector<4>::V;
  std::vector<double> a(bytes / sizeof(double), 1.0);
  const std::size_t n = a.size();
  const int passes = static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 31) / bytes));
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    const auto t0 = Clock::now();
    V s[8] = {};
    for (int p = 0; p < passes; ++p) {
      for (std::size_t i = 0; i < n; i += 32) {
        for (int k = 0; k < 8; ++k) {
          V v;
          std::memcpy(&v, &a[i + 4 * static_cast<std::size_t>(k)], sizeof v);
          s[k] += v;
        }
      }
      __asm__ volatile("" : : "r"(a.data()) : "memory");
    }
    double total = 0;
    for (int k = 0; k < 8; ++k) total += s[k][0] + s[k][1] + s[k][2] + s[k][3];
    volatile double sink = total;
    (void)sink;
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return static_cast<double>(bytes) * passes / best;
}

// The same, copying (read + write of the same amount), as an FFT pass does.
double copy_bandwidth(std::size_t bytes) {
  std::vector<double> a(bytes / sizeof(double) / 2, 1.0);
  std::vector<double> b(a.size(), 0.0);
  const int passes = static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 31) / bytes));
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    const auto t0 = Clock::now();
    for (int p = 0; p < passes; ++p) {
      std::memcpy(b.data(), a.data(), a.size() * sizeof(double));
      __asm__ volatile("" : : "r"(b.data()) : "memory");
    }
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return static_cast<double>(bytes) * passes / best;
}

}  // namespace

int main() {
  const long steps = 20'000'000;
  // 8 chains x (1 add + 1 multiply) x W doubles per step.
  const double sse2 = best_rate([&] { return flops_probe_sse2(steps); }, 16.0 * 2 * steps);
  const double avx = best_rate([&] { return flops_probe_avx(steps); }, 16.0 * 4 * steps);
  std::printf("| roof | value |\n|---|---|\n");
  std::printf("| SSE2 add+mul, no FMA | %.1f Gflop/s |\n", sse2 * 1e-9);
  std::printf("| AVX add+mul, no FMA | %.1f Gflop/s |\n", avx * 1e-9);
  for (const auto& [label, bytes] : {std::pair<const char*, std::size_t>{"L1 (32 KiB)", 32u << 10},
                                     {"L2 (1 MiB)", 1u << 20},
                                     {"L3 (16 MiB)", 16u << 20},
                                     {"DRAM (1 GiB)", 1u << 30}}) {
    std::printf("| read bandwidth, %s | %.1f GB/s |\n", label, read_bandwidth(bytes) * 1e-9);
    std::printf("| copy bandwidth (read+write), %s | %.1f GB/s |\n", label, copy_bandwidth(bytes) * 1e-9);
  }
  return 0;
}
