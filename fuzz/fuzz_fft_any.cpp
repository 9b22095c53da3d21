// FftPlan at any length from 1 to 1024, complex in both directions and real
// (r2c, c2r), on any doubles. For finite data the result must agree with the
// direct sum in long double within O(eps log N) of the largest possible
// output, and c2r after r2c must give N times the input; non-finite data must
// only run through (no crash, no sanitizer finding).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>
#include "input.hpp"

using namespace lindhard;
using namespace lindhard::fuzz;

namespace {

using cd = std::complex<double>;

// sum_j x_j exp(s 2 pi i jk/N) at every k, the angle reduced exactly.
std::vector<std::complex<long double>> direct(const std::vector<cd>& x, int s) {
  const std::size_t n = x.size();
  std::vector<long double> c(n), sn(n);
  for (std::size_t r = 0; r < n; ++r) {
    const long double angle = 2 * std::numbers::pi_v<long double> * static_cast<long double>(r) / n;
    c[r] = std::cos(angle);
    sn[r] = s * std::sin(angle);
  }
  std::vector<std::complex<long double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    std::size_t r = 0;  // (j k) mod n
    for (std::size_t j = 0; j < n; ++j) {
      re += x[j].real() * c[r] - x[j].imag() * sn[r];
      im += x[j].real() * sn[r] + x[j].imag() * c[r];
      r += k;
      if (r >= n) r -= n;
    }
    out[k] = {re, im};
  }
  return out;
}

// Rounding grows with log2 N and each output sums N terms bounded by the
// largest input; Bluestein adds three transforms of about 4N and two chirp
// products, hence the factor. The subnormal term covers tiny inputs.
double tolerance(std::size_t n, double sum_abs) {
  return 64.0 * std::log2(4.0 * static_cast<double>(n)) *
         (DBL_EPSILON * sum_abs + static_cast<double>(n) * std::numeric_limits<double>::denorm_min());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t lo = in.byte(), hi = in.byte(), mode = in.byte();
  const std::size_t n = 1 + ((static_cast<std::size_t>(hi) << 8 | lo) % 1024);
  std::vector<cd> x(n);
  for (cd& z : x) z = in.complex_value();
  bool finite = true;
  double sum_abs = 0;
  for (const cd& z : x) {
    finite = finite && std::isfinite(z.real()) && std::isfinite(z.imag());
    sum_abs += std::abs(z.real()) + std::abs(z.imag());
  }
  finite = finite && std::isfinite(sum_abs) && sum_abs < DBL_MAX / 16;

  if (mode % 2 == 0) {
    const Direction direction = (mode / 2) % 2 == 0 ? Direction::forward : Direction::backward;
    std::vector<cd> y = x;
    FftPlan({n}).execute(y, direction);
    if (!finite) return 0;
    const auto exact = direct(x, direction == Direction::forward ? -1 : 1);
    const double tol = tolerance(n, sum_abs);
    for (std::size_t k = 0; k < n; ++k) {
      check(std::abs(std::complex<long double>(y[k]) - exact[k]) <= tol, "complex transform off the direct sum");
    }
    return 0;
  }
  std::vector<double> r(n);
  double real_sum = 0;
  for (std::size_t j = 0; j < n; ++j) {
    r[j] = x[j].real();
    real_sum += std::abs(r[j]);
  }
  const FftPlan plan({n}, FftKind::real);
  std::vector<cd> half(plan.spectrum_size());
  plan.forward(r, half);
  std::vector<double> back(n);
  plan.backward(half, back);
  if (!finite) return 0;
  std::vector<cd> real_input(n);
  for (std::size_t j = 0; j < n; ++j) real_input[j] = {r[j], 0.0};
  const auto exact = direct(real_input, -1);
  const double tol = tolerance(n, real_sum);
  for (std::size_t k = 0; k < half.size(); ++k) {
    check(std::abs(std::complex<long double>(half[k]) - exact[k]) <= tol, "r2c off the direct sum");
  }
  for (std::size_t j = 0; j < n; ++j) {
    check(std::abs(back[j] - static_cast<double>(n) * r[j]) <= 2 * static_cast<double>(n) * tol, "c2r round trip");
  }
  return 0;
}
