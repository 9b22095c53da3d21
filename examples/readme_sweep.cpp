#include <complex>
#include <cstdio>

#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

int main() {
  using namespace lindhard;
  // The 16 x 16 square lattice, t = -1, t' = 0, no offset: half filling at mu = 0.
  BandModel m = BandModel::square_lattice(16, -1.0, 0.0, 0.0);
  for (const double u : {1.5, 2.0, 3.0}) {  // the ordering temperature T*(U)
    m.hubbard_u = u;
    if (const auto t = ordering_temperature(m)) std::printf("U = %.1f: T* = %.5f\n", u, t->temperature);
  }
  m.beta = 5.0;  // the static spin response over the zone at 0.9 U_c
  m.hubbard_u = 0.9 * leading_instability(m).critical_interaction;
  GridOptions options;
  options.degenerate = DegenerateTerms::limit;  // -f' for degenerate pairs at z = 0
  const std::complex<double> zero{0.0, 0.0};
  const auto chi_s = susceptibility_grid(m, {&zero, 1}, Response::spin, options);
  std::printf("chi_s((pi, pi), 0) = %.4f\n", chi_s[8 * 16 + 8].real());  // element i L + j
}
