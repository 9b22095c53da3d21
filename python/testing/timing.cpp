// The package's calls timed in C++, for bench/python/: the difference to the
// same call made through the package is what the binding costs.
#include <array>
#include <chrono>

#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/transforms/typed.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

// Seconds per call of f over `repeats` calls, the interpreter released.
template <class F>
double seconds_per_call(long repeats, F f) {
  if (repeats < 1) value_error("repeats must be positive, not " + std::to_string(repeats));
  py::gil_scoped_release unlocked;
  const auto start = std::chrono::steady_clock::now();
  for (long r = 0; r < repeats; ++r) f();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(repeats);
}

// Keeps the optimiser from dropping a result.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

}  // namespace

void bind_timing(py::module_& m) {
  m.def("time_chi0", [](const ModelParameters& p, double qx, double qy, complex z, long repeats) {
    return seconds_per_call(repeats, [&] { keep(bare_susceptibility(p, qx, qy, z)); });
  });
  m.def("time_fourier_16", [](long repeats) {
    std::array<complex, 16> values{};
    for (std::size_t j = 0; j < 16; ++j) values[j] = complex(2.385 - static_cast<double>(j), 0.5);
    return seconds_per_call(repeats, [&] {
      fourier_16(std::span<complex, 16>(values), Direction::forward);
      keep(values);
    });
  });
  m.def("time_grid", [](const ModelParameters& p, complex z, int threads, long repeats) {
    GridOptions options;
    options.threads = threads;
    const BandModel model = band_model(p);
    return seconds_per_call(repeats, [&] { keep(susceptibility_grid(model, std::span<const complex>(&z, 1), Response::bare, options)); });
  });
}

}  // namespace lindhard::python
