#include <complex>
#include <cstdio>

#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

int main() {
  using namespace lindhard;
  ModelParameters p;  // the defaults are the built-in 8 x 8 model
  p.lattice_size = 16;
  p.energy_offset = 0.0;  // half filling at mu = 0
  for (const double u : {1.5, 2.0, 3.0}) {  // the ordering temperature T*(U)
    p.hubbard_u = u;
    if (const auto t = ordering_temperature(p)) std::printf("U = %.1f: T* = %.5f\n", u, t->temperature);
  }
  p.beta = 5.0;  // the static spin response over the zone at 0.9 U_c
  p.hubbard_u = 0.9 * leading_instability(p).critical_interaction;
  GridOptions options;
  options.degenerate = DegenerateTerms::limit;  // -f' for degenerate pairs at z = 0
  const std::complex<double> zero{0.0, 0.0};
  const auto chi_s = susceptibility_grid(p, {&zero, 1}, Response::spin, options);
  std::printf("chi_s((pi, pi), 0) = %.4f\n", chi_s[8 * 16 + 8].real());  // element i L + j
}
