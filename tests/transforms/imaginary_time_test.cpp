// The imaginary-time transforms of any power-of-two size against sums of
// poles, whose G(tau) and G(i w_n) are known in closed form (evaluated here in
// long double): a free level, two fermionic poles, bosonic poles with and
// without a jump at tau = 0, at beta = 0.37, 10 and 100. The allowed errors
// are the leading terms of the banner's error estimates (from the fourth
// moment c4 = sum a e^3) with a margin of two, plus rounding; the orders are
// checked between sizes; round trips, the batched form, the fitted moments and
// the reduction to the fixed eight-time sums complete the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lindhard/transforms/imaginary_time.hpp>
#include <lindhard/transforms/matsubara.hpp>

#include "transforms_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using namespace test;

// sum_k a_k/(i w - e_k) and its imaginary-time form.
struct Poles {
  std::string name;
  Statistics statistics;
  std::vector<std::pair<long double, long double>> terms;  // (weight a, energy e)

  // sum_k a_k e_k^(p-1): the coefficient of 1/(i w)^p.
  long double moment(int p) const {
    long double c = 0;
    for (const auto& [a, e] : terms) c += a * std::pow(e, static_cast<long double>(p - 1));
    return c;
  }
  TailMoments moments() const { return {cd(moment(1)), cd(moment(2)), cd(moment(3))}; }

  // Fermions -a e^{-e tau} (1 - f(e)), bosons -a e^{-e tau} (1 + b(e)), each
  // written so that no exponential overflows at beta |e| = 230.
  long double tau(long double t, long double beta) const {
    long double g = 0;
    for (const auto& [a, e] : terms) {
      if (statistics == Statistics::fermion) {
        g += e >= 0 ? -a * std::exp(-e * t) / (1 + std::exp(-beta * e))
                    : -a * std::exp(e * (beta - t)) / (1 + std::exp(beta * e));
      } else {
        g += e > 0 ? a * std::exp(-e * t) / std::expm1(-beta * e) : -a * std::exp(e * (beta - t)) / std::expm1(beta * e);
      }
    }
    return g;
  }
  cld freq(long double w) const {
    cld g = 0;
    for (const auto& [a, e] : terms) g += a / cld(-e, w);
    return g;
  }

  std::vector<long double> frequencies(std::size_t n, long double beta) const {
    std::vector<long double> w(n);
    for (std::size_t j = 0; j < n; ++j) {
      const long double m = static_cast<long double>(j) - static_cast<long double>(n / 2);
      w[j] = (statistics == Statistics::fermion ? 2 * m + 1 : 2 * m) * pi_l / beta;
    }
    return w;
  }
  std::vector<cld> exact_tau(std::size_t n, long double beta) const {
    std::vector<cld> g(n);
    for (std::size_t l = 0; l < n; ++l) g[l] = tau(beta * l / n, beta);
    return g;
  }
  std::vector<cld> exact_freq(std::size_t n, long double beta) const {
    const auto w = frequencies(n, beta);
    std::vector<cld> g(n);
    for (std::size_t j = 0; j < n; ++j) g[j] = freq(w[j]);
    return g;
  }
};

const Poles free_level{"free level", Statistics::fermion, {{1.0L, 0.85L}}};
const Poles two_poles{"two poles", Statistics::fermion, {{0.6L, -1.7L}, {0.4L, 2.3L}}};
// chi(tau) jumps by -c1 = -0.25 at tau = 0.
const Poles boson_poles{"bosonic poles", Statistics::boson, {{0.7L, 1.3L}, {-0.45L, -0.6L}}};
// chi0's terms come in pairs (f_k - f_k+q)/(i nu - Omega) and its mirror with
// -Omega: c1 = c3 = 0, a kink at tau = 0 but no jump.
const Poles chi0_like{"chi0-like", Statistics::boson, {{0.35L, 0.9L}, {-0.35L, -0.9L}, {0.2L, 2.1L}, {-0.2L, -2.1L}}};

std::vector<cd> narrow(const std::vector<cld>& v) {
  std::vector<cd> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = cd(static_cast<double>(v[i].real()), static_cast<double>(v[i].imag()));
  return out;
}

double max_error(const std::vector<cd>& actual, const std::vector<cld>& expected) {
  long double worst = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, std::abs(cld(actual[i]) - expected[i]));
  return static_cast<double>(worst);
}

double scale_of(const std::vector<cld>& v) {
  long double s = 0;
  for (const auto& z : v) s = std::max(s, std::abs(z));
  return static_cast<double>(s);
}

// The leading errors of the banner: aliases at the window's edge for
// tau_to_freq, the lost remainder next to tau = 0 for freq_to_tau.
double alias_bound(const Poles& p, std::size_t n, double beta) {
  return std::abs(static_cast<double>(p.moment(4))) * std::pow(beta / (std::numbers::pi * n), 4);
}
double truncation_bound(const Poles& p, std::size_t n, double beta) {
  return std::abs(static_cast<double>(p.moment(4))) * beta * beta * beta / (3 * std::pow(std::numbers::pi, 4) * std::pow(n, 3.0));
}

// A rounding allowance of 32 log2 N eps relative to the largest value.
double rounding_eps(std::size_t n) { return 32.0 * std::log2(static_cast<double>(n)); }

std::vector<cd> to_freq(const std::vector<cd>& tau, double beta, Statistics s, const TailMoments* m) {
  std::vector<cd> out(tau.size());
  if (m) {
    tau_to_freq(tau, out, beta, s, *m);
  } else {
    tau_to_freq(tau, out, beta, s);
  }
  return out;
}
std::vector<cd> to_tau(const std::vector<cd>& freq, double beta, Statistics s, const TailMoments* m) {
  std::vector<cd> out(freq.size());
  if (m) {
    freq_to_tau(freq, out, beta, s, *m);
  } else {
    freq_to_tau(freq, out, beta, s);
  }
  return out;
}

struct Case {
  const Poles* poles;
  double beta;
};

// Both directions, moments given and fitted, against the closed forms at
// N = 1024, within twice the leading error estimate plus rounding.
TEST(ImaginaryTime, SumsOfPolesMatchTheirClosedForms) {
  constexpr std::size_t n = 1024;
  for (const Poles* p : {&free_level, &two_poles, &boson_poles, &chi0_like}) {
    for (const double beta : {0.37, 10.0, 100.0}) {
      SCOPED_TRACE(p->name + ", beta " + std::to_string(beta));
      const auto tau_exact = p->exact_tau(n, beta);
      const auto freq_exact = p->exact_freq(n, beta);
      const auto tau_in = narrow(tau_exact);
      const auto freq_in = narrow(freq_exact);
      const TailMoments m = p->moments();
      // The fits at beta = 100 (h e = 0.23) add errors of the order of the
      // estimate itself, hence a margin of four there.
      for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "moments given" : "moments fitted");
        const double margin = given ? 2.0 : 4.0;
        const auto freq = to_freq(tau_in, beta, p->statistics, given ? &m : nullptr);
        const double freq_scale = scale_of(freq_exact);
        EXPECT_TRUE(near(freq, freq_exact, margin * alias_bound(*p, n, beta) / (eps * freq_scale) + rounding_eps(n)));
        const auto tau = to_tau(freq_in, beta, p->statistics, given ? &m : nullptr);
        const double tau_scale = scale_of(tau_exact);
        // The fit from frequencies accumulates in long double.
        const double fit_rounding = given ? 0.0 : rounding_eps(n) * (test::long_double_slack() - 1.0);
        EXPECT_TRUE(near(tau, tau_exact,
                         margin * truncation_bound(*p, n, beta) / (eps * tau_scale) + rounding_eps(n) + fit_rounding));
      }
    }
  }
}

// The stated goal: a free level at beta = 10 on 1024 times within 1e-8 of the
// exact G(i omega_n) at every returned frequency, fitted or given moments; the
// plain sum (zero moments) is off by 6e-3 there.
TEST(ImaginaryTime, FreeLevelAtBetaTenOn1024TimesIsWithin1e8Everywhere) {
  constexpr std::size_t n = 1024;
  const double beta = 10;
  const auto exact = free_level.exact_freq(n, beta);
  const auto tau = narrow(free_level.exact_tau(n, beta));
  const TailMoments m = free_level.moments();
  EXPECT_LE(max_error(to_freq(tau, beta, Statistics::fermion, &m), exact), 1e-8);
  EXPECT_LE(max_error(to_freq(tau, beta, Statistics::fermion, nullptr), exact), 1e-8);
  const TailMoments none{};
  EXPECT_GE(max_error(to_freq(tau, beta, Statistics::fermion, &none), exact), 1e-3);
}

// The error table of docs/imaginary_time.md, and the orders it claims: from
// N to 2N the error of tau_to_freq falls 2^4-fold and that of freq_to_tau
// 2^3-fold (log2 of the ratio at least the order less 0.1) with the moments
// given, on sizes where the window is in the asymptotic region
// (pi N/beta >= 40 |e|max) and rounding is far below; there the fitted
// moments cost at most half as much again.
TEST(ImaginaryTime, ErrorFallsAsTheFourthPowerToFrequencyAndTheThirdToTime) {
  const double beta = 10;
  for (const Poles* p : {&free_level, &two_poles, &boson_poles, &chi0_like}) {
    SCOPED_TRACE(p->name);
    std::printf("%s at beta = %g: largest error\n", p->name.c_str(), beta);
    std::printf("%6s %11s %11s %11s %11s %11s\n", "N", "plain", "to freq", "(fitted)", "to tau", "(fitted)");
    const TailMoments m = p->moments();
    const TailMoments none{};
    std::vector<std::array<double, 4>> errors;
    std::vector<std::size_t> sizes;
    for (std::size_t n = 8; n <= 4096; n *= 2) {
      const auto tau_exact = p->exact_tau(n, beta);
      const auto freq_exact = p->exact_freq(n, beta);
      const auto tau_in = narrow(tau_exact);
      const auto freq_in = narrow(freq_exact);
      const std::array<double, 4> e{max_error(to_freq(tau_in, beta, p->statistics, &m), freq_exact),
                                    max_error(to_freq(tau_in, beta, p->statistics, nullptr), freq_exact),
                                    max_error(to_tau(freq_in, beta, p->statistics, &m), tau_exact),
                                    max_error(to_tau(freq_in, beta, p->statistics, nullptr), tau_exact)};
      const double plain = max_error(to_freq(tau_in, beta, p->statistics, &none), freq_exact);
      std::printf("%6zu %11.2e %11.2e %11.2e %11.2e %11.2e\n", n, plain, e[0], e[1], e[2], e[3]);
      errors.push_back(e);
      sizes.push_back(n);
    }
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
      if (sizes[i] < 128 || sizes[i + 1] > 2048) continue;
      EXPECT_GE(std::log2(errors[i][0] / errors[i + 1][0]), 4 - 0.1) << "to freq, N = " << sizes[i] << " -> " << sizes[i + 1];
      EXPECT_GE(std::log2(errors[i][2] / errors[i + 1][2]), 3 - 0.1) << "to tau, N = " << sizes[i] << " -> " << sizes[i + 1];
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (sizes[i] < 128 || sizes[i] > 2048) continue;
      EXPECT_LE(errors[i][1], 1.5 * errors[i][0]) << "fitted to freq, N = " << sizes[i];
      EXPECT_LE(errors[i][3], 1.5 * errors[i][2]) << "fitted to tau, N = " << sizes[i];
    }
  }
}

// With the same moments the two directions are exact inverses for any data,
// so random values and random moments come back to rounding. At beta = 100
// the model reaches |c3| beta^2/16, so rounding is counted relative to the
// model as well as to the data.
TEST(ImaginaryTime, RoundTripsWithTheSameMomentsReturnTheInput) {
  std::mt19937_64 rng(0x7a0);
  for (const Statistics s : {Statistics::fermion, Statistics::boson}) {
    for (const std::size_t n : {8u, 64u, 1024u}) {
      for (const double beta : {0.37, 10.0, 100.0}) {
        SCOPED_TRACE(std::string(s == Statistics::fermion ? "fermion" : "boson") + ", N " + std::to_string(n) +
                     ", beta " + std::to_string(beta));
        const auto c = random_values(3, rng);
        const TailMoments m{2.385 * c[0], 1.7 * c[1], 0.93 * c[2]};
        const double model_scale = 1 + std::abs(m.c1) + std::abs(m.c2) * beta + std::abs(m.c3) * beta * beta;
        const auto tau = random_values(n, rng);
        const auto back = to_tau(to_freq(tau, beta, s, &m), beta, s, &m);
        EXPECT_TRUE(near(back, widen(tau), 4 * rounding_eps(n) * model_scale));
        const auto freq = random_values(n, rng);
        const auto again = to_freq(to_tau(freq, beta, s, &m), beta, s, &m);
        EXPECT_TRUE(near(again, widen(freq), 4 * rounding_eps(n) * model_scale * (1 + beta)));
      }
    }
  }
}

// Fitted moments on both sides of a round trip of smooth data: back within the
// transforms' own error (the free level at beta = 10, N = 256: 1.3e-7 for
// freq_to_tau, 1.5e-8 for tau_to_freq).
TEST(ImaginaryTime, RoundTripWithFittedMomentsStaysWithinTheTransformError) {
  constexpr std::size_t n = 256;
  const double beta = 10;
  for (const Poles* p : {&free_level, &chi0_like}) {
    SCOPED_TRACE(p->name);
    const auto tau_exact = p->exact_tau(n, beta);
    const auto tau = narrow(tau_exact);
    const auto back = to_tau(to_freq(tau, beta, p->statistics, nullptr), beta, p->statistics, nullptr);
    EXPECT_LE(max_error(back, tau_exact),
              2 * (truncation_bound(*p, n, beta) + alias_bound(*p, n, beta)) * static_cast<double>(n));
  }
}

// The model functions of the banner, written out here in long double.
cld model_tau(const TailMoments& m, Statistics s, long double t, long double beta) {
  const long double x = t / beta;
  const cld c1(m.c1), c2(m.c2), c3(m.c3);
  if (s == Statistics::fermion) return -c1 / 2.0L + c2 * (2 * t - beta) / 4.0L + c3 * t * (beta - t) / 4.0L;
  return c1 * (x - 0.5L) - c2 * beta * (x * x - x + 1.0L / 6) / 2.0L + c3 * beta * beta * (x * x * x - 1.5L * x * x + x / 2) / 6.0L;
}
cld model_freq(const TailMoments& m, long double w) {
  if (w == 0) return 0;
  const cld z = 1.0L / cld(0, w);
  return z * (cld(m.c1) + z * (cld(m.c2) + z * cld(m.c3)));
}

// The fits are exact (to rounding) on the model functions themselves: the
// stencils are exact for polynomials of degree 4 and the frequency fit for
// three terms. On a free level they recover (1, e, e^2) to the stated orders.
TEST(ImaginaryTime, FittedMomentsAreExactOnTheModelAndCloseOnAFreeLevel) {
  const double beta = 5.3;
  const TailMoments m{cd(0.73, -0.21), cd(-1.9, 0.4), cd(2.6, 1.1)};
  for (const Poles* p : {&free_level, &boson_poles}) {
    const Statistics s = p->statistics;
    for (const std::size_t n : {8u, 64u, 512u}) {
      SCOPED_TRACE(p->name + " statistics, N " + std::to_string(n));
      const auto w = p->frequencies(n, beta);
      std::vector<cld> tau(n), freq(n);
      for (std::size_t l = 0; l < n; ++l) tau[l] = model_tau(m, s, beta * l / n, beta);
      for (std::size_t j = 0; j < n; ++j) freq[j] = model_freq(m, w[j]);
      // Rounding of values up to |c3| beta^2/16 and |c3|/w^3, amplified by
      // the stencils (1/h, 1/h^2) and the fit (w^2 for c3).
      const double h = beta / static_cast<double>(n);
      const double wmax = static_cast<double>(w.back());
      const TailMoments from_tau = tail_moments_from_tau(narrow(tau), beta, s);
      const double scale = std::abs(m.c3) * beta * beta;
      EXPECT_LE(std::abs(from_tau.c1 - m.c1), 64 * eps * scale);
      EXPECT_LE(std::abs(from_tau.c2 - m.c2), 64 * eps * scale / h);
      EXPECT_LE(std::abs(from_tau.c3 - m.c3), 64 * eps * scale / (h * h));
      // The fit accumulates in long double.
      const TailMoments from_freq = tail_moments_from_freq(narrow(freq), beta, s);
      const double fit = 64 * eps * test::long_double_slack() * std::abs(m.c1);
      EXPECT_LE(std::abs(from_freq.c1 - m.c1), fit);
      EXPECT_LE(std::abs(from_freq.c2 - m.c2), fit * wmax);
      EXPECT_LE(std::abs(from_freq.c3 - m.c3), fit * wmax * wmax);
    }
  }
  constexpr std::size_t n = 1024;
  const double b = 10;
  const long double e = 0.85L;
  const auto from_tau = tail_moments_from_tau(narrow(free_level.exact_tau(n, b)), b, Statistics::fermion);
  const auto from_freq = tail_moments_from_freq(narrow(free_level.exact_freq(n, b)), b, Statistics::fermion);
  for (const TailMoments& f : {from_tau, from_freq}) {
    EXPECT_LE(std::abs(cld(f.c1) - 1.0L), 1e-10);
    EXPECT_LE(std::abs(cld(f.c2) - e), 1e-8);
    EXPECT_LE(std::abs(cld(f.c3) - e * e), 1e-5);
  }
}

// With zero moments the transform is the plain sum (beta/N) sum_l e^{i w tau_l}
// G(tau_l) and its inverse: at N = 8 those are the fixed eight-time
// transforms, which return n = 0..3 (entries 4..7 here) and, for bosons,
// m = 0..4 with m = 4 aliasing m = -4 (entry 0 here).
TEST(ImaginaryTime, ZeroMomentsOnEightTimesAreTheFixedSizeSums) {
  std::mt19937_64 rng(0x8);
  const double beta = 5.3;
  const TailMoments none{};
  const auto tau = random_values(8, rng, true);
  std::array<cd, 8> tau_fixed;
  std::copy(tau.begin(), tau.end(), tau_fixed.begin());

  std::array<cd, 4> fermion_fixed;
  fermion_tau_to_freq(tau_fixed, fermion_fixed, beta);
  const auto fermion = to_freq(tau, beta, Statistics::fermion, &none);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(near_in_eps(fermion[4 + k], fermion_fixed[k], 64)) << k;

  std::array<cd, 5> boson_fixed;
  boson_tau_to_freq(tau_fixed, boson_fixed, beta);
  const auto boson = to_freq(tau, beta, Statistics::boson, &none);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(near_in_eps(boson[4 + k], boson_fixed[k], 64)) << k;
  EXPECT_TRUE(near_in_eps(boson[0], boson_fixed[4], 64));

  // Back to time from conjugate-symmetric frequencies, as the fixed form assumes.
  const auto f4 = random_values(4, rng);
  std::vector<cd> window(8);
  for (std::size_t k = 0; k < 4; ++k) {
    window[4 + k] = f4[k];
    window[3 - k] = std::conj(f4[k]);
  }
  std::array<cd, 4> f4_fixed;
  std::copy(f4.begin(), f4.end(), f4_fixed.begin());
  std::array<cd, 8> back_fixed;
  fermion_freq_to_tau(f4_fixed, back_fixed, beta);
  const auto back = to_tau(window, beta, Statistics::fermion, &none);
  EXPECT_TRUE(near_in_eps(std::span<const cd>(back), std::span<const cd>(back_fixed), 64));
}

// The batched form is the single-row form applied row by row, bit for bit
// (the point of this test, hence exact equality), with moments fitted, shared
// and per row, out of place and in place.
TEST(ImaginaryTime, RowsAreTheSingleRowTransformBitForBit) {
  std::mt19937_64 rng(0xb47c);
  constexpr std::size_t n = 32, count = 5;
  const double beta = 7.9;
  for (const Statistics s : {Statistics::fermion, Statistics::boson}) {
    const auto input = random_values(n * count, rng);
    std::vector<TailMoments> per_row(count);
    for (auto& m : per_row) {
      const auto c = random_values(3, rng);
      m = {c[0], c[1], c[2]};
    }
    for (const std::size_t given : {std::size_t{0}, std::size_t{1}, count}) {
      SCOPED_TRACE(std::string(s == Statistics::fermion ? "fermion" : "boson") + ", moments " + std::to_string(given));
      const std::span<const TailMoments> moments(per_row.data(), given);
      for (const bool to_frequency : {true, false}) {
        std::vector<cd> batched(input.size());
        std::vector<cd> in_place = input;
        if (to_frequency) {
          tau_to_freq_rows(input, batched, n, beta, s, moments);
          tau_to_freq_rows(in_place, in_place, n, beta, s, moments);
        } else {
          freq_to_tau_rows(input, batched, n, beta, s, moments);
          freq_to_tau_rows(in_place, in_place, n, beta, s, moments);
        }
        std::vector<cd> single(input.size());
        for (std::size_t r = 0; r < count; ++r) {
          const std::span<const cd> row(input.data() + r * n, n);
          const std::span<cd> out(single.data() + r * n, n);
          const TailMoments* m = given == 0 ? nullptr : &per_row[given == 1 ? 0 : r];
          if (to_frequency) {
            m ? tau_to_freq(row, out, beta, s, *m) : tau_to_freq(row, out, beta, s);
          } else {
            m ? freq_to_tau(row, out, beta, s, *m) : freq_to_tau(row, out, beta, s);
          }
        }
        EXPECT_TRUE(bits_equal(as_doubles(batched), as_doubles(single))) << (to_frequency ? "to freq" : "to tau");
        EXPECT_TRUE(bits_equal(as_doubles(in_place), as_doubles(single))) << "in place";
      }
    }
  }
}

// The frequencies in the order the transforms return them, against long
// double: fermions symmetric about zero, bosons with nu_0 at entry N/2.
TEST(ImaginaryTime, FrequenciesComeInTheWindowOrder) {
  const double beta = 0.37;
  for (const Poles* p : {&free_level, &boson_poles}) {
    for (const std::size_t n : {8u, 1024u}) {
      SCOPED_TRACE(p->name + ", N " + std::to_string(n));
      std::vector<double> w(n);
      matsubara_frequencies(w, beta, p->statistics);
      const auto expected = p->frequencies(n, beta);
      for (std::size_t j = 0; j < n; ++j) {
        EXPECT_LE(std::abs(w[j] - expected[j]), 2 * eps * std::abs(expected[j])) << j;
      }
      if (p->statistics == Statistics::fermion) {
        for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(w[n - 1 - j], -w[j]) << "exact mirror, entry " << j;
      } else {
        EXPECT_EQ(w[n / 2], 0.0);
      }
    }
  }
  std::vector<double> empty;
  EXPECT_NO_THROW(matsubara_frequencies(empty, beta, Statistics::boson));
}

template <class F>
void expect_invalid(F f, const std::string& function, const std::string& value) {
  try {
    f();
    ADD_FAILURE() << function << " accepted " << value;
  } catch (const std::invalid_argument& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("lindhard::" + function), std::string::npos) << what;
    EXPECT_NE(what.find(value), std::string::npos) << what;
  }
}

// Bad arguments throw before anything is written, naming the function and the value.
TEST(ImaginaryTime, RejectsArgumentsOutsideTheContract) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<cd> in(16, cd(0.5, 0)), out(16, cd(7, 7)), short_in(12), out12(12), four(4), out4(4);
  const std::vector<cd> untouched = out;
  const TailMoments ok{1.0, 0.0, 0.0};
  const TailMoments bad{1.0, cd(nan, 0), 0.0};
  const Statistics f = Statistics::fermion;
  expect_invalid([&] { tau_to_freq(in, out, 0.0, f, ok); }, "tau_to_freq", "beta = 0");
  expect_invalid([&] { freq_to_tau(in, out, -2.5, f); }, "freq_to_tau", "beta = -2.5");
  expect_invalid([&] { tau_to_freq(short_in, out12, 1.5, f); }, "tau_to_freq", "length 12");
  expect_invalid([&] { freq_to_tau(four, out4, 1.5, f, ok); }, "freq_to_tau", "length 4");
  expect_invalid([&] { tau_to_freq(in, out12, 1.5, f); }, "tau_to_freq", "16 values");
  expect_invalid([&] { freq_to_tau(in, out, 1.5, Statistics::boson, bad); }, "freq_to_tau", "c2 of row 0 is (nan");
  expect_invalid([&] { tau_to_freq(in, out, 1.5, static_cast<Statistics>(7)); }, "tau_to_freq", "statistics = 7");
  expect_invalid([&] { tau_to_freq(std::span<const cd>(in.data(), 8), std::span<cd>(in.data() + 4, 8), 1.5, f); },
                 "tau_to_freq", "overlap");
  const std::vector<TailMoments> two(2, ok);
  expect_invalid([&] { freq_to_tau_rows(in, out, 16, 1.5, f, two); }, "freq_to_tau_rows", "moments has 2 entries for 1 rows");
  expect_invalid([&] { tau_to_freq_rows(in, out, 32, 1.5, f); }, "tau_to_freq_rows", "not a multiple of the length 32");
  expect_invalid([&] { (void)tail_moments_from_tau(short_in, 1.5, f); }, "tail_moments_from_tau", "length 12");
  expect_invalid([&] { (void)tail_moments_from_freq(in, nan, f); }, "tail_moments_from_freq", "beta = nan");
  std::vector<double> w(4);
  expect_invalid([&] { matsubara_frequencies(w, std::numeric_limits<double>::infinity(), f); }, "matsubara_frequencies",
                 "beta = inf");
  EXPECT_TRUE(bits_equal(as_doubles(out), as_doubles(untouched)));
}

}  // namespace
}  // namespace lindhard
