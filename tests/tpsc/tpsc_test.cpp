// TPSC against TRIQS/TPRF's published square-lattice values (solved, not
// tuned), its sum rules and self-energy against direct Matsubara sums in
// long double on a small lattice, the particle-hole map for n > 1, the
// trace identity of level 2, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/tpsc/tpsc.hpp>

namespace lindhard {
namespace {

using Ld = long double;
using Cl = std::complex<Ld>;

BandModel square(int l, double t_next, double beta, double u) {
  ModelParameters p;
  p.lattice_size = l;
  p.beta = beta;
  p.hubbard_u = u;
  p.hopping = -1.0;  // eps = -2 (cos kx + cos ky): t = 1 in the cuprate convention
  p.next_hopping = t_next;
  p.energy_offset = 0.0;
  return band_model(p);
}

// TRIQS/TPRF's TPSC test (square lattice, nearest-neighbour t = 1, U = 2,
// n = 1, beta = 2.5, 128 x 128).
TEST(Tpsc, MatchesTprfReferenceOnTheSquareLattice) {
  TpscOptions options;
  options.density = 1.0;
  const Tpsc tpsc(square(128, 0.0, 2.5, 2.0), options);
  EXPECT_NEAR(tpsc.spin_vertex(), 1.5104441009131098, 1e-9);
  EXPECT_NEAR(tpsc.charge_vertex(), 3.597697989091686, 1e-9);
  EXPECT_NEAR(tpsc.double_occupancy(), 0.1888055126141387, 1e-9);
  EXPECT_LE(std::abs(tpsc.sum_rule_residuals()[0]), 1e-10);
  EXPECT_LE(std::abs(tpsc.sum_rule_residuals()[1]), 1e-10);
  // Level 2: the trace identity, and at half filling on a bipartite lattice mu2 = mu1 = 0.
  const double n = tpsc.density(), u = 2.0;
  EXPECT_NEAR(tpsc.trace_sigma_g1(), u * tpsc.double_occupancy() - u * n * n / 4.0, 1e-10);
  EXPECT_NEAR(tpsc.chemical_potential_level2(), 0.0, 1e-9);
}

// chi0 (per spin, the library's sign) by the direct zone sum in long double.
Cl chi0_direct(const BandModel& m, int qx, int qy, long long mm) {
  const int l = m.band.extents()[0];
  const auto e = m.band.energies();
  const Ld beta = m.beta, mu = m.chemical_potential;
  const Cl z(0.0L, 2.0L * std::numbers::pi_v<Ld> * Ld(mm) / beta);
  auto f = [&](Ld x) { return 1.0L / (std::exp(beta * (x - mu)) + 1.0L); };
  Cl sum = 0.0L;
  for (int x = 0; x < l; ++x)
    for (int y = 0; y < l; ++y) {
      const Ld a = e[std::size_t(x * l + y)], b = e[std::size_t(((x + qx) % l) * l + (y + qy) % l)];
      const Ld d = b - a;
      if (mm == 0 && std::abs(d) < 1e-12L) {
        sum += beta * f(a) * (1.0L - f(a));
      } else {
        sum += (f(b) - f(a)) / (z - d);
      }
    }
  return sum / Ld(l * l);
}

// (T/N) sum_{q,m} of chi1/(1 - s chi1) - chi1 summed directly to |m| = M with
// the m^-4 tail of the last terms added, plus T sum_m chi1 = 2 (1/N)^2
// sum_{k,q} f_k (1 - f_{k+q}) exactly.
Ld local_sum_direct(const BandModel& m, Ld s) {
  const int l = m.band.extents()[0];
  const auto e = m.band.energies();
  const Ld beta = m.beta, mu = m.chemical_potential;
  auto f = [&](Ld x) { return 1.0L / (std::exp(beta * (x - mu)) + 1.0L); };
  Ld total = 0.0L;
  for (std::size_t a = 0; a < e.size(); ++a)
    for (std::size_t b = 0; b < e.size(); ++b) total += 2.0L * f(e[a]) * (1.0L - f(e[b]));
  total /= Ld(e.size() * e.size());
  const long long top = 3000;
  Ld rest = 0.0L, last = 0.0L;
  for (int qx = 0; qx < l; ++qx)
    for (int qy = 0; qy < l; ++qy)
      for (long long mm = -top; mm <= top; ++mm) {
        const Cl chi1 = 2.0L * chi0_direct(m, qx, qy, mm);
        const Ld term = (chi1 / (1.0L - s * chi1) - chi1).real();
        rest += term;
        if (mm == top) last += term;
      }
  // Beyond M the terms fall as m^-4: sum_{m>M} (M/m)^4 ~ M/3 - 1/2 - ..., both signs.
  const Ld tail = 2.0L * last * (Ld(top) / 3.0L - 0.5L + 1.0L / (3.0L * Ld(top)));
  return total + (rest + tail) / (beta * Ld(l * l));
}

TEST(Tpsc, SumRulesHoldAgainstDirectMatsubaraSums) {
  BandModel m = square(6, 0.23, 3.7, 2.7);
  TpscOptions options;
  options.density = 0.83;
  options.level2 = false;
  const Tpsc tpsc(m, options);
  const double n = 0.83, d = tpsc.double_occupancy();
  EXPECT_NEAR(d, tpsc.spin_vertex() * n * n / (4.0 * 2.7), 1e-15);
  const Ld spin = local_sum_direct(tpsc.model(), 0.5L * tpsc.spin_vertex());
  const Ld charge = local_sum_direct(tpsc.model(), -0.5L * tpsc.charge_vertex());
  EXPECT_NEAR(double(spin), n - 2 * d, 1e-10);
  EXPECT_NEAR(double(charge), n + 2 * d - n * n, 1e-10);
  EXPECT_LE(std::abs(tpsc.sum_rule_residuals()[0]), 1e-12);
  EXPECT_LE(std::abs(tpsc.sum_rule_residuals()[1]), 1e-12);
}

// On the bipartite square lattice chi0 at n and at 2 - n is the same, so the
// vertices are, and D moves by n - 1 (D_holes = 1 - n + D).
TEST(Tpsc, ParticleHoleSymmetryAboveHalfFilling) {
  const BandModel m = square(10, 0.0, 3.1, 2.3);
  TpscOptions below, above;
  below.density = 0.86;
  above.density = 1.14;
  below.level2 = above.level2 = false;
  const Tpsc a(m, below), b(m, above);
  EXPECT_NEAR(a.spin_vertex(), b.spin_vertex(), 1e-10);
  EXPECT_NEAR(a.charge_vertex(), b.charge_vertex(), 1e-10);
  EXPECT_NEAR(b.double_occupancy(), a.double_occupancy() + 0.14, 1e-10);
  EXPECT_LE(std::abs(b.sum_rule_residuals()[0]), 1e-12);
}

// Sigma(k, i w_n) by the direct double sum over q and |m| <= M (the terms
// fall as m^-3: the truncation is below 1e-7 at this M).
TEST(Tpsc, SelfEnergyAgainstDirectSums) {
  const BandModel m = square(4, -0.31, 1.9, 1.7);
  TpscOptions options;
  options.density = 0.77;
  const Tpsc tpsc(m, options);
  const BandModel& g = tpsc.model();
  const auto e = g.band.energies();
  const Ld beta = g.beta, mu = g.chemical_potential;
  const long long top = 4000;
  for (const long long n : {0LL, 3LL, -2LL}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<std::complex<double>> sigma = tpsc.self_energy(n);
    const int kx = 1, ky = 2;
    Cl sum = 0.0L;
    for (int qx = 0; qx < 4; ++qx)
      for (int qy = 0; qy < 4; ++qy)
        for (long long mm = -top; mm <= top; ++mm) {
          const Cl chi1 = 2.0L * chi0_direct(g, qx, qy, mm);
          const Cl v = 3.0L * Ld(tpsc.spin_vertex()) * chi1 / (1.0L - 0.5L * Ld(tpsc.spin_vertex()) * chi1) +
                       Ld(tpsc.charge_vertex()) * chi1 / (1.0L + 0.5L * Ld(tpsc.charge_vertex()) * chi1);
          const Ld xi = e[std::size_t(((kx + qx) % 4) * 4 + (ky + qy) % 4)] - mu;
          const Cl w(0.0L, std::numbers::pi_v<Ld> * Ld(2 * (n + mm) + 1) / beta);
          sum += v / (w - xi);
        }
    sum *= Ld(g.hubbard_u) / (8.0L * beta * 16.0L);
    const std::complex<double> got = sigma[std::size_t(kx * 4 + ky)];
    EXPECT_NEAR(got.real(), double(sum.real()), 1e-6);
    EXPECT_NEAR(got.imag(), double(sum.imag()), 1e-6);
  }
  const double n = 0.77, u = 1.7;
  EXPECT_NEAR(tpsc.trace_sigma_g1(), u * tpsc.double_occupancy() - u * n * n / 4.0, 1e-10);

  // mu2 gives G2 the density n: the direct Matsubara sum of G2 - G0 (G0 at
  // the same mu2, whose density is the Fermi function), which falls as
  // w^-3 with an odd leading term, so the symmetric sum's tail is O(M^-3).
  const Ld mu2 = tpsc.chemical_potential_level2();
  Ld density = 0.0L;
  for (std::size_t k = 0; k < 16; ++k) density += 1.0L / (std::exp(beta * (Ld(e[k]) - mu2)) + 1.0L);
  for (long long m = -2000; m < 2000; ++m) {
    const std::vector<std::complex<double>> sigma = tpsc.self_energy(m);
    const Cl w(0.0L, std::numbers::pi_v<Ld> * Ld(2 * m + 1) / beta);
    for (std::size_t k = 0; k < 16; ++k) {
      const Cl g0 = 1.0L / (w - (Ld(e[k]) - mu2));
      const Cl g2 = 1.0L / (w - (Ld(e[k]) - mu2) - Cl(sigma[k]));
      density += (g2 - g0).real() / beta;
    }
  }
  EXPECT_NEAR(double(2.0L * density / 16.0L), n, 1e-9);
}

TEST(Tpsc, RefusesBadInputByName) {
  struct Case {
    const char* name;
    double u;
    double density;
    const char* field;
  } cases[] = {
      {"U zero", 0.0, 0.9, "hubbard_u"},  {"U negative", -1.0, 0.9, "hubbard_u"},
      {"n zero", 2.0, 0.0, "density"},    {"n two", 2.0, 2.0, "density"},
      {"n NaN", 2.0, std::nan(""), "density"}, {"n negative", 2.0, -0.3, "density"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TpscOptions options;
    options.density = c.density;
    try {
      const Tpsc tpsc(square(6, 0.0, 2.0, c.u), options);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.field), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace lindhard
