// The original fixed-size interface of the model, kept bit for bit over the
// typed core (model/parametric.hpp): one tight-binding band on the 8 x 8 square
// lattice at beta = 1 and U = 2, as named constants and global values, and the
// bare and RPA particle-hole susceptibilities of that one model.
#pragma once

#include <complex>

// PI comes from the model itself, which forms every lattice's momenta from it.
#include <lindhard/model/constants.hpp>

namespace lindhard {

inline constexpr double LATTICE_SIZE = 8.0;
// The normalisation of every lattice sum; deliberately its own constant rather
// than LATTICE_SIZE squared.
inline constexpr double NUM_SITES = 64.0;
inline constexpr double LATTICE_CONSTANT = 1.0;
inline constexpr double BOLTZMANN_CONSTANT = 1.0;
inline constexpr double TEMPERATURE = 1.0;
inline constexpr double HOPPING = -1.0;
inline constexpr double ENERGY_OFFSET = 3.0;
inline constexpr double CHEMICAL_POTENTIAL = 0.0;
inline constexpr double HUBBARD_U = 2.0;

// Derived once and never changed. They are constant-initialised, so they hold
// their values before any code runs, static initialisers included.
inline constexpr std::complex<double> imaginary_unit{0.0, 1.0};
inline constexpr double beta = 1.0 / (TEMPERATURE * BOLTZMANN_CONSTANT);
inline constexpr double momentum_step = (2.0 * PI) / (LATTICE_SIZE * LATTICE_CONSTANT);

// Band energy eps(k) = 2t (cos kx a + cos ky a) + 3 - mu; with the built-in
// parameters -2 (cos kx + cos ky) + 3, from -1 at (0, 0) to 7 at (pi, pi).
// Any finite momentum is accepted; the band is periodic, nothing is folded.
[[nodiscard]] double band_energy(double kx, double ky);

// Fermi occupation 1 / (exp(beta e) + 1).
[[nodiscard]] double fermi_function(double energy);

// G0(k, z) = 1 / (z - eps(k)) at any complex frequency z. At z = (eps, 0) the
// complex division by zero is not guarded; its non-finite value is returned.
[[nodiscard]] std::complex<double> bare_green_function(double kx, double ky, std::complex<double> z);

// Lindhard bubble chi0(q, z) = (1/64) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k))
// over the 8 x 8 momenta k = (i, j) * momentum_step, i outer, j inner. No sign
// in front and no spin factor. A term whose denominator is exactly (0, 0) is
// dropped, not replaced by its limit.
// The static case z = 0 is not the limit z -> 0: pairs of momenta degenerate in
// exact arithmetic cancel in the denominator only up to how cos rounds, so such
// a term is either dropped or a quotient of two rounding errors, and the value
// jumps between z = 0 and z = 1e-12 (docs/physics.md, "The static case"). For
// the static response use the parametric overload of model/parametric.hpp with
// DegenerateTerms::limit, which puts -f'(eps) = beta f (1 - f) in their place.
[[nodiscard]] std::complex<double> bare_susceptibility(double qx, double qy, std::complex<double> z);

// RPA spin response chi0 / (1 - U chi0). A vanishing denominator is not
// guarded.
[[nodiscard]] std::complex<double> rpa_spin_susceptibility(double qx, double qy, std::complex<double> z);

// RPA charge response chi0 / (1 + U chi0). A vanishing denominator is not
// guarded.
[[nodiscard]] std::complex<double> rpa_charge_susceptibility(double qx, double qy, std::complex<double> z);

}  // namespace lindhard
