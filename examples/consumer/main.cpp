// RPA spin susceptibility at a few momenta and bosonic Matsubara frequencies,
// then chi0 at (pi, pi) continued to the real axis with the Padé fraction.
#include <array>
#include <complex>
#include <cstdio>

#include <lindhard/classic/model.hpp>
#include <lindhard/classic/pade.hpp>
#include <lindhard/config.hpp>

int main() {
  using namespace lindhard;
  using complex = std::complex<double>;

  // LINDHARD_HAS_MPFR is used as a true or false value chosen by the build.
  std::printf("lindhard %s%s\n", LINDHARD_VERSION, LINDHARD_HAS_MPFR ? ", with MPFR" : "");

  std::puts("qx/pi qy/pi m  Re chi_s(q, i nu_m)");
  // The first column prints i / 4, so i = 4 is labelled qx/pi = 1.00.
  for (const auto [i, j] : {std::array{4, 4}, std::array{4, 0}, std::array{2, 2}}) {
    for (int m = 1; m <= 2; ++m) {
      // Bosonic frequencies 2 m pi / beta, starting at m = 1.
      const complex nu(0.0, 2.0 * m * PI / beta);
      const complex chi_s = rpa_spin_susceptibility(i * momentum_step, j * momentum_step, nu);
      std::printf("%5.2f %5.2f %d  %.6f\n", i / 4.0, j / 4.0, m, chi_s.real());
    }
  }

  std::array<complex, 4> points;
  std::array<complex, 4> values;
  for (int n = 0; n < 4; ++n) {
    // The first four fermionic frequencies, (2n + 1) pi / beta for n = 0 to 3, on which the
    // fraction is fitted.
    points[n] = complex(0.0, (2 * n + 1) * PI / beta);
    values[n] = bare_susceptibility(PI, PI, points[n]);
  }
  std::array<complex, 4> coefficients;
  pade_coefficients(points, values, coefficients);
  std::puts("w          Re chi0(w + 0.05i)  Im chi0(w + 0.05i)");
  for (const double x : {-4.0, 0.0, 4.0}) {
    // The fraction is evaluated 0.05 above the real axis.
    const complex chi = pade_evaluate(coefficients, points, complex(x, 0.05));
    std::printf("%-10.2f %-19.6f %.6f\n", x, chi.real(), chi.imag());
  }
  return 0;
}
