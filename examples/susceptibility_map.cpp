// Writes the susceptibilities that the pictures in docs/images are drawn from,
// as one long CSV table (to standard output, or to the file named as the only
// argument):
//   quantity,m,qx_index,qy_index,w_re,w_im,re,im
// - chi0, chi_spin, chi_charge at every momentum q = (qx_index, qy_index) *
//   pi/4 of the 8 x 8 grid and every bosonic frequency w = i nu_m = 2 m pi i / beta,
//   m = 0..4;
// - chi0_pade: the four-point Padé fraction fitted to chi0(pi, pi) on the
//   fermionic frequencies of the report, on the line w = x + 0.05i, x = -10..10
//   (m is empty on these rows, qx_index = qy_index = 4).
#include <array>
#include <complex>
#include <cstdio>

#include <lindhard/classic/model.hpp>
#include <lindhard/classic/pade.hpp>

namespace {

using complex = std::complex<double>;

void row(std::FILE* out, const char* quantity, const char* m, int i, int j, complex w, complex value) {
  std::fprintf(out, "%s,%s,%d,%d,%.17g,%.17g,%.17g,%.17g\n", quantity, m, i, j, w.real(), w.imag(), value.real(),
               value.imag());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lindhard;
  std::FILE* out = stdout;
  if (argc > 1) {
    out = std::fopen(argv[1], "w");
    if (out == nullptr) {
      std::perror(argv[1]);
      return 1;
    }
  }

  std::fprintf(out, "quantity,m,qx_index,qy_index,w_re,w_im,re,im\n");
  for (int m = 0; m <= 4; ++m) {
    const complex nu(0.0, 2.0 * m * PI / beta);
    const char label[2] = {static_cast<char>('0' + m), '\0'};
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        const double qx = i * momentum_step;
        const double qy = j * momentum_step;
        row(out, "chi0", label, i, j, nu, bare_susceptibility(qx, qy, nu));
        row(out, "chi_spin", label, i, j, nu, rpa_spin_susceptibility(qx, qy, nu));
        row(out, "chi_charge", label, i, j, nu, rpa_charge_susceptibility(qx, qy, nu));
      }
    }
  }

  std::array<complex, 4> points;
  std::array<complex, 4> values;
  for (int n = 0; n < 4; ++n) {
    points[n] = ((imaginary_unit * PI) * (n * 2.0 + 1.0)) / beta;
    values[n] = bare_susceptibility(PI, PI, points[n]);
  }
  std::array<complex, 4> coefficients;
  pade_coefficients(points, values, coefficients);
  for (int s = 0; s <= 1000; ++s) {
    const complex w(-10.0 + 0.02 * s, 0.05);
    row(out, "chi0_pade", "", 4, 4, w, pade_evaluate(coefficients, points, w));
  }

  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (out != stdout) std::fclose(out);
  return written ? 0 : 1;
}
