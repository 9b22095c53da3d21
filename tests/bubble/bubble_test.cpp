// The bubble through imaginary time against the exact zone sum: its Matsubara
// transform is the grid's chi0, the degenerate pairs' limit at nu = 0
// included, in two and three dimensions, on rectangles and at low
// temperature; a band without inversion symmetry against direct sums in
// long double; the certificate failing when a coefficient is damaged; and a
// result too large refused before the work.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/bubble/bubble_detail.hpp>
#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>

namespace lindhard {
namespace {

using complex = std::complex<double>;
using Ld = long double;

// A band table from a dispersion of the reduced momenta, k_d = 2 pi i_d/L_d.
template <class F>
BandModel table_model(std::vector<int> extents, F dispersion, double beta, double mu) {
  std::size_t n = 1;
  for (const int e : extents) n *= std::size_t(e);
  std::vector<double> energies(n);
  std::vector<int> index(extents.size(), 0);
  for (std::size_t k = 0; k < n; ++k) {
    double kk[3] = {0, 0, 0};
    for (std::size_t a = 0; a < extents.size(); ++a) kk[a] = 2 * std::numbers::pi * index[a] / extents[a];
    energies[k] = dispersion(kk[0], kk[1], kk[2]);
    for (std::size_t a = extents.size(); a-- > 0;) {
      if (++index[a] < extents[a]) break;
      index[a] = 0;
    }
  }
  BandModel m{Band(extents, energies)};
  m.beta = beta;
  m.chemical_potential = mu;
  m.hubbard_u = 1.3;
  return m;
}

complex bosonic(long long m, double beta) { return {0.0, 2 * std::numbers::pi * double(m) / beta}; }

// |bubble - grid| over every q at each m, against 10 epsilon max|chi0| of
// that frequency set: the certificate's own promise, now at every point.
void expect_grid_agrees(const BandModel& model, double epsilon, const std::vector<long long>& ms) {
  BubbleOptions options;
  options.epsilon = epsilon;
  const Bubble bubble(model, options);
  std::vector<complex> z;
  for (const long long m : ms) z.push_back(bosonic(m, model.beta));
  GridOptions grid_options;
  grid_options.threads = 1;
  const std::vector<complex> exact = susceptibility_grid(model, z, Response::bare, grid_options);
  const std::vector<complex> fast = bubble.matsubara(ms);
  ASSERT_EQ(exact.size(), fast.size());
  double worst = 0, largest = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    largest = std::max(largest, std::abs(exact[i]));
    if (std::abs(fast[i] - exact[i]) > worst) {
      worst = std::abs(fast[i] - exact[i]);
      at = i;
    }
  }
  EXPECT_LE(worst, 10 * epsilon * largest) << "worst at m = " << ms[at / bubble.points()] << ", q index "
                                          << at % bubble.points() << ": " << fast[at] << " vs " << exact[at]
                                          << " (rank " << bubble.rank() << ")";
  EXPECT_TRUE(bubble.certificate().passed);
  EXPECT_LE(bubble.certificate().max_deviation, 10 * epsilon * bubble.certificate().max_abs);
}

const std::vector<long long> frequencies = {0, 1, -1, 2, 7, -13, 60, 1000, -10000};

TEST(Bubble, MatsubaraTransformOfTheTimeBubbleIsTheExactGrid) {
  ModelParameters p;
  p.lattice_size = 32;
  p.beta = 9.7;
  p.next_hopping = 0.23;
  p.chemical_potential = 2.6;
  expect_grid_agrees(band_model(p), 1e-12, frequencies);
}

TEST(Bubble, AgreesWithTheGridInThreeDimensionsOnRectanglesAndAtLowTemperature) {
  const auto cubic = [](double x, double y, double z) {
    return -2 * (std::cos(x) + std::cos(y) + std::cos(z)) + 0.31 * std::cos(x) * std::cos(y);
  };
  const auto rectangle = [](double x, double y, double) { return -2 * std::cos(x) - 0.7 * std::cos(y) + 0.2 * std::cos(2 * x); };
  const struct {
    const char* name;
    BandModel model;
    double epsilon;
  } cases[] = {
      {"cube 6 x 10 x 5, beta 5.3", table_model({6, 10, 5}, cubic, 5.3, 0.41), 1e-12},
      {"rectangle 12 x 40, beta 23", table_model({12, 40}, rectangle, 23.0, -0.37), 1e-12},
      {"square 48, beta 400", table_model({48, 48}, rectangle, 400.0, 0.173), 1e-10},
      {"square 30 (the square lattice), beta 17", band_model(ModelParameters{30, 17.0, 2.0, -1.0, 0.3, 3.0, 2.55}), 1e-12},
      {"cube 16^3, beta 400", table_model({16, 16, 16}, cubic, 400.0, -0.5), 1e-10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_grid_agrees(c.model, c.epsilon, frequencies);
  }
}

// eps(-k) != eps(k): chi0(q, i nu) is complex, and chi0(q, 0+) != chi0(q, beta-).
TEST(Bubble, BandWithoutInversionSymmetryAgreesWithDirectSums) {
  const double beta = 6.1, mu = 0.29;
  const BandModel model = table_model(
      {16, 32}, [](double x, double y, double) { return -2 * std::cos(x) - 2 * std::cos(y) + 0.8 * std::sin(x) + 0.45 * std::sin(x + 2 * y); },
      beta, mu);
  BubbleOptions options;
  options.epsilon = 1e-12;
  const Bubble bubble(model, options);
  const auto e = model.band.energies();
  const std::size_t n = e.size();
  auto xi = [&](int i, int j) { return Ld(e[std::size_t(((i % 16) + 16) % 16) * 32 + std::size_t(((j % 32) + 32) % 32)]) - Ld(mu); };
  // 1 - f(x) is f(-x): no cancellation where f is close to 1.
  auto fermi = [&](Ld x) { return 1 / (std::exp(Ld(beta) * x) + 1); };
  const int qs[][2] = {{0, 0}, {3, 5}, {15, 31}, {8, 16}, {1, 27}};
  bool complex_seen = false;
  for (const double t : {0.0, 0.37, 2.9, 6.1}) {
    const std::vector<double> fast = bubble.tau(t);
    for (const auto& q : qs) {
      Ld direct = 0;
      for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 32; ++j) {
          const Ld a = xi(i, j), b = xi(i + q[0], j + q[1]);
          direct += fermi(a) * fermi(-b) * std::exp((a - b) * Ld(t));
        }
      direct /= Ld(n);
      EXPECT_NEAR(fast[std::size_t(q[0] * 32 + q[1])], double(direct), 10 * options.epsilon * bubble.certificate().rho_norm)
          << "tau " << t << " q (" << q[0] << ", " << q[1] << ")";
    }
  }
  for (const long long m : {1LL, -1LL, 4LL, -250LL}) {
    for (const auto& q : qs) {
      std::complex<Ld> direct = 0;
      for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 32; ++j) {
          const Ld a = xi(i, j), b = xi(i + q[0], j + q[1]);
          direct += (fermi(b) - fermi(a)) / std::complex<Ld>(a - b, Ld(2 * std::numbers::pi * double(m) / beta));
        }
      direct /= Ld(n);
      const complex fast = bubble.at(q, m);
      complex_seen = complex_seen || std::abs(direct.imag()) > 1e-3 * std::abs(direct);
      EXPECT_LE(std::abs(std::complex<Ld>(fast) - direct), 10 * options.epsilon * beta) << "m " << m;
    }
  }
  EXPECT_TRUE(complex_seen) << "the band should make chi0 complex";
}

TEST(Bubble, SameBitsForAnyThreadCount) {
  ModelParameters p;
  p.lattice_size = 64;
  p.beta = 13.1;
  p.chemical_potential = 3.2;
  BubbleOptions one, three;
  one.threads = 1;
  three.threads = 3;
  const Bubble a(band_model(p), one), b(band_model(p), three);
  ASSERT_EQ(a.coefficients().size(), b.coefficients().size());
  EXPECT_EQ(0, std::memcmp(a.coefficients().data(), b.coefficients().data(), a.coefficients().size() * sizeof(double)));
}

TEST(Bubble, EqualTimeIsTheSymmetricMatsubaraSumAndResponsesFollowRpa) {
  ModelParameters p;
  p.lattice_size = 16;
  p.beta = 3.7;
  p.next_hopping = -0.2;
  p.chemical_potential = 2.9;
  const BandModel model = band_model(p);
  const Bubble bubble(model);
  // T sum_m chi0(i nu_m) = chi0(tau = 0) with inversion symmetry; the tail
  // beyond |m| = M falls as 1/M^2 (chi0 ~ c2/nu^2), so add its sum in closed form.
  std::vector<long long> ms;
  const long long top = 20000;
  for (long long m = -top; m <= top; ++m) ms.push_back(m);
  const std::vector<complex> all = bubble.matsubara(ms);
  const std::vector<double> equal = bubble.equal_time();
  const std::size_t n = bubble.points();
  for (const std::size_t q : {std::size_t(0), std::size_t(37), std::size_t(255)}) {
    Ld sum = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) sum += all[i * n + q].real();
    // The tail 2 sum_{m > M} c2/(2 pi m/beta)^2 with c2 from the last value.
    const Ld c2 = Ld(all[(ms.size() - 1) * n + q].real()) * std::pow(Ld(2 * std::numbers::pi * double(top) / p.beta), 2);
    sum += 2 * c2 * Ld(p.beta * p.beta) / (4 * std::numbers::pi_v<Ld> * std::numbers::pi_v<Ld>) / Ld(top);
    EXPECT_NEAR(double(sum / Ld(p.beta)), equal[q], 1e-8) << "q " << q;
  }
  const std::vector<long long> some = {0, 3};
  const auto chi = bubble.matsubara(some), s = bubble.spin(some), c = bubble.charge(some);
  // The library divides by Smith's quotient, std::complex by the platform's
  // __divdc3: the two agree to a few ulps, not bit for bit on every processor.
  const double ulps = 8 * std::numeric_limits<double>::epsilon();
  for (std::size_t i = 0; i < chi.size(); ++i) {
    const complex spin = chi[i] / (1.0 - model.hubbard_u * chi[i]);
    const complex charge = chi[i] / (1.0 + model.hubbard_u * chi[i]);
    EXPECT_LE(std::abs(s[i] - spin), ulps * std::abs(spin)) << "m " << some[i / n] << ", q " << i % n;
    EXPECT_LE(std::abs(c[i] - charge), ulps * std::abs(charge)) << "m " << some[i / n] << ", q " << i % n;
  }
}

TEST(Bubble, CertificateFailsWhenACoefficientIsDamaged) {
  ModelParameters p;
  p.lattice_size = 32;
  p.beta = 11.0;
  p.chemical_potential = 2.7;
  Bubble bubble(band_model(p));
  const BubbleCertificate good = bubble.certificate();
  EXPECT_TRUE(good.passed);
  EXPECT_EQ(good.samples, 256u);
  EXPECT_GT(good.rho_norm, 0.0);
  EXPECT_LE(good.rho_norm, 1.0 + 1e-12);
  EXPECT_EQ(good.basis_epsilon, good.epsilon / 10);
  EXPECT_EQ(good.bound, good.basis_epsilon * good.rho_norm);
  // One coefficient at every q, off by a part in a million.
  const std::span<double> c = bubble_internal::Access::coefficients(bubble);
  const std::size_t n = bubble.points(), l = bubble.rank() / 2;
  for (std::size_t q = 0; q < n; ++q) c[l * n + q] *= 1 + 1e-6;
  const BubbleCertificate bad = bubble.certify(256, good.seed);
  EXPECT_FALSE(bad.passed);
  EXPECT_GT(bad.max_deviation, 10 * bad.epsilon * bad.max_abs);
  try {
    Bubble::require_passed(bad);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("q = (" + std::to_string(bad.worst_q[0]) + ", " + std::to_string(bad.worst_q[1]) + ")"),
              std::string::npos) << what;
    EXPECT_NE(what.find("m = " + std::to_string(bad.worst_m)), std::string::npos) << what;
  }
}

TEST(Bubble, CertificateSamplesTheEndsOfTheFrequencyRange) {
  ModelParameters p;
  p.lattice_size = 16;
  p.beta = 2.3;
  BubbleOptions o;
  o.samples = 2;
  const Bubble bubble(band_model(p), o);
  EXPECT_EQ(bubble.certificate().samples, 2u);
  // Damage only the static value: the m = 0 sample must see it.
  Bubble damaged(band_model(p), o);
  const std::span<double> c = bubble_internal::Access::coefficients(damaged);
  const std::size_t n = damaged.points();
  for (std::size_t l = 0; l < damaged.rank(); ++l)
    if (std::abs(damaged.basis().frequencies()[l]) < 1.0)
      for (std::size_t q = 0; q < n; ++q) c[l * n + q] *= 1.001;
  const BubbleCertificate cert = damaged.certify(2, o.seed);
  EXPECT_FALSE(cert.passed);
  EXPECT_EQ(cert.worst_m, 0);
}

TEST(Bubble, RefusesAResultTooLargeWithItsSize) {
  ModelParameters p;
  p.lattice_size = 64;
  p.beta = 5.0;
  BubbleOptions o;
  o.memory_limit = 1 << 20;
  const double need = Bubble::memory_estimate(band_model(p), o);
  EXPECT_GT(need, double(1 << 20));
  try {
    const Bubble bubble(band_model(p), o);
    ADD_FAILURE() << "no exception";
  } catch (const ResultTooLarge& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("lindhard::Bubble"), std::string::npos) << what;
    EXPECT_NE(what.find("64 x 64"), std::string::npos) << what;
    EXPECT_NE(what.find("MiB"), std::string::npos) << what;
  }
}

TEST(Bubble, RefusesInvalidOptions) {
  ModelParameters p;
  p.lattice_size = 8;
  const BandModel model = band_model(p);
  for (const double epsilon : {0.0, 1e-16, 0.5, double(NAN)}) {
    BubbleOptions o;
    o.epsilon = epsilon;
    EXPECT_THROW(Bubble(model, o), std::invalid_argument) << epsilon;
  }
  BubbleOptions o;
  o.threads = -1;
  EXPECT_THROW(Bubble(model, o), std::invalid_argument);
  o = {};
  o.samples = 1;
  EXPECT_THROW(Bubble(model, o), std::invalid_argument);
  const Bubble bubble(model);
  EXPECT_THROW((void)bubble.tau(-0.1), std::invalid_argument);
  EXPECT_THROW((void)bubble.tau(p.beta * 1.01), std::invalid_argument);
  const int q3[3] = {1, 2, 3};
  EXPECT_THROW((void)bubble.at(q3, 0), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard

namespace lindhard {
namespace {

// The poll runs on the calling thread while the bubble is computed; a throw
// from it abandons the work and is passed on, nothing polled after it. A
// poll that never throws leaves the bits alone.
TEST(BubblePoll, AThrowAbandonsTheWorkAndIsPassedOn) {
  ModelParameters p;
  p.lattice_size = 128;
  p.beta = 23.0;
  p.next_hopping = -0.2;
  p.chemical_potential = -0.3;
  const BandModel model = band_model(p);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    BubbleOptions options;
    options.threads = threads;
    options.poll_interval = std::chrono::milliseconds(1);
    const auto caller = std::this_thread::get_id();
    int polls = 0;
    bool elsewhere = false;
    options.poll = [&] {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      ++polls;
      throw std::runtime_error("interrupted");
    };
    EXPECT_THROW(Bubble(model, options), std::runtime_error);
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(elsewhere);
  }
  p.lattice_size = 10;
  BubbleOptions quiet;
  quiet.threads = 2;
  quiet.poll_interval = std::chrono::milliseconds(0);
  quiet.poll = [] {};
  BubbleOptions unpolled;
  unpolled.threads = 2;
  const Bubble polled(band_model(p), quiet), plain(band_model(p), unpolled);
  const std::vector<long long> m = {0, 1, -3};
  const auto a = polled.matsubara(m), b = plain.matsubara(m);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(complex)), 0);
  EXPECT_EQ(polled.certificate().max_deviation, plain.certificate().max_deviation);
}

// The progress counts every step once, in order, up to its total, and
// changes nothing of the result.
TEST(BubbleProgress, CountsEveryStepUpToTheTotal) {
  ModelParameters p;
  p.lattice_size = 12;
  p.beta = 9.0;
  p.next_hopping = 0.15;
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    BubbleOptions options;
    options.threads = threads;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    options.progress = [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
    const Bubble counted(band_model(p), options);
    ASSERT_FALSE(calls.empty());
    const std::size_t total = calls.front().second;
    // the basis's times in pairs (and the two ends), one piece of the fit, 8 groups of the 256 points
    EXPECT_EQ(total, (counted.rank() + 3) / 2 + 1 + 8);
    ASSERT_EQ(calls.size(), total);
    for (std::size_t k = 0; k < total; ++k) EXPECT_EQ(calls[k], std::make_pair(k + 1, total));
    options.progress = nullptr;
    const Bubble plain(band_model(p), options);
    const std::vector<long long> m = {0, 2};
    const auto a = counted.matsubara(m), b = plain.matsubara(m);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(complex)), 0);
  }
}

}  // namespace
}  // namespace lindhard
