/*
 * Finds the memory this process may use and formats byte counts for messages. usable_memory starts
 * from the physical memory and lets each later source (the address-space and data rlimits, then a
 * cgroup's memory.max) only lower it, so the result is the smallest positive bound found, or 0
 * when no source gives one.
 */
#include <lindhard/model/memory.hpp>

#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace lindhard {

namespace {

// Page count times page size from sysconf; 0 when either is unknown or the platform lacks these
// names.
double physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return double(pages) * double(page);
#endif
  return 0.0;
}

}  // namespace

double usable_memory() {
  double memory = physical_memory();
  auto lower = [&memory](double limit) {
    // A positive limit wins when nothing is known yet or it is smaller: 16 GiB physical and a
    // memory.max of 4 GiB give 4 GiB.
    if (limit > 0.0 && (memory <= 0.0 || limit < memory)) memory = limit;
  };
#if defined(RLIMIT_AS) && defined(RLIMIT_DATA)
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) lower(double(limit.rlim_cur));
  }
#endif
  if (std::FILE* file = std::fopen("/sys/fs/cgroup/memory.max", "r")) {
    double limit = 0.0;
    if (std::fscanf(file, "%lf", &limit) == 1) lower(limit);  // "max" reads as nothing
    std::fclose(file);
  }
  return memory;
}

std::string memory_text(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int u = 0;
  // u < 6 stops at EiB, the last unit; 1536 bytes divide once to 1.5 and print as "1.5 KiB".
  while (bytes >= 1024.0 && u < 6) {
    bytes /= 1024.0;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %s", bytes, units[u]);
  return text;
}

}  // namespace lindhard
