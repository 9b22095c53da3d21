#include <complex>
#include <cstdio>

#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

int main() {
  using namespace lindhard;
  // The 32 x 32 square lattice at half filling (t = -1, t' = 0, no offset, mu = 0), T = 0.2.
  BandModel m = BandModel::square_lattice(32, -1.0, 0.0, 0.0);
  m.beta = 5.0;
  const LeadingInstability q = leading_instability(m);  // q* and U_c = 1/chi0(q*, 0)
  std::printf("q* = (%.4f, %.4f), U_c = %.6f\n", q.qx, q.qy, q.critical_interaction);
  m.hubbard_u = 0.9 * q.critical_interaction;
  const std::complex<double> zero{0.0, 0.0};
  const auto chi_s = susceptibility_grid(m, {&zero, 1}, Response::spin);  // element i L + j at q = (i, j) 2 pi/L
  std::printf("chi_s(q*, 0) = %.6f\n", chi_s[16 * 32 + 16].real());
  if (const auto t = ordering_temperature(m)) std::printf("T* = %.5f at U = 0.9 U_c\n", t->temperature);
}
