#include <lindhard/model/grid.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include <lindhard/model/grid_detail.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/model/model.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;

// cos(2 pi m/L) for m in the first quadrant, rounded once from long double.
double quadrant_cosine(int m, int size) {
  constexpr long double pi = 3.141592653589793238462643383279502884L;
  return static_cast<double>(std::cos(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(size)));
}

std::vector<double> lattice_cosines(int size) {
  std::vector<double> c(size);
  for (int i = 0; i < size; ++i) {
    const int m = std::min(i, size - i);  // cos(2 pi (L - m)/L) = cos(2 pi m/L)
    if (size % 2 == 0 && 4 * m == size) {
      c[i] = 0.0;
    } else if (size % 2 == 0 && 4 * m > size) {
      c[i] = -quadrant_cosine(size / 2 - m, size);  // cos(pi - x) = -cos x
    } else {
      c[i] = quadrant_cosine(m, size);
    }
  }
  return c;
}

// Physical memory in bytes, or 0 where the system does not say.
double physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return double(pages) * double(page);
#endif
  return 0.0;
}

std::string in_bytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int u = 0;
  while (bytes >= 1024.0 && u < 6) {
    bytes /= 1024.0;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %s", bytes, units[u]);
  return text;
}

// Refuses a result of `count` complex values that this machine could not hold.
void require_fits(const char* function, std::size_t frequencies, int size) {
  const double bytes = double(frequencies) * double(size) * double(size) * double(sizeof(complex));
  const double memory = physical_memory();
  const bool beyond_addresses = bytes >= double(std::numeric_limits<std::ptrdiff_t>::max());
  if (beyond_addresses || (memory > 0.0 && bytes > memory)) {
    throw ResultTooLarge(std::string("lindhard::") + function + ": " + std::to_string(frequencies) +
                         " frequencies x " + std::to_string(size) + "^2 momenta need " + in_bytes(bytes) +
                         " for the result, more than this machine's " +
                         (memory > 0.0 ? in_bytes(memory) + " of memory" : std::string("address space")));
  }
}

}  // namespace

BandTable tabulate_band(const ModelParameters& p) {
  validate(p);
  BandTable band;
  band.size = p.lattice_size;
  band.cosines = lattice_cosines(p.lattice_size);
  const std::size_t n = std::size_t(p.lattice_size) * p.lattice_size;
  band.energies.resize(n);
  band.occupations.resize(n);
  for (int i = 0; i < p.lattice_size; ++i) {
    for (int j = 0; j < p.lattice_size; ++j) {
      const std::size_t k = std::size_t(i) * p.lattice_size + j;
      band.energies[k] = band_from_cosines<double>(p, band.cosines[i], band.cosines[j]);
      band.occupations[k] = fermi_of<double>(p, band.energies[k]);
    }
  }
  return band;
}

std::vector<complex> susceptibility_grid(const ModelParameters& p, std::span<const complex> frequencies,
                                         Response response, const GridOptions& options) {
  validate(p);
  if (options.threads < 0) {
    throw std::invalid_argument("lindhard::susceptibility_grid: threads = " + std::to_string(options.threads) +
                                " is negative");
  }
  require_fits("susceptibility_grid", frequencies.size(), p.lattice_size);
  const detail::GridTable table = detail::lay_out(tabulate_band(p));
  const int size = p.lattice_size;
  const double tolerance = degenerate_tolerance<double>(p, std::numeric_limits<double>::epsilon());
  std::vector<complex> result(frequencies.size() * std::size_t(size) * size);

  // A row is one frequency and one i_q: L points, the unit of work and of progress.
  const std::size_t rows = frequencies.size() * std::size_t(size);
  std::atomic<std::size_t> next_row{0};
  std::atomic<bool> abandoned{false};
  std::mutex progress_mutex;
  std::size_t rows_done = 0;
  std::exception_ptr failure;

  auto work = [&] {
    for (;;) {
      if (abandoned.load(std::memory_order_relaxed)) return;
      const std::size_t row = next_row.fetch_add(1, std::memory_order_relaxed);
      if (row >= rows) return;
      const complex z = frequencies[row / size];
      const int a = int(row % size);
      complex* out = result.data() + row * size;
      for (int b = 0; b < size; ++b) {
        const complex chi0 = z.imag() != 0.0 ? detail::vector_grid_point(table, a, b, z)
                                             : detail::plain_grid_point(table, a, b, z, options.degenerate, p.beta,
                                                                        tolerance);
        switch (response) {
          case Response::bare: out[b] = chi0; break;
          case Response::spin: out[b] = rpa_spin_of<double>(p, chi0); break;
          case Response::charge: out[b] = rpa_charge_of<double>(p, chi0); break;
        }
      }
      if (options.progress) {
        const std::lock_guard lock(progress_mutex);
        if (failure) return;
        try {
          options.progress(++rows_done, rows);
        } catch (...) {
          failure = std::current_exception();
          abandoned.store(true, std::memory_order_relaxed);
          return;
        }
      }
    }
  };

  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = options.threads == 0 ? hardware : unsigned(options.threads);
  const std::size_t count = std::max<std::size_t>(1, std::min(wanted, rows));
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace lindhard
