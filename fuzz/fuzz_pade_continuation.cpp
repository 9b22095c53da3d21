// PadeContinuation on arbitrary points and values (non-finite ones included),
// up to 64 of them, at any precision in its range: no crash, no undefined
// behaviour, no exception other than the two it documents, and a0 = u0.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <lindhard/multiprecision/pade.hpp>
#include "input.hpp"

using namespace lindhard;
using namespace lindhard::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  // Every N in 1 .. 64 and every precision in range is reachable, but small
  // ones are far more frequent (powers of uniform draws), so that a smoke run
  // stays short under the sanitizers (a fit of 64 points in 4096 bits takes
  // tens of milliseconds there). Half the
  // inputs run in double or long double.
  const unsigned b = in.byte();
  const int n = 1 + static_cast<int>(b * b * b / 258064u);  // 255^3 / 258064 = 63
  const unsigned selector = static_cast<unsigned>(in.integer());
  const unsigned span = PadeContinuation::max_precision - PadeContinuation::min_precision + 1;
  const std::uint64_t x = (selector >> 2) % 65536u;  // (x / 65536)^4 * span, exact in 64 bits
  const int bits = (selector & 1u) != 0
                       ? ((selector & 2u) != 0 ? 53 : 64)
                       : PadeContinuation::min_precision + static_cast<int>((((x * x) >> 16) * ((x * x) >> 16) * span) >> 32);
  // A run of equal points now and then, to reach the coincidence check.
  const bool repeat = (in.byte() & 7u) == 0;
  std::vector<std::complex<double>> points(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  for (auto& z : points) z = repeat && &z != &points[0] ? points[0] : in.complex_value();
  for (auto& u : values) u = in.complex_value();
  const std::complex<double> w = in.complex_value();

  try {
    const PadeContinuation f = pade_continuation(points, values, bits);
    const auto a = f.coefficients();
    check(!a.empty() && a.size() <= points.size(), "coefficient count out of range");
    check(a[0] == values[0], "a0 is not u0");
    (void)f(w);
    (void)f.coefficient_text(0);
    // The pole search costs sweeps of O(N^2) evaluations; a few levels in
    // double or long double reach all of its paths, and keep the smoke short.
    if (a.size() <= 7 && bits <= 64) {
      (void)f.poles();
      (void)f.residues();
    }
  } catch (const std::invalid_argument&) {
  } catch (const PadeBreakdown&) {
  }
  return 0;
}
