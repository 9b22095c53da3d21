// The processor probe against the kernel's own account of the processor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <lindhard/cpu/cpu.hpp>

namespace lindhard {
namespace {

#if defined(__x86_64__)
// The flags of the first processor in /proc/cpuinfo. Linux lists a vector
// extension there only when it also saves the extension's registers, the
// same question the probe puts to the processor and XGETBV.
bool read_cpuinfo_flags(std::set<std::string>& flags) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string w; words >> w;) flags.insert(w);
    return true;
  }
  return false;
}

TEST(Cpu, AgreesWithTheKernelsFlags) {
  std::set<std::string> flags;
  if (!read_cpuinfo_flags(flags)) GTEST_SKIP() << "no /proc/cpuinfo flags to compare with";
  // valgrind's virtual processor answers CPUID with its own, narrower set.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "vgpreload") != nullptr) {
    GTEST_SKIP() << "under valgrind, whose virtual processor is not the kernel's";
  }
  EXPECT_EQ(cpu_features().avx2, flags.count("avx2") == 1);
  EXPECT_EQ(cpu_features().avx512f, flags.count("avx512f") == 1);
}
#else
TEST(Cpu, FindsNoX86ExtensionElsewhere) {
  EXPECT_FALSE(cpu_features().avx2);
  EXPECT_FALSE(cpu_features().avx512f);
}
#endif

TEST(Cpu, ProbedOnce) { EXPECT_EQ(&cpu_features(), &cpu_features()); }

}  // namespace
}  // namespace lindhard
