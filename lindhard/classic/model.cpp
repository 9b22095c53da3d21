#include <lindhard/classic/model.hpp>

#include <limits>

#include <lindhard/model/constants.hpp>
#include <lindhard/model/lindhard_sum.hpp>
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

// The parametric functions refuse non-finite momenta and frequencies; these
// take any double, as they always have (NaN in, NaN out), through the same
// sums the parametric functions use, so with the same bits.
std::complex<double> bare_sum(double qx, double qy, std::complex<double> z) {
  return lattice_susceptibility<double>(built_in, PI, qx, qy, z, DegenerateTerms::drop,
                                        std::numeric_limits<double>::epsilon());
}

}  // namespace

double band_energy(double kx, double ky) { return band_energy_of<double>(built_in, kx, ky); }

double fermi_function(double energy) { return fermi_function(built_in, energy); }

std::complex<double> bare_green_function(double kx, double ky, std::complex<double> z) {
  return smith_divide(std::complex<double>{1.0, 0.0}, z - band_energy_of<double>(built_in, kx, ky));
}

std::complex<double> bare_susceptibility(double qx, double qy, std::complex<double> z) { return bare_sum(qx, qy, z); }

std::complex<double> rpa_spin_susceptibility(double qx, double qy, std::complex<double> z) {
  return rpa_spin_of<double>(built_in, bare_sum(qx, qy, z));
}

std::complex<double> rpa_charge_susceptibility(double qx, double qy, std::complex<double> z) {
  return rpa_charge_of<double>(built_in, bare_sum(qx, qy, z));
}

}  // namespace lindhard
