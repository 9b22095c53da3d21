// The continuation of chi0 in the built-in types, which every build has:
// against the long-double oracle, which shares no code with the library, and
// against the closed form it must reproduce, a rational function with one pole
// per distinct excitation energy.
#include <lindhard/studies/continued_response.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include <lindhard/continuation/pade_fraction.hpp>

#include "model/lindhard_oracle.hpp"
#include "support/check.hpp"
#include "studies/continuation_support.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

// A band with every term switched on and a temperature away from 1, so that
// a wrong factor of beta, t' or the offset shows.
ModelParameters skewed() {
  ModelParameters p;
  p.lattice_size = 4;
  p.beta = 2.5;
  p.hopping = -1.0;
  p.next_hopping = -0.3;
  p.energy_offset = 0.2;
  p.chemical_potential = -0.1;
  return p;
}

using test::half_filled;
using test::real_axis;

// Distinct excitation energies e(k+q) - e(k) that carry weight, counted on
// the oracle's exact momenta: chi0 is a [P-1/P] rational function, which 2P
// points determine.
int distinct_excitations(const ModelParameters& p, long qi, long qj) {
  std::vector<long double> energies;
  for (long i = 0; i < p.lattice_size; ++i) {
    for (long j = 0; j < p.lattice_size; ++j) {
      const long double e_k = test::lattice_band_ld(p, i, j);
      const long double e_kq = test::lattice_band_ld(p, i + qi, j + qj);
      if (std::abs(test::fermi_ld(p, e_kq) - test::fermi_ld(p, e_k)) > 1e-12L) energies.push_back(e_kq - e_k);
    }
  }
  std::sort(energies.begin(), energies.end());
  int count = 0;
  for (std::size_t i = 0; i < energies.size(); ++i) {
    if (i == 0 || energies[i] - energies[i - 1] > 1e-9L) ++count;
  }
  return count;
}

// With 2P points the fraction is chi0 itself, off the Matsubara axis too: what
// is left is what the data and the fit lose in the type, here at 2P = 8 points
// (measured 2.7e-10 in double, 8.2e-14 in long double: the conditioning of
// points on one line costs some 6 digits of either). The bounds leave a
// factor of ~30, and are far below the O(1) of two points too few.
TEST(ContinuedChi0Builtin, ReproducesTheRationalChi0InEitherType) {
  const ModelParameters p = skewed();
  const long qi = 2, qj = 2;
  const double qx = qi * (2 * pi / p.lattice_size), qy = qj * (2 * pi / p.lattice_size);
  const int poles = distinct_excitations(p, qi, qj);
  ASSERT_EQ(poles, 4);  // the bounds below rely on it
  const auto w = real_axis(6, 61, 0.1);
  struct Case {
    const char* type;
    ContinuedResponse (*run)(const ModelParameters&, double, double, int, std::span<const complex>);
    int bits;
    double bound;
  };
  const Case cases[] = {{"double", &continued_chi0<double>, 53, 1e-8},
                        {"long double", &continued_chi0<long double>, std::numeric_limits<long double>::digits,
                         3e-12}};  // 64 bits on x86, 113 on aarch64
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ContinuedResponse r = c.run(p, qx, qy, 2 * poles, w);
    EXPECT_EQ(r.precision_bits, c.bits);
    EXPECT_EQ(r.exact_precision_bits, std::numeric_limits<long double>::digits);
    EXPECT_EQ(r.n_points, 2 * poles);
    ASSERT_EQ(r.continued.size(), w.size());
    double worst = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const auto oracle = test::chi0_ld(p, qi, qj, std::complex<long double>(w[i]), false);
      const complex expected(static_cast<double>(oracle.value.real()), static_cast<double>(oracle.value.imag()));
      // The reference side is the same sum in long double, rounded to double.
      EXPECT_LE(std::abs(r.exact[i] - expected), 64 * std::numeric_limits<double>::epsilon() *
                                                      static_cast<double>(oracle.magnitude))
          << i;
      worst = std::max(worst, std::abs(r.continued[i] - expected));
    }
    EXPECT_LT(worst, c.bound * (c.bits > 53 ? test::long_double_slack() : 1.0));
    // The library's figure against its own reference, which is the oracle's
    // sum to rounding.
    EXPECT_NEAR(r.max_error, worst, 1e-14);
    EXPECT_TRUE(r.causality_violations.empty());
    // Too few points cannot hold every pole, in any type.
    EXPECT_GT(c.run(p, qx, qy, 2 * poles - 2, w).max_error, 0.1);
  }
}

// The causality check needs no reference, and holds in double as in any
// precision: the long fit in double is off by O(1) and shows it.
TEST(ContinuedChi0Builtin, DoubleDataBreakCausalityAndItIsReported) {
  const ModelParameters p = half_filled(8, 10);
  const auto w = real_axis(8, 41, 0.05);
  const auto r = continued_chi0<double>(p, pi, pi, 32, w);
  EXPECT_GT(r.max_error, 0.1);
  EXPECT_FALSE(r.causality_violations.empty());
  for (const std::size_t i : r.causality_violations) {
    ASSERT_LT(i, w.size());
    EXPECT_LT(w[i].real() * r.continued[i].imag(), 0) << i;
  }
}

// The precision in bits picks the type: the very same results.
TEST(ContinuedChi0Builtin, PrecisionInBitsPicksTheType) {
  const ModelParameters p = skewed();
  const std::vector<complex> w = {{1.0, 0.1}, {-2.0, 0.1}, {0.5, 0.3}};
  const auto same = [](const ContinuedResponse& a, const ContinuedResponse& b) {
    return a.continued == b.continued && a.exact == b.exact && a.max_error == b.max_error &&
           a.l1_error == b.l1_error && a.precision_bits == b.precision_bits &&
           a.coefficient_count == b.coefficient_count;
  };
  EXPECT_TRUE(same(continued_chi0_builtin(p, pi / 3, pi, 6, 53, w), continued_chi0<double>(p, pi / 3, pi, 6, w)));
  EXPECT_TRUE(
      same(continued_chi0_builtin(p, pi / 3, pi, 6, 64, w), continued_chi0<long double>(p, pi / 3, pi, 6, w)));
}

TEST(ContinuedChi0Builtin, InvalidInputIsRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<complex> w = {{0.5, 0.05}};
  const std::vector<complex> bad_w = {{0.5, 0.05}, {0.1, nan}};
  ModelParameters bad_beta = skewed();
  bad_beta.beta = 0;
  struct Case {
    const char* name;
    ModelParameters p;
    double qy;
    int n, bits;
    std::vector<complex> w;
    std::vector<const char*> message;
  };
  const std::vector<Case> cases = {
      {"beta", bad_beta, pi, 4, 53, w, {"beta"}},
      {"q", skewed(), nan, 4, 64, w, {"q = (0.5, nan) is not finite"}},
      {"no points", skewed(), pi, 0, 53, w, {"n_points = 0"}},
      {"too many points", skewed(), pi, CONTINUATION_MAX_POINTS + 1, 64, w, {"n_points = 1025"}},
      {"w", skewed(), pi, 4, 53, bad_w, {"w[1] = (0.1, nan) is not finite"}},
      {"precision low", skewed(), pi, 4, 52, w, {"precision_bits = 52", "53 .. 4096"}},
      {"precision high", skewed(), pi, 4, 4097, w, {"precision_bits = 4097"}},
      // Above 64 bits is MPFR's, which this entry point does not have.
      {"precision 65", skewed(), pi, 4, 65, w, {"precision_bits = 65", "MPFR"}},
      {"precision 128", skewed(), pi, 4, 128, w, {"precision_bits = 128", "MPFR"}},
      {"precision 54", skewed(), pi, 4, 54, w, {"precision_bits = 54", "MPFR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)continued_chi0_builtin(c.p, 0.5, c.qy, c.n, c.bits, c.w);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      for (const char* part : c.message) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
  // No w at all is no error: nothing to continue to.
  const auto none = continued_chi0<double>(skewed(), 0.5, pi, 4, {});
  EXPECT_TRUE(none.continued.empty());
  EXPECT_EQ(none.max_error, 0.0);
  EXPECT_EQ(none.l1_error, 0.0);
}

}  // namespace
}  // namespace lindhard

namespace lindhard {
namespace {

// The progress of the continuation: one call per lattice sum, in order, the
// data first (chi0(q, 0) too on the Nevanlinna path), then the exact sum at
// each w, the last call at the total; and the same result with it as without.
TEST(ContinuedChi0, ProgressCountsEveryLatticeSum) {
  const ModelParameters p = skewed();
  const std::vector<complex> w = {{-1.0, 0.05}, {0.2, 0.05}, {1.5, 0.05}, {2.5, 0.1}, {0.0, 0.3}};
  for (const bool nevanlinna : {false, true}) {
    SCOPED_TRACE(nevanlinna);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const ContinuationProgress progress = [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
    const ContinuedResponse with = nevanlinna ? nevanlinna_chi0_builtin(p, 0.5, 1.0, 6, 64, w, progress)
                                              : continued_chi0_builtin(p, 0.5, 1.0, 6, 64, w, progress);
    const ContinuedResponse without = nevanlinna ? nevanlinna_chi0_builtin(p, 0.5, 1.0, 6, 64, w)
                                                 : continued_chi0_builtin(p, 0.5, 1.0, 6, 64, w);
    const std::size_t total = 6 + (nevanlinna ? 1 : 0) + w.size();
    ASSERT_EQ(calls.size(), total);
    for (std::size_t k = 0; k < total; ++k) EXPECT_EQ(calls[k], std::make_pair(k + 1, total)) << k;
    ASSERT_EQ(with.continued.size(), without.continued.size());
    EXPECT_EQ(std::memcmp(with.continued.data(), without.continued.data(), w.size() * sizeof(complex)), 0);
    EXPECT_EQ(std::memcmp(with.exact.data(), without.exact.data(), w.size() * sizeof(complex)), 0);
  }
}

}  // namespace
}  // namespace lindhard
