// The lattice-wide transforms of typed.hpp.
#include <lindhard/transforms/typed.hpp>

#include <functional>
#include <stdexcept>
#include <string>

#include <lindhard/transforms/inverse_temperature.hpp>
#include <lindhard/transforms/lattice_loops.hpp>
#include <lindhard/transforms/matsubara.hpp>

namespace lindhard {
namespace {

// The normalisation of the backward lattice transform: one over the 8 x 8
// sites, exactly (a power of two).
constexpr double one_over_sites = 1.0 / 64.0;

// std::less gives a total order even on pointers into unrelated arrays, where the built-in < is
// unspecified. Two half-open ranges overlap exactly when each begins before the other ends, so
// arrays that only touch pass.
template <class In, std::size_t m, class Out, std::size_t n>
void require_disjoint(const char* function, std::span<In, m> in, std::span<Out, n> out) {
  const std::less<const void*> before;
  const void* in_begin = in.data();
  const void* in_end = in.data() + in.size();
  const void* out_begin = out.data();
  const void* out_end = out.data() + out.size();
  if (before(in_begin, out_end) && before(out_begin, in_end)) {
    throw std::invalid_argument(std::string(function) + ": the input and output arrays overlap");
  }
}

}  // namespace

void lattice_fourier(std::span<std::complex<double>> values, Direction direction) {
  // An empty span would give n = 0 and do nothing without any error, so it is refused. So is any
  // size with a remainder, such as 100 elements.
  if (values.empty() || values.size() % 64 != 0) {
    throw std::invalid_argument("lindhard::lattice_fourier: values.size() " + std::to_string(values.size()) +
                                " is not 64 n for any n >= 1");
  }
  // for_each_lattice_slice gathers, transforms and scatters back each slice. Only the backward
  // direction is scaled, so forward followed by backward returns the input.
  for_each_lattice_slice(values, [direction](std::span<std::complex<double>, 64> grid) {
    fourier_8x8(grid, direction);
    if (direction == Direction::backward) {
      for (auto& value : grid) value *= one_over_sites;
    }
  });
}

void fermion_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                             std::span<std::complex<double>, 256> freq_array, double beta) {
  // beta is checked before overlap, so a bad beta gets its own message even when the arrays also
  // overlap. Both checks throw before any output is written.
  require_inverse_temperature("fermion_tau_to_freq_all", beta);
  require_disjoint("lindhard::fermion_tau_to_freq_all", tau_array, freq_array);
  // The template argument 4 is the number of fermionic frequencies per lattice point, matching 256
  // = 64 x 4.
  tau_to_freq_all<4>(tau_array, freq_array,
                             [=](const auto& tau, auto& freq) { fermion_tau_to_freq(tau, freq, beta); });
}

void fermion_freq_to_tau_all(std::span<const std::complex<double>, 256> freq_array,
                             std::span<std::complex<double>, 512> tau_array, double beta) {
  require_inverse_temperature("fermion_freq_to_tau_all", beta);
  require_disjoint("lindhard::fermion_freq_to_tau_all", freq_array, tau_array);
  // Each point's 4 frequencies are read and its 8 times written.
  freq_to_tau_all<4>(freq_array, tau_array,
                             [=](const auto& freq, auto& tau) { fermion_freq_to_tau(freq, tau, beta); });
}

void boson_tau_to_freq_all(std::span<const std::complex<double>, 512> tau_array,
                           std::span<std::complex<double>, 320> freq_array, double beta) {
  require_inverse_temperature("boson_tau_to_freq_all", beta);
  require_disjoint("lindhard::boson_tau_to_freq_all", tau_array, freq_array);
  // There are five bosonic frequencies per point: 320 = 64 x 5.
  tau_to_freq_all<5>(tau_array, freq_array,
                             [=](const auto& tau, auto& freq) { boson_tau_to_freq(tau, freq, beta); });
}

void boson_freq_to_tau_all(std::span<const std::complex<double>, 320> freq_array,
                           std::span<std::complex<double>, 512> tau_array, double beta) {
  require_inverse_temperature("boson_freq_to_tau_all", beta);
  require_disjoint("lindhard::boson_freq_to_tau_all", freq_array, tau_array);
  // Each point's 5 frequencies become its 8 times, and the frequency array is left unchanged.
  freq_to_tau_all<5>(freq_array, tau_array,
                             [=](const auto& freq, auto& tau) { boson_freq_to_tau(freq, tau, beta); });
}

}  // namespace lindhard
