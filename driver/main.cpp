// The report: chi0 at q = (pi, pi) on the first four fermionic Matsubara
// frequencies, the Pade fraction through them, and the fraction re-evaluated at
// the same points. Arguments are ignored; standard output keeps its default
// format (6 significant digits). A report that could not be written (a full
// disk, a closed standard output) is not reported as written: the program says
// so on standard error and exits with status 1.
#include <array>
#include <complex>
#include <cstdio>
#include <iostream>

#include <lindhard/classic/model.hpp>
#include <lindhard/classic/pade.hpp>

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
  // Each line was flushed as it was written, and a failed write leaves the
  // stream failed; the C stream underneath is flushed and checked as well,
  // since the exit path would discard an error there silently.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("lindhard: the report could not be written to standard output\n", stderr);
    return 1;
  }
  return 0;
}
