/*
 * Checked double entry points of the model: each function validates the parameters and every
 * momentum and frequency, throwing std::invalid_argument that names the field and prints its value
 * with shortest, then runs the templates of lindhard_sum.hpp at Real = double. The RPA functions
 * get their checks through bare_susceptibility. The real-axis functions check omega and delta
 * first, then take the same path with z = omega + i delta.
 */
#include <lindhard/model/parametric.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <lindhard/model/constants.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;
// The unit roundoff of double, passed to degenerate_tolerance, so the limit policy's half-width is
// 64 epsilon W.
constexpr double epsilon = std::numeric_limits<double>::epsilon();

// Builds messages such as "lindhard::ModelParameters: beta = -1 must be positive"; it never
// returns, so each check needs no else branch.
[[noreturn]] void reject(const char* field, double value, const char* requirement) {
  throw std::invalid_argument(std::string("lindhard::ModelParameters: ") + field + " = " + shortest(value) + " " +
                              requirement);
}

void require_finite(const char* field, double value) {
  if (!std::isfinite(value)) reject(field, value, "is not finite");
}

// A momentum or frequency that is NaN or infinite would give NaN (or a
// number of no meaning) without a word.
void require_finite_point(const char* function, const char* name, double value) {
  if (!std::isfinite(value)) {
    throw std::invalid_argument(std::string("lindhard::") + function + ": " + name + " = " + shortest(value) +
                                " is not finite");
  }
}

void require_finite_point(const char* function, const char* name, complex value) {
  if (!std::isfinite(value.real()) || !std::isfinite(value.imag())) {
    throw std::invalid_argument(std::string("lindhard::") + function + ": " + name + " = " + shortest(value) +
                                " is not finite");
  }
}

}  // namespace

void validate(const ModelParameters& p) {
  // Checked first and formatted with a stream, since lattice_size is an int rather than a double
  // for shortest.
  if (p.lattice_size < 1 || p.lattice_size > MAX_LATTICE_SIZE) {
    std::ostringstream message;
    message << "lindhard::ModelParameters: lattice_size = " << p.lattice_size << " is outside 1 .. "
            << MAX_LATTICE_SIZE;
    throw std::invalid_argument(message.str());
  }
  require_finite("beta", p.beta);
  // NaN and infinity are already refused above, so this catches zero and negative values, -0
  // included.
  if (!(p.beta > 0.0)) reject("beta", p.beta, "must be positive");
  require_finite("hubbard_u", p.hubbard_u);
  require_finite("hopping", p.hopping);
  require_finite("next_hopping", p.next_hopping);
  require_finite("energy_offset", p.energy_offset);
  require_finite("chemical_potential", p.chemical_potential);
}

double band_energy(const ModelParameters& p, double kx, double ky) {
  validate(p);
  require_finite_point("band_energy", "kx", kx);
  require_finite_point("band_energy", "ky", ky);
  return band_energy_of<double>(p, kx, ky);
}

double fermi_function(const ModelParameters& p, double energy) {
  validate(p);
  return fermi_of<double>(p, energy);
}

complex bare_green_function(const ModelParameters& p, double kx, double ky, complex z) {
  validate(p);
  require_finite_point("bare_green_function", "kx", kx);
  require_finite_point("bare_green_function", "ky", ky);
  require_finite_point("bare_green_function", "z", z);
  // complex minus real: only the real part of z moves.
  return smith_divide(complex{1.0, 0.0}, z - band_energy_of<double>(p, kx, ky));
}

// pi is passed as double's PI and epsilon as double's, so the sum and its tolerance are the double
// instance of lattice_susceptibility.
complex bare_susceptibility(const ModelParameters& p, double qx, double qy, complex z, DegenerateTerms degenerate) {
  validate(p);
  require_finite_point("bare_susceptibility", "qx", qx);
  require_finite_point("bare_susceptibility", "qy", qy);
  require_finite_point("bare_susceptibility", "z", z);
  return lattice_susceptibility<double>(p, PI, qx, qy, z, degenerate, epsilon);
}

complex rpa_spin_susceptibility(const ModelParameters& p, double qx, double qy, complex z,
                                DegenerateTerms degenerate) {
  // Validation happens inside bare_susceptibility before U is applied; a vanishing 1 - U chi0 is
  // passed to smith_divide unchecked.
  return rpa_spin_of<double>(p, bare_susceptibility(p, qx, qy, z, degenerate));
}

complex rpa_charge_susceptibility(const ModelParameters& p, double qx, double qy, complex z,
                                  DegenerateTerms degenerate) {
  return rpa_charge_of<double>(p, bare_susceptibility(p, qx, qy, z, degenerate));
}

complex real_axis_susceptibility(const ModelParameters& p, double qx, double qy, double omega, double delta) {
  if (!std::isfinite(omega)) {
    throw std::invalid_argument("lindhard::real_axis_susceptibility: omega = " + shortest(omega) +
                                " is not finite");
  }
  // Written as !(delta > 0) so that NaN, whose comparisons are all false, is refused too; isfinite
  // then refuses +infinity.
  if (!(delta > 0.0) || !std::isfinite(delta)) {
    throw std::invalid_argument("lindhard::real_axis_susceptibility: delta = " + shortest(delta) +
                                " must be positive and finite");
  }
  // With delta > 0, z is never 0, so the degenerate-term policy has no effect and drop gives the
  // same terms as limit.
  return bare_susceptibility(p, qx, qy, complex{omega, delta}, DegenerateTerms::drop);
}

double spectral_susceptibility(const ModelParameters& p, double qx, double qy, double omega, double delta) {
  // Only the imaginary part is kept; every check comes from real_axis_susceptibility.
  return real_axis_susceptibility(p, qx, qy, omega, delta).imag();
}

}  // namespace lindhard
