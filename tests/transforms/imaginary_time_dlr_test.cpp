// The imaginary-time transforms of functions given on the compact basis,
// against the closed forms of a free level and of a bosonic pole.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/transforms/imaginary_time.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using Ld = long double;

struct Pole {
  Statistics statistics;
  double energy;
  const char* name;
};

// A level at `energy`: G(tau) = -exp(-e tau)(1 -+ n(e)), G(i w) = 1/(i w - e),
// n the Fermi (upper sign) or Bose function; in long double.
Ld pole_tau(const Pole& p, Ld beta, Ld tau) {
  const Ld e = p.energy;
  const Ld n = 1 / (std::exp(beta * e) + (p.statistics == Statistics::fermion ? 1 : -1));
  return -std::exp(-e * tau) * (p.statistics == Statistics::fermion ? 1 - n : 1 + n);
}

std::complex<Ld> pole_freq(const Pole& p, Ld beta, long long n) {
  const Ld w = Ld(p.statistics == Statistics::fermion ? 2 * n + 1 : 2 * n) * std::numbers::pi_v<Ld> / beta;
  return Ld(1) / std::complex<Ld>(-Ld(p.energy), w);
}

TEST(ImaginaryTimeDlr, PolesGoBothWaysToTheBasisTolerance) {
  const double beta = 37.3, epsilon = 1e-12;
  const Dlr basis(60.0, epsilon);  // beta |e| below 60 for both poles
  for (const Pole& p : {Pole{Statistics::fermion, 0.7, "fermion"}, Pole{Statistics::boson, -0.45, "boson"}}) {
    SCOPED_TRACE(p.name);
    // The spectral weight behind G(tau) = sum c K: 1 for the level, 1/|tanh|
    // for the bosonic pole, which scales what the basis promises.
    const double weight =
        p.statistics == Statistics::fermion ? 1.0 : 1.0 / std::abs(std::tanh(0.5 * beta * p.energy));
    std::vector<complex> tau_values;
    for (const double t : basis.times()) tau_values.push_back(double(pole_tau(p, beta, beta * t)));
    std::vector<complex> freq(101);
    dlr_tau_to_freq(basis, tau_values, freq, beta, p.statistics);
    double worst = 0;
    for (std::size_t j = 0; j < freq.size(); ++j)
      worst = std::max(worst, double(std::abs(std::complex<Ld>(freq[j]) - pole_freq(p, beta, (long long)j - 50))));
    // G(i w) carries the factor beta of the integral over [0, beta].
    // The transforms work in long double; where its digits are missing
    // (valgrind) the promise widens by as many.
    EXPECT_LE(worst, 20 * epsilon * weight * beta * test::long_double_slack()) << "to frequencies";

    std::vector<complex> node_values;
    for (const long long n : basis.matsubara_nodes(p.statistics)) node_values.push_back(complex(pole_freq(p, beta, n)));
    std::vector<complex> times(64);
    dlr_freq_to_tau(basis, node_values, times, beta, p.statistics);
    double worst_t = 0;
    for (std::size_t l = 0; l < times.size(); ++l) {
      const Ld tau = Ld(beta) * Ld(l) / Ld(times.size());
      worst_t = std::max(worst_t, double(std::abs(std::complex<Ld>(times[l]) - pole_tau(p, beta, tau))));
    }
    EXPECT_LE(worst_t, 200 * epsilon * weight * test::long_double_slack()) << "to times";
  }
}

TEST(ImaginaryTimeDlr, RefusesAWrongCountOrBeta) {
  const Dlr basis(20.0, 1e-8);
  std::vector<complex> right(basis.rank()), wrong(basis.rank() - 1), out(8);
  EXPECT_THROW(dlr_tau_to_freq(basis, wrong, out, 2.0, Statistics::fermion), std::invalid_argument);
  EXPECT_THROW(dlr_freq_to_tau(basis, wrong, out, 2.0, Statistics::boson), std::invalid_argument);
  EXPECT_THROW(dlr_tau_to_freq(basis, right, out, 0.0, Statistics::fermion), std::invalid_argument);
  EXPECT_THROW(dlr_freq_to_tau(basis, right, out, NAN, Statistics::boson), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
