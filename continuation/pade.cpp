#include <lindhard/continuation/pade.hpp>

#include <lindhard/numeric/complex_division.hpp>

namespace lindhard {

namespace {
using complex = std::complex<double>;
constexpr complex one{1.0, 0.0};
}  // namespace

void pade_coefficients(std::span<const complex, 4> points, std::span<const complex, 4> values,
                       std::span<complex, 4> coefficients) {
  // g[p][i] for i >= p; each level needs only the one before it.
  complex g[4][4] = {};
  for (int i = 0; i < 4; ++i) g[0][i] = values[i];
  for (int p = 1; p < 4; ++p) {
    for (int i = p; i < 4; ++i) {
      const complex numerator = g[p - 1][p - 1] - g[p - 1][i];
      const complex divisor = (points[i] - points[p - 1]) * g[p - 1][i];
      g[p][i] = smith_divide(numerator, divisor);
    }
  }
  for (int p = 0; p < 4; ++p) coefficients[p] = g[p][p];
}

complex pade_evaluate(std::span<const complex, 4> coefficients, std::span<const complex, 4> points,
                      complex w) {
  // Forward series of convergents (Steed's algorithm with unit partial
  // denominators): S accumulates successive convergent differences T, so no
  // numerator/denominator recurrence can overflow, and w = z0 makes every T
  // after the first exactly zero.
  complex c[4];
  c[0] = coefficients[0];
  for (int n = 1; n < 4; ++n) c[n] = coefficients[n] * (w - points[n - 1]);
  complex r = one;
  complex t = c[0];
  complex s = c[0];
  for (int n = 1; n < 4; ++n) {
    r = smith_divide(one, one + c[n] * r);
    t = t * (r - one);
    s = s + t;
  }
  return s;
}

}  // namespace lindhard
