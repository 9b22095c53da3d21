// The six model functions at arbitrary finite arguments: no crash and no
// undefined behaviour, the band inside [-1, 7], Fermi occupations in [0, 1],
// and no particle-hole response at q = 0.
#include <complex>
#include <cstddef>
#include <cstdint>

#include "input.hpp"
#include <lindhard/classic/model.hpp>

using namespace lindhard;
using namespace lindhard::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const double kx = in.finite_real();
  const double ky = in.finite_real();
  const double energy = in.finite_real();
  const std::complex<double> z{in.finite_real(), in.finite_real()};

  // -2 (cos kx + cos ky) + 3 with every rounding monotone and the end points exact.
  const double band = band_energy(kx, ky);
  check(band >= -1.0 && band <= 7.0, "band energy outside [-1, 7]");

  const double occupation = fermi_function(energy);
  check(occupation >= 0.0 && occupation <= 1.0, "Fermi function outside [0, 1] or NaN");

  // Non-finite values are allowed here (a pole at z = (eps, 0), a vanishing RPA
  // denominator); these calls only have to run cleanly.
  (void)bare_green_function(kx, ky, z);
  (void)bare_susceptibility(kx, ky, z);
  (void)rpa_spin_susceptibility(kx, ky, z);
  (void)rpa_charge_susceptibility(kx, ky, z);

  // At q = 0 every numerator f(eps(k)) - f(eps(k)) is exactly 0 and a zero
  // denominator (z = 0) is dropped, so the sum is 0 for every finite z.
  check(bare_susceptibility(0.0, 0.0, z) == std::complex<double>(0.0, 0.0), "chi0(0, z) is not 0");
  return 0;
}
