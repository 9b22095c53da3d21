// The parametric model evaluated straight from its formulas in long double,
// with the momenta reduced exactly (2 pi m/L from the integer m): an oracle
// that shares no code and no rounding with the library.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include <lindhard/model/parametric.hpp>

namespace lindhard::test {

inline constexpr long double pi_ld = 3.141592653589793238462643383279502884L;

inline long double band_ld(const ModelParameters& p, long double kx, long double ky) {
  const long double cx = std::cos(kx), cy = std::cos(ky);
  return 2.0L * p.hopping * (cx + cy) + 4.0L * p.next_hopping * cx * cy + p.energy_offset - p.chemical_potential;
}

inline long double lattice_band_ld(const ModelParameters& p, long i, long j) {
  const long L = p.lattice_size;
  return band_ld(p, 2.0L * pi_ld * ((i % L + L) % L) / L, 2.0L * pi_ld * ((j % L + L) % L) / L);
}

inline long double fermi_ld(const ModelParameters& p, long double e) { return 1.0L / (std::exp(p.beta * e) + 1.0L); }

struct OracleSum {
  std::complex<long double> value;
  long double magnitude;  // (1/N) sum_k |term|: the scale rounding errors are measured against
};

// chi0 at q = (qi, qj) 2 pi/L. Terms with an exactly vanishing denominator
// (exact degeneracy at z = 0) take the limit beta f (1 - f) when `limit`,
// else are dropped; exact degeneracy is decided on the integer momenta's
// energies in long double with a tolerance far below any genuine gap.
inline OracleSum chi0_ld(const ModelParameters& p, long qi, long qj, std::complex<long double> z, bool limit) {
  const long L = p.lattice_size;
  OracleSum s{0, 0};
  for (long i = 0; i < L; ++i) {
    for (long j = 0; j < L; ++j) {
      const long double ek = lattice_band_ld(p, i, j);
      const long double ekq = lattice_band_ld(p, i + qi, j + qj);
      const long double fk = fermi_ld(p, ek), fkq = fermi_ld(p, ekq);
      std::complex<long double> term;
      if (z == std::complex<long double>(0) && std::abs(ekq - ek) < 1e-15L) {
        if (!limit) continue;
        term = p.beta * fk * (1.0L - fk);
      } else {
        term = (fkq - fk) / (z - (ekq - ek));
      }
      s.value += term;
      s.magnitude += std::abs(term);
    }
  }
  s.value /= static_cast<long double>(L * L);
  s.magnitude /= static_cast<long double>(L * L);
  return s;
}

}  // namespace lindhard::test
