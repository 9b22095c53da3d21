#include <lindhard/classic/pade.hpp>

#include <lindhard/continuation/pade_fraction.hpp>

namespace lindhard {

// The four-point fraction is the N-point one at N = 4 in double, unchecked.

void pade_coefficients(std::span<const std::complex<double>, 4> points,
                       std::span<const std::complex<double>, 4> values,
                       std::span<std::complex<double>, 4> coefficients) {
  thiele_coefficients<double>(points, values, coefficients);
}

std::complex<double> pade_evaluate(std::span<const std::complex<double>, 4> coefficients,
                                   std::span<const std::complex<double>, 4> points, std::complex<double> w) {
  return thiele_evaluate<double>(coefficients, points, w);
}

}  // namespace lindhard
