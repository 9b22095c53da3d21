// pade_coefficients and pade_evaluate on arbitrary points, values and w,
// non-finite ones included: no crash and no undefined behaviour, a0 = u0, and
// the fraction at w = z0 equals a0 wherever that is guaranteed.
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>

#include <lindhard/classic/pade.hpp>
#include "input.hpp"

using namespace lindhard;
using namespace lindhard::fuzz;

namespace {

bool finite(std::complex<double> v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  std::array<std::complex<double>, 4> points;
  std::array<std::complex<double>, 4> values;
  std::array<std::complex<double>, 4> coefficients;
  for (auto& z : points) z = in.complex_value();
  for (auto& u : values) u = in.complex_value();
  const std::complex<double> w = in.complex_value();

  pade_coefficients(points, values, coefficients);
  check(same_bits(&coefficients[0], &values[0], sizeof(values[0])), "a0 is not u0");

  (void)pade_evaluate(coefficients, points, w);  // any value, NaN included; it only has to run cleanly

  // At w = z0, c1 = a1 * 0 is zero when a1 is finite, and every later term T
  // is then zero times a finite factor, provided no partial denominator
  // 1 + c_n R vanishes: |c2|, |c3| <= 1/4 keeps them away from zero (|R| <= 4/3).
  // The sum a0 + 0 may turn a -0 part of a0 into +0, so equality is as values.
  const std::complex<double> c2 = coefficients[2] * (points[0] - points[1]);
  const std::complex<double> c3 = coefficients[3] * (points[0] - points[2]);
  if (finite(coefficients[0]) && finite(coefficients[1]) && std::abs(c2) <= 0.25 && std::abs(c3) <= 0.25) {
    const std::complex<double> at_z0 = pade_evaluate(coefficients, points, points[0]);
    check(at_z0 == coefficients[0], "P(z0) is not a0");
  }
  return 0;
}
