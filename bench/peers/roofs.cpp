// The roofs of one core that bound an FFT: double-precision add and multiply
// throughput without FMA (SSE2 and AVX registers), the issue rate of single
// 512-bit adds, multiplies and shuffles, and the read bandwidth of L2, L3 and
// DRAM-sized working sets. Minimum time of several repetitions.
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

#if defined(__x86_64__)
// Throughput of single 512-bit instructions, the roofs of the AVX-512 path:
// twelve independent registers, each instruction writing its own, so that
// only the issue rate limits. Written as assembly so that the compiler
// neither spills nor removes them. Returns instructions per nanosecond.
#define LINDHARD_TWELVE(op)                                                                                   \
  op " %%zmm12, %%zmm0, %%zmm0\n\t" op " %%zmm12, %%zmm1, %%zmm1\n\t" op " %%zmm12, %%zmm2, %%zmm2\n\t"       \
  op " %%zmm12, %%zmm3, %%zmm3\n\t" op " %%zmm12, %%zmm4, %%zmm4\n\t" op " %%zmm12, %%zmm5, %%zmm5\n\t"       \
  op " %%zmm12, %%zmm6, %%zmm6\n\t" op " %%zmm12, %%zmm7, %%zmm7\n\t" op " %%zmm12, %%zmm8, %%zmm8\n\t"       \
  op " %%zmm12, %%zmm9, %%zmm9\n\t" op " %%zmm12, %%zmm10, %%zmm10\n\t" op " %%zmm12, %%zmm11, %%zmm11\n\t"
#define LINDHARD_CLOBBER \
  "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12"

// Every register the probes use starts at 1.0: left as they are, they may
// hold values whose products run into subnormals, which some processors
// take at a small fraction of the rate (a mixed probe measured 0.06 per ns).
// Multiplied by 1.0 they stay 1.0; added to, they stay far from overflow.
__attribute__((always_inline, target("avx512f"))) inline void ones_in_probe_registers() {
  static const double one = 1.0;
  __asm__ volatile(
      "vbroadcastsd %0, %%zmm12\n\t"
      "vmovapd %%zmm12, %%zmm0\n\tvmovapd %%zmm12, %%zmm1\n\tvmovapd %%zmm12, %%zmm2\n\t"
      "vmovapd %%zmm12, %%zmm3\n\tvmovapd %%zmm12, %%zmm4\n\tvmovapd %%zmm12, %%zmm5\n\t"
      "vmovapd %%zmm12, %%zmm6\n\tvmovapd %%zmm12, %%zmm7\n\tvmovapd %%zmm12, %%zmm8\n\t"
      "vmovapd %%zmm12, %%zmm9\n\tvmovapd %%zmm12, %%zmm10\n\tvmovapd %%zmm12, %%zmm11\n\t"
      :
      : "m"(one)
      : LINDHARD_CLOBBER);
}

__attribute__((noinline, target("avx512f"))) void zmm_adds(long steps) {
  ones_in_probe_registers();
  for (long s = 0; s < steps; ++s) __asm__ volatile(LINDHARD_TWELVE("vaddpd") : : : LINDHARD_CLOBBER);
}
__attribute__((noinline, target("avx512f"))) void zmm_muls(long steps) {
  ones_in_probe_registers();
  for (long s = 0; s < steps; ++s) __asm__ volatile(LINDHARD_TWELVE("vmulpd") : : : LINDHARD_CLOBBER);
}
__attribute__((noinline, target("avx512f"))) void zmm_shuffles(long steps) {
  ones_in_probe_registers();
  for (long s = 0; s < steps; ++s) __asm__ volatile(LINDHARD_TWELVE("vunpcklpd") : : : LINDHARD_CLOBBER);
}
// Six adds and six multiplies interleaved: whether the two run side by side.
__attribute__((noinline, target("avx512f"))) void zmm_adds_and_muls(long steps) {
  ones_in_probe_registers();
  for (long s = 0; s < steps; ++s) {
    __asm__ volatile(
        "vaddpd %%zmm12, %%zmm0, %%zmm0\n\tvmulpd %%zmm12, %%zmm1, %%zmm1\n\t"
        "vaddpd %%zmm12, %%zmm2, %%zmm2\n\tvmulpd %%zmm12, %%zmm3, %%zmm3\n\t"
        "vaddpd %%zmm12, %%zmm4, %%zmm4\n\tvmulpd %%zmm12, %%zmm5, %%zmm5\n\t"
        "vaddpd %%zmm12, %%zmm6, %%zmm6\n\tvmulpd %%zmm12, %%zmm7, %%zmm7\n\t"
        "vaddpd %%zmm12, %%zmm8, %%zmm8\n\tvmulpd %%zmm12, %%zmm9, %%zmm9\n\t"
        "vaddpd %%zmm12, %%zmm10, %%zmm10\n\tvmulpd %%zmm12, %%zmm11, %%zmm11\n\t"
        :
        :
        : LINDHARD_CLOBBER);
  }
}
// One add depending on the one before: its latency, which gives the clock.
__attribute__((noinline)) void dependent_adds(long steps) {
  double x = 1.0;
  for (long s = 0; s < steps; ++s) __asm__ volatile("addsd %0, %0" : "+x"(x));
}

double per_nanosecond(void (*f)(long), long steps, double per_step) {
  double best = 1e30;
  for (int rep = 0; rep < 7; ++rep) {
    const auto t0 = Clock::now();
    f(steps);
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return per_step * static_cast<double>(steps) / best * 1e-9;
}

bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}
#endif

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
#if defined(__x86_64__)
  std::printf("| dependent scalar adds (latency) | %.2f per ns |\n", per_nanosecond(dependent_adds, 200'000'000, 1.0));
  if (has_avx512()) {
    const long zsteps = 20'000'000;
    std::printf("| 512-bit vaddpd, independent | %.2f per ns |\n", per_nanosecond(zmm_adds, zsteps, 12.0));
    std::printf("| 512-bit vmulpd, independent | %.2f per ns |\n", per_nanosecond(zmm_muls, zsteps, 12.0));
    std::printf("| 512-bit vaddpd and vmulpd, interleaved | %.2f per ns |\n",
                per_nanosecond(zmm_adds_and_muls, zsteps, 12.0));
    std::printf("| 512-bit vunpcklpd (shuffle), independent | %.2f per ns |\n",
                per_nanosecond(zmm_shuffles, zsteps, 12.0));
  }
#endif
  for (const auto& [label, bytes] : {std::pair<const char*, std::size_t>{"L1 (32 KiB)", 32u << 10},
                                     {"L2 (1 MiB)", 1u << 20},
                                     {"L3 (16 MiB)", 16u << 20},
                                     {"DRAM (1 GiB)", 1u << 30}}) {
    std::printf("| read bandwidth, %s | %.1f GB/s |\n", label, read_bandwidth(bytes) * 1e-9);
    std::printf("| copy bandwidth (read+write), %s | %.1f GB/s |\n", label, copy_bandwidth(bytes) * 1e-9);
  }
  return 0;
}
