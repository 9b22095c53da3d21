// The report: chi0 at q = (pi, pi) on the first four fermionic Matsubara
// frequencies, the Pade fraction through them, and the fraction re-evaluated at
// the same points. Arguments are ignored; standard output keeps its default
// format (6 significant digits).
#include <array>
#include <complex>
#include <iostream>

#include <lindhard/continuation/pade.hpp>
#include <lindhard/model/model.hpp>

namespace {

using lindhard::beta;
using lindhard::imaginary_unit;
using lindhard::PI;

std::complex<double> matsubara_frequency(int n) {
  const double m = n * 2.0 + 1.0;
  return ((imaginary_unit * PI) * m) / beta;
}

}  // namespace

int main() {
  const double q = 4.0 * lindhard::momentum_step;  // exactly PI
  std::array<std::complex<double>, 4> points;
  std::array<std::complex<double>, 4> values;
  for (int n = 0; n < 4; ++n) {
    points[n] = matsubara_frequency(n);
    values[n] = lindhard::bare_susceptibility(q, q, points[n]);
    std::cout << values[n] << std::endl;
  }
  std::cout << " " << std::endl;

  std::array<std::complex<double>, 4> coefficients;
  lindhard::pade_coefficients(points, values, coefficients);
  for (const auto& a : coefficients) std::cout << a << std::endl;
  std::cout << " " << std::endl;

  for (int n = 0; n < 4; ++n) {
    std::cout << lindhard::pade_evaluate(coefficients, points, matsubara_frequency(n)) << std::endl;
  }
  return 0;
}
