#include <lindhard/classic/model.hpp>

#include <lindhard/model/parametric.hpp>

namespace lindhard {

namespace {

// The built-in model is the default parameter set; these pin the two together.
constexpr ModelParameters built_in{};
static_assert(built_in.lattice_size == 8 && double(built_in.lattice_size) == LATTICE_SIZE &&
              double(built_in.lattice_size) * built_in.lattice_size == NUM_SITES);
static_assert(built_in.beta == beta && built_in.hubbard_u == HUBBARD_U && built_in.hopping == HOPPING &&
              built_in.next_hopping == 0.0 && built_in.energy_offset == ENERGY_OFFSET &&
              built_in.chemical_potential == CHEMICAL_POTENTIAL);
static_assert(LATTICE_CONSTANT == 1.0, "the parametric band takes the lattice constant as its unit of length");

}  // namespace

double band_energy(double kx, double ky) { return band_energy(built_in, kx, ky); }

double fermi_function(double energy) { return fermi_function(built_in, energy); }

std::complex<double> bare_green_function(double kx, double ky, std::complex<double> z) {
  return bare_green_function(built_in, kx, ky, z);
}

std::complex<double> bare_susceptibility(double qx, double qy, std::complex<double> z) {
  return bare_susceptibility(built_in, qx, qy, z, DegenerateTerms::drop);
}

std::complex<double> rpa_spin_susceptibility(double qx, double qy, std::complex<double> z) {
  return rpa_spin_susceptibility(built_in, qx, qy, z, DegenerateTerms::drop);
}

std::complex<double> rpa_charge_susceptibility(double qx, double qy, std::complex<double> z) {
  return rpa_charge_susceptibility(built_in, qx, qy, z, DegenerateTerms::drop);
}

}  // namespace lindhard
