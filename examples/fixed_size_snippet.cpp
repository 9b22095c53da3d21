#include <complex>
#include <cstdio>
#include <span>
#include <vector>

#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/model.hpp>

int main() {
  using namespace lindhard;
  const std::complex<double> nu1(0.0, 2.0 * PI / beta);  // i nu_1
  const auto chi_s = rpa_spin_susceptibility(PI, PI, nu1);  // q = (pi, pi)
  std::vector<std::complex<double>> g(8 * 8 * 4);  // [8][8][4], last index fastest
  for (int k = 0; k < 64; ++k) {  // k = (k / 8, k % 8) * momentum_step, at i omega_0 = i pi / beta
    g[k * 4] = bare_green_function(k / 8 * momentum_step, k % 8 * momentum_step, {0.0, PI / beta});
  }
  lattice_fourier_fermion(std::span<std::complex<double>, 256>(g), -1);  // G(k, i omega_0) -> G(r, i omega_0)
  std::printf("chi_s((pi, pi), i nu_1) = %.6f\n", chi_s.real());
  std::printf("G(r = 0, i omega_0) = %.6f %+.6fi\n", g[0].real(), g[0].imag());
}
