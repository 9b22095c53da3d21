// The one-band Hubbard model on an L x L square lattice at any temperature,
// interaction, filling and band shape. The functions of classic/model.hpp are
// the instance ModelParameters{} of these, bit for bit.
//
// Units: energies in the units of the hopping (|t| = 1 in the defaults),
// momenta in units of 1/a, beta = 1/T with k_B = 1. Conventions (sign, no
// spin factor) are those of classic/model.hpp and README's conventions table.
#pragma once

#include <complex>

namespace lindhard {

// The model's parameters; the defaults are the built-in model of
// classic/model.hpp. The band is
//   eps(k) = 2t (cos kx + cos ky) + 4t' cos kx cos ky + offset - mu
// on the momenta k = (i, j) 2 pi/L, i, j = 0 .. L-1.
struct ModelParameters {
  int lattice_size = 8;           // L, sites along one axis (any L >= 1)
  double beta = 1.0;              // inverse temperature, > 0
  double hubbard_u = 2.0;         // U of the RPA responses
  double hopping = -1.0;          // t, nearest neighbours
  double next_hopping = 0.0;      // t', next-nearest (diagonal) neighbours
  double energy_offset = 3.0;     // constant added to every band energy
  double chemical_potential = 0.0;  // mu, subtracted from every band energy

  friend bool operator==(const ModelParameters&, const ModelParameters&) = default;
};

// The largest lattice accepted: L^2 momenta must be countable in an int.
inline constexpr int MAX_LATTICE_SIZE = 1 << 15;

// Throws std::invalid_argument naming the field and its value when a double
// is not finite, lattice_size is outside 1 .. MAX_LATTICE_SIZE, or beta <= 0.
// Every function below validates its parameters this way, and refuses a
// momentum or frequency that is NaN or infinite (std::invalid_argument naming
// it; the fixed-size functions of classic/model.hpp take any value); none of
// them ends the process or returns a number computed from invalid input.
void validate(const ModelParameters& parameters);

// What the Lindhard sum does with a term whose denominator vanishes.
//  - drop: a term whose denominator z - eps(k+q) + eps(k) is exactly (0, 0) is
//    skipped. This is classic/model.hpp's rule. At z = 0 it makes the static
//    response depend on whether cos rounds two degenerate energies to the same
//    double (see docs/physics.md).
//  - limit: at z = 0 a term whose two energies agree to rounding is replaced
//    by its limit -f'(eps) = beta f (1 - f), the intraband (Fermi-surface)
//    contribution that the static response and the Stoner criterion need.
//    "Agree to rounding" means |eps(k+q) - eps(k)| <= 64 eps_mach W, with W the
//    band's scale 4|t| + 4|t'| + |offset| + |mu|: each energy carries a few
//    ulps of W from its two cosines, so pairs equal in exact arithmetic differ
//    by far less than this, while a genuine difference on any lattice below
//    MAX_LATTICE_SIZE is of the order W/L^2 or more (the closest distinct
//    cosines differ by ~ (2 pi/L)^2/2), far above it. Away from z = 0 both
//    policies give the same terms.
// The functions below default to limit, the physical static response; the
// built-in 8 x 8 functions of classic/model.hpp keep drop.
enum class DegenerateTerms { drop, limit };

[[nodiscard]] double band_energy(const ModelParameters& parameters, double kx, double ky);

// 1 / (exp(beta e) + 1).
[[nodiscard]] double fermi_function(const ModelParameters& parameters, double energy);

// G0(k, z) = 1 / (z - eps(k)); a zero divisor gives a non-finite value.
[[nodiscard]] std::complex<double> bare_green_function(const ModelParameters& parameters, double kx, double ky,
                                                       std::complex<double> z);

// chi0(q, z) = (1/L^2) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k)) over
// the L x L momenta, i outer, j inner, with eps(k+q) evaluated at cos(kx + qx)
// as classic/model.hpp does. No sign in front and no spin factor. Any complex z
// is accepted: Matsubara frequencies i nu_m, or omega + i delta just above the
// real axis (see real_axis_susceptibility).
[[nodiscard]] std::complex<double> bare_susceptibility(const ModelParameters& parameters, double qx, double qy,
                                                       std::complex<double> z,
                                                       DegenerateTerms degenerate = DegenerateTerms::limit);

// RPA spin response chi0 / (1 - U chi0): this library carries no spin factor,
// so the Stoner instability is U chi0 = 1 (codes with a factor 2 in chi0 have
// U chi0 = 2 there). A vanishing denominator is not guarded.
[[nodiscard]] std::complex<double> rpa_spin_susceptibility(const ModelParameters& parameters, double qx, double qy,
                                                           std::complex<double> z,
                                                           DegenerateTerms degenerate = DegenerateTerms::limit);

// RPA charge response chi0 / (1 + U chi0).
[[nodiscard]] std::complex<double> rpa_charge_susceptibility(const ModelParameters& parameters, double qx, double qy,
                                                             std::complex<double> z,
                                                             DegenerateTerms degenerate = DegenerateTerms::limit);

// The retarded response on the real axis, chi0(q, omega + i delta): the same
// finite sum at a complex frequency just above the axis. On a finite lattice
// the response is a sum of poles, so delta > 0 is the broadening that turns
// them into Lorentzians; delta must be positive and finite (invalid_argument
// otherwise), omega finite.
[[nodiscard]] std::complex<double> real_axis_susceptibility(const ModelParameters& parameters, double qx,
                                                            double qy, double omega, double delta);

// Im chi0(q, omega + i delta), the spectral part. With this library's sign
// (static chi0 > 0) it is >= 0 for omega > 0 and <= 0 for omega < 0: each
// excitation of energy eps(k+q) - eps(k) = omega > 0 has f(eps(k+q)) < f(eps(k))
// and contributes -pi [f(eps(k+q)) - f(eps(k))] delta(omega - ...) >= 0.
[[nodiscard]] double spectral_susceptibility(const ModelParameters& parameters, double qx, double qy, double omega,
                                             double delta);

}  // namespace lindhard
