// LD_PRELOAD shim that makes one chosen heap allocation fail. Counting starts
// when the program calls lindhard_fault_injection_arm(), so the C and C++
// runtimes' own start-up allocations are never hit; the allocation numbered
// LINDHARD_FAIL_ALLOCATION (1-based) after that returns null, once.
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {
long armed_count = -1;  // -1: not armed yet
long fail_at = 0;       // 0: never fail

bool refuse() {
  if (armed_count < 0) return false;
  ++armed_count;
  return armed_count == fail_at;
}
}  // namespace

extern "C" {

void lindhard_fault_injection_arm() {
  const char* value = std::getenv("LINDHARD_FAIL_ALLOCATION");
  fail_at = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  armed_count = 0;
}

long lindhard_fault_injection_count() { return armed_count; }

void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return refuse() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* block, std::size_t size) { return refuse() ? nullptr : __libc_realloc(block, size); }

}  // extern "C"
