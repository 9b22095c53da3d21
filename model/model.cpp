/*
 * Computes a cosine band measured from the chemical potential, its Fermi occupation, the bare
 * Green function, the bubble chi0 summed over an 8 by 8 momentum grid and divided by NUM_SITES,
 * and the RPA spin and charge responses built on it. Every complex quotient goes through
 * smith_divide, and each RPA call recomputes chi0 from scratch.
 */
#include <lindhard/model/model.hpp>

#include <cmath>

#include <lindhard/numeric/complex_division.hpp>

namespace lindhard {

namespace {
using complex = std::complex<double>;
constexpr complex one{1.0, 0.0};
}  // namespace

double band_energy(double kx, double ky) {
  // At k = (0, 0) both cosines are 1, so the energy is 4 * HOPPING + ENERGY_OFFSET -
  // CHEMICAL_POTENTIAL.
  return (2.0 * HOPPING) * (std::cos(LATTICE_CONSTANT * kx) + std::cos(LATTICE_CONSTANT * ky)) +
         ENERGY_OFFSET - CHEMICAL_POTENTIAL;
}

double fermi_function(double energy) { return 1.0 / (std::exp(beta * energy) + 1.0); }

complex bare_green_function(double kx, double ky, complex z) {
  // complex minus real: only the real part of z moves.
  return smith_divide(one, z - band_energy(kx, ky));
}

complex bare_susceptibility(double qx, double qy, complex z) {
  complex sum{0.0, 0.0};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const double kx = i * momentum_step;
      const double ky = j * momentum_step;
      const double e_kq = band_energy(kx + qx, ky + qy);
      const double e_k = band_energy(kx, ky);
      const complex d = z - (e_kq - e_k);
      // Only an exactly zero denominator is skipped, since smith_divide would turn it into
      // non-finite parts that spoil the whole sum.
      if (d.real() == 0.0 && d.imag() == 0.0) continue;
      const double df = fermi_function(e_kq) - fermi_function(e_k);
      sum += smith_divide(complex{df, 0.0}, d);
    }
  }
  return sum / NUM_SITES;
}

complex rpa_spin_susceptibility(double qx, double qy, complex z) {
  const complex chi0 = bare_susceptibility(qx, qy, z);
  return smith_divide(chi0, one - complex{HUBBARD_U, 0.0} * chi0);
}

complex rpa_charge_susceptibility(double qx, double qy, complex z) {
  const complex chi0 = bare_susceptibility(qx, qy, z);
  return smith_divide(chi0, one + complex{HUBBARD_U, 0.0} * chi0);
}

}  // namespace lindhard
