// The compact basis on its own: poles and sums of poles represented to the
// tolerance in time and in both Matsubara statistics, fits from either side,
// the published ranks, and the node set pinned bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/dlr/dlr.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;
using Ld = long double;

// The kernel and its transforms in long double, written from their
// definitions: the oracle for a pole at w.
Ld kernel_ld(Ld tau, Ld w) { return std::exp(-w * tau) / (1 + std::exp(-w)); }

std::complex<Ld> transform_ld(Statistics s, long long n, Ld w) {
  const Ld pi = std::numbers::pi_v<Ld>;
  if (s == Statistics::fermion) return Ld(1) / std::complex<Ld>(w, -Ld(2 * n + 1) * pi);
  if (n == 0 && w == 0) return Ld(0.5);
  return std::tanh(w / 2) / std::complex<Ld>(w, -Ld(2 * n) * pi);
}

struct Poles {
  std::vector<double> at;
  std::vector<double> weight;  // sum of |weight| = 1
};

Poles random_poles(double cutoff, int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> where(-cutoff, cutoff), how(0.1, 1.0);
  Poles p;
  double total = 0;
  for (int i = 0; i < count; ++i) {
    // Half of them near zero, where the kernel changes fastest in w.
    p.at.push_back(i % 2 ? where(rng) : where(rng) / cutoff * 2.385);
    p.weight.push_back(how(rng));
    total += p.weight.back();
  }
  for (double& w : p.weight) w /= total;
  return p;
}

struct Case {
  double cutoff, epsilon;
};

const Case cases[] = {{10.0, 1e-8}, {100.0, 1e-10}, {1000.0, 1e-12}, {400.0, 1e-14}};

// How far a fit of poles strays, in units of epsilon: in time on a dense grid
// that reaches into the ends, in Matsubara frequency at indices up to 1e4.
// The representation promises epsilon for spectral weight 1; the
// interpolation at the nodes adds the growth of the r x r solve, a small
// factor for nodes chosen by pivoting.
constexpr double allowed = 20.0;

TEST(Dlr, PolesAndSumsOfPolesFromTimeNodesToTheTolerance) {
  for (const Case& c : cases) {
    const Dlr basis(c.cutoff, c.epsilon);
    for (const int count : {1, 7}) {
      for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("cutoff " + std::to_string(c.cutoff) + " eps " + std::to_string(c.epsilon) + " poles " +
                     std::to_string(count) + " seed " + std::to_string(seed));
        const Poles p = random_poles(c.cutoff, count, seed);
        auto exact_time = [&](double tau) {
          Ld s = 0;
          for (std::size_t i = 0; i < p.at.size(); ++i) s += p.weight[i] * kernel_ld(tau, p.at[i]);
          return s;
        };
        std::vector<complex> values, coefficients(basis.rank());
        for (const double tau : basis.times()) values.push_back(double(exact_time(tau)));
        basis.fit_times(values, coefficients);
        double worst = 0;
        for (int i = 0; i <= 2000; ++i) {
          // Points crowd toward both ends, where the kernel is steepest.
          const double x = double(i) / 2000.0, tau = x * x * (3 - 2 * x);
          worst = std::max(worst, double(std::abs(std::complex<Ld>(basis.evaluate_time(coefficients, tau)) - exact_time(tau))));
        }
        EXPECT_LE(worst, allowed * c.epsilon) << "time";
        for (const Statistics s : {Statistics::fermion, Statistics::boson}) {
          double worst_n = 0;
          for (const long long n : {0LL, 1LL, -1LL, 2LL, 7LL, -30LL, 100LL, -999LL, 10000LL}) {
            std::complex<Ld> exact = 0;
            for (std::size_t i = 0; i < p.at.size(); ++i) exact += Ld(p.weight[i]) * transform_ld(s, n, p.at[i]);
            worst_n = std::max(worst_n, double(std::abs(std::complex<Ld>(basis.evaluate_matsubara(s, coefficients, n)) - exact)));
          }
          EXPECT_LE(worst_n, allowed * c.epsilon) << (s == Statistics::fermion ? "fermions" : "bosons");
        }
      }
    }
  }
}

TEST(Dlr, FitsFromMatsubaraNodesGiveTheTimes) {
  for (const Case& c : cases) {
    const Dlr basis(c.cutoff, c.epsilon);
    const Poles p = random_poles(c.cutoff, 5, 11);
    for (const Statistics s : {Statistics::fermion, Statistics::boson}) {
      SCOPED_TRACE("cutoff " + std::to_string(c.cutoff) + (s == Statistics::fermion ? " fermions" : " bosons"));
      const std::vector<long long> nodes = basis.matsubara_nodes(s);
      ASSERT_EQ(nodes.size(), basis.rank());
      std::vector<complex> values, coefficients(basis.rank());
      for (const long long n : nodes) {
        std::complex<Ld> v = 0;
        for (std::size_t i = 0; i < p.at.size(); ++i) v += Ld(p.weight[i]) * transform_ld(s, n, p.at[i]);
        values.push_back(complex(v));
      }
      basis.fit_matsubara(s, nodes, values, coefficients);
      double worst = 0;
      for (int i = 0; i <= 400; ++i) {
        const double tau = double(i) / 400.0;
        Ld exact = 0;
        for (std::size_t k = 0; k < p.at.size(); ++k) exact += p.weight[k] * kernel_ld(tau, p.at[k]);
        worst = std::max(worst, double(std::abs(std::complex<Ld>(basis.evaluate_time(coefficients, tau)) - exact)));
      }
      // A fit from frequencies loses what the Matsubara matrix's condition
      // number costs over the time matrix's: allowed a further factor 10.
      EXPECT_LE(worst, 10 * allowed * c.epsilon);
    }
  }
}

// The manyfunction fit is the one-function fit, bit for bit, column by column.
TEST(Dlr, ManyFunctionsAtOnceGiveEachFunctionsOwnBits) {
  const Dlr basis(250.0, 1e-11);
  const std::size_t r = basis.rank(), count = 5;
  std::vector<double> values(r * count);
  for (std::size_t f = 0; f < count; ++f) {
    const Poles p = random_poles(250.0, 3, 20 + f);
    for (std::size_t j = 0; j < r; ++j) {
      double v = 0;
      for (std::size_t i = 0; i < p.at.size(); ++i) v += p.weight[i] * Dlr::time_kernel(basis.times()[j], p.at[i]);
      values[j * count + f] = v;
    }
  }
  std::vector<double> many(r * count);
  basis.fit_times(values, many, count);
  for (std::size_t f = 0; f < count; ++f) {
    std::vector<complex> one(r), c(r);
    for (std::size_t j = 0; j < r; ++j) one[j] = values[j * count + f];
    basis.fit_times(one, c);
    std::vector<double> a, b;
    for (std::size_t l = 0; l < r; ++l) {
      a.push_back(many[l * count + f]);
      b.push_back(c[l].real());
    }
    EXPECT_TRUE(test::bits_equal(a, b)) << "function " << f;
  }
}

// Ranks published by Kaye, Chen and Parcollet, Phys. Rev. B 105, 235115
// (2022), and the libdlr paper (arXiv:2110.06765): 31 at (100, 1e-10), 36 at
// (200, 1e-10), about 58 at (1000, 1e-12). The rank of a pivoted basis
// depends on the norm in which the remainder is measured; ours is the L2
// norm over tau, in which it does not move when the fine grid is refined,
// and it lands within one of each published value.
TEST(Dlr, RanksAreThePublishedOnesWithinOne) {
  const struct {
    double cutoff, epsilon;
    int published;
  } published[] = {{100.0, 1e-10, 31}, {200.0, 1e-10, 36}, {1000.0, 1e-12, 58}};
  for (const auto& p : published) {
    SCOPED_TRACE("cutoff " + std::to_string(p.cutoff));
    const Dlr basis(p.cutoff, p.epsilon);
    EXPECT_LE(std::abs(int(basis.rank()) - p.published), 1) << "rank " << basis.rank();
  }
  // r = O(log(cutoff) log(1/epsilon)): it grows by a few per doubling.
  EXPECT_LT(Dlr(1e4, 1e-12).rank(), 90u);
}

TEST(Dlr, NodesLieInTheirWindowsInIncreasingOrder) {
  const Dlr basis(800.0, 1e-12);
  const auto w = basis.frequencies(), t = basis.times();
  for (std::size_t l = 0; l < basis.rank(); ++l) {
    EXPECT_LE(std::abs(w[l]), 800.0);
    EXPECT_GT(t[l], 0.0);
    EXPECT_LT(t[l], 1.0);
    if (l > 0) {
      EXPECT_LT(w[l - 1], w[l]);
      EXPECT_LT(t[l - 1], t[l]);
    }
  }
}

// The node sets, bit for bit, as every platform and compiler must give them.
#include "dlr/golden_nodes.inc"

TEST(Dlr, NodesAreTheGoldenOnesBitForBit) {
  for (const GoldenNodes& g : golden_nodes) {
    SCOPED_TRACE("cutoff " + std::to_string(g.cutoff) + " eps " + std::to_string(g.epsilon));
    const Dlr basis(g.cutoff, g.epsilon);
    EXPECT_TRUE(test::bits_equal(basis.frequencies(), g.frequencies));
    EXPECT_TRUE(test::bits_equal(basis.times(), g.times));
    EXPECT_EQ(basis.matsubara_nodes(Statistics::fermion), g.fermion_nodes);
    EXPECT_EQ(basis.matsubara_nodes(Statistics::boson), g.boson_nodes);
  }
}

TEST(Dlr, RefusesInvalidArguments) {
  for (const auto& [cutoff, epsilon] : std::vector<std::pair<double, double>>{
           {0.0, 1e-10}, {-5.0, 1e-10}, {NAN, 1e-10}, {INFINITY, 1e-10}, {2e8, 1e-10},
           {100.0, 0.0}, {100.0, 1e-16}, {100.0, 1.0}, {100.0, NAN}}) {
    EXPECT_THROW(Dlr(cutoff, epsilon), std::invalid_argument) << cutoff << " " << epsilon;
  }
  const Dlr basis(50.0, 1e-8);
  std::vector<complex> wrong(basis.rank() + 1), right(basis.rank());
  EXPECT_THROW(basis.fit_times(wrong, right), std::invalid_argument);
  EXPECT_THROW((void)basis.evaluate_time(right, 1.5), std::invalid_argument);
  EXPECT_THROW((void)basis.evaluate_time(right, -0.1), std::invalid_argument);
  std::vector<double> values(basis.rank() * 3), out(basis.rank() * 2);
  EXPECT_THROW(basis.fit_times(values, out, 3), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard
