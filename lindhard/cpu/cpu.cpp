#include <lindhard/cpu/cpu.hpp>

namespace lindhard {

namespace {

CpuFeatures probe() {
  CpuFeatures f;
#if defined(__x86_64__)
  // The runtime's check also asks the OS (XGETBV) whether it saves the wider
  // registers, so a set the kernel leaves off reads as absent.
  __builtin_cpu_init();
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512f = __builtin_cpu_supports("avx512f");
#endif
  return f;
}

}  // namespace

const CpuFeatures& cpu_features() {
  static const CpuFeatures features = probe();
  return features;
}

}  // namespace lindhard
