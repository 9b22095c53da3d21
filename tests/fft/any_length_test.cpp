// FftPlan at every length, kind and shape against the direct sum in long
// double applied axis by axis, round trips, the bits' independence of threads,
// one plan shared by threads, and every refusal.
#include <lindhard/fft/fft_plan.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fft/dft_oracle.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using cd = std::complex<double>;
using cld = std::complex<long double>;
using Shape = std::vector<std::size_t>;

// Each extent is followed by a space, so {3, 5, 7} gives "3 5 7 " and the traces below read "shape
// 3 5 7 axes 0 2 ".
std::string text(const Shape& v) {
  std::string s;
  for (const std::size_t e : v) s += std::to_string(e) + " ";
  return s;
}

// An empty shape gives 1; only the small test shapes pass through here, so the product cannot
// overflow.
std::size_t product(const Shape& s) {
  std::size_t p = 1;
  for (const std::size_t e : s) p *= e;
  return p;
}

// A braced initializer evaluates left to right, so the real part always takes the first draw and
// the imaginary part the second, keeping inputs reproducible for a seed.
std::vector<cd> random_complex(std::size_t count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<cd> v(count);
  for (cd& z : v) z = {dist(rng), dist(rng)};
  return v;
}

// std::complex<double> is laid out as two doubles, real then imaginary, so this view lets
// bits_equal compare both parts of every value.
std::span<const double> doubles(const std::vector<cd>& v) {
  return {reinterpret_cast<const double*>(v.data()), 2 * v.size()};
}

// The direct sum along each named axis in turn, in long double.
std::vector<cld> direct_nd(std::vector<cld> x, const Shape& shape, const Shape& axes, Direction direction) {
  // x is taken by value and transformed in place, one axis after another. Row-major order puts
  // element (o, t, i) at (o*n + t)*inner + i. For shape {3, 5, 7} along axis 1 this gives outer 3,
  // n 5, inner 7, so the strided line for o = 1, i = 2 reads indices 37, 44, 51 and so on. The
  // sign -1 for forward matches direct_dft's negative exponent.
  const int sign = direction == Direction::forward ? -1 : 1;
  for (const std::size_t axis : axes) {
    std::size_t outer = 1, inner = 1;
    for (std::size_t a = 0; a < axis; ++a) outer *= shape[a];
    for (std::size_t a = axis + 1; a < shape.size(); ++a) inner *= shape[a];
    const std::size_t n = shape[axis];
    std::vector<cld> line(n);
    for (std::size_t o = 0; o < outer; ++o) {
      for (std::size_t i = 0; i < inner; ++i) {
        for (std::size_t t = 0; t < n; ++t) line[t] = x[(o * n + t) * inner + i];
        const std::vector<cld> y = test::direct_dft(line, sign);
        for (std::size_t t = 0; t < n; ++t) x[(o * n + t) * inner + i] = y[t];
      }
    }
  }
  return x;
}

std::vector<cld> widen(const std::vector<cd>& v) { return {v.begin(), v.end()}; }

// An FFT's error grows as log N; Bluestein's runs three transforms of twice
// the length and two chirp products, hence the generous factor.
double allowed_eps(std::size_t total) { return 12.0 * std::max(1.0, std::log2(static_cast<double>(total))); }

constexpr Direction directions[] = {Direction::forward, Direction::backward};

// Small factors (mixed radix), the generic odd radices up to 61, primes beyond
// (Bluestein, alone and times small factors), and powers of two for contrast.
TEST(FftPlanAnyLength, MatchesTheDirectSumAtEveryKindOfLength) {
  // 3 * 1009 = 3027 is a prime times a small factor.
  const std::size_t lengths[] = {1,  2,  3,  5,   6,   7,   9,   10,  11,  12,  13,  14,   15,   17,  24,  25,
                                 27, 30, 35, 48,  49,  59,  60,  61,  63,  64,  67,  96,   100,  120, 127, 134,
                                 210, 243, 343, 360, 512, 625, 1000, 1009, 1024, 2187, 2310, 3 * 1009};
  // One generator is shared by every length and direction, so each input depends on the ones drawn
  // before it. Inserting a length changes the data of every later case.
  std::mt19937_64 rng(2385);
  for (const std::size_t n : lengths) {
    for (const Direction direction : directions) {
      SCOPED_TRACE("length " + std::to_string(n) + (direction == Direction::forward ? " forward" : " backward"));
      const std::vector<cd> input = random_complex(n, rng);
      std::vector<cd> v = input;
      FftPlan({n}).execute(v, direction);
      // The oracle transforms the untouched input, not v, which the plan has already overwritten.
      const std::vector<cld> exact = direct_nd(widen(input), {n}, {0}, direction);
      EXPECT_TRUE(test::near_in_eps(std::span<const cd>(v), std::span<const cld>(exact), allowed_eps(n)));
    }
  }
}

struct Case {
  Shape shape, axes;
};

// Any subset of axes in any order, batches along the untouched axes, strides
// along all but the last: the plan against the direct sum on the same axes.
TEST(FftPlanAnyLength, MatchesTheDirectSumAlongAnyAxes) {
  // An empty axes list goes to the plan as it stands; the oracle gets every axis in order instead.
  // {9, 1, 11} transforms along an extent of 1, and {8, 16} along the first axis only.
  const Case cases[] = {
      {{12, 10}, {}},        {{7, 9}, {1, 0}},     {{6, 5}, {0}},          {{5, 67}, {1}},
      {{4, 6, 10}, {}},      {{3, 5, 7}, {0, 2}},  {{3, 5, 7}, {2, 0}},    {{9, 1, 11}, {1}},
      {{2, 3, 4, 5}, {1, 3}}, {{24, 24, 3}, {0, 1}}, {{2, 13, 2, 3, 2}, {1, 4, 0}}, {{8, 16}, {0}},
  };
  std::mt19937_64 rng(77);
  for (const Case& c : cases) {
    const Shape axes = c.axes.empty() ? [&] {
      Shape all(c.shape.size());
      for (std::size_t a = 0; a < all.size(); ++a) all[a] = a;
      return all;
    }()
                                      : c.axes;
    // The tolerance scales with the transformed count alone, since batch lines add no error. For
    // {3, 5, 7} along {0, 2} this is 21.
    std::size_t transformed = 1;
    for (const std::size_t a : axes) transformed *= c.shape[a];
    for (const Direction direction : directions) {
      SCOPED_TRACE("shape " + text(c.shape) + "axes " + text(axes));
      const std::vector<cd> input = random_complex(product(c.shape), rng);
      std::vector<cd> v = input;
      FftPlan(c.shape, FftKind::complex, c.axes).execute(v, direction);
      const std::vector<cld> exact = direct_nd(widen(input), c.shape, axes, direction);
      EXPECT_TRUE(test::near_in_eps(std::span<const cd>(v), std::span<const cld>(exact), allowed_eps(transformed)));
    }
  }
}

// r2c against the direct sum of the real data (the first n/2 + 1 values along
// the real axis), and c2r back: N times the input, input untouched.
TEST(FftPlanAnyLength, RealTransformsHalfSpectrumAndBack) {
  const Case cases[] = {
      {{1}, {}},         {{2}, {}},          {{7}, {}},        {{8}, {}},        {{12}, {}},
      {{15}, {}},        {{67}, {}},         {{100}, {}},      {{3, 10}, {}},    {{10, 3}, {}},
      {{4, 5, 6}, {0, 2}}, {{4, 5, 6}, {2, 0}}, {{4, 5, 6}, {1}}, {{6, 9, 4}, {}}, {{2, 1009}, {1}},
  };
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + text(c.shape) + "axes " + text(c.axes));
    const FftPlan plan(c.shape, FftKind::real, c.axes);
    // The axes come from the plan, not the case, because an empty c.axes stands for all of them.
    // The real (halved) axis is the last one listed, so {4, 5, 6} with {2, 0} halves axis 0.
    const Shape& axes = plan.axes();
    const std::size_t real_axis = axes.back();
    std::size_t transformed = 1;
    for (const std::size_t a : axes) transformed *= c.shape[a];
    // For example, 7 gives 4 and 8 gives 5: the half spectrum keeps n/2 + 1 values along the real
    // axis and full extents elsewhere.
    ASSERT_EQ(plan.spectrum_shape()[real_axis], c.shape[real_axis] / 2 + 1);

    std::vector<double> x(plan.size());
    for (double& d : x) d = dist(rng);
    std::vector<cd> spectrum(plan.spectrum_size());
    plan.forward(x, spectrum);

    // The real input is widened to complex with zero imaginary parts, and the full spectrum is
    // taken along the same axes.
    std::vector<cld> full = direct_nd(std::vector<cld>(x.begin(), x.end()), c.shape, axes, Direction::forward);
    // Keep the first n/2 + 1 values along the real axis.
    std::size_t outer = 1, inner = 1;
    for (std::size_t a = 0; a < real_axis; ++a) outer *= c.shape[a];
    for (std::size_t a = real_axis + 1; a < c.shape.size(); ++a) inner *= c.shape[a];
    const std::size_t n = c.shape[real_axis], h = n / 2 + 1;
    std::vector<cld> half;
    // Looping o, then t < h, then i appends values in the row-major order of the spectrum shape.
    // For n = 7, h = 4, so t = 4..6, the conjugate mirrors, are dropped.
    for (std::size_t o = 0; o < outer; ++o) {
      for (std::size_t t = 0; t < h; ++t) {
        for (std::size_t i = 0; i < inner; ++i) half.push_back(full[(o * n + t) * inner + i]);
      }
    }
    EXPECT_TRUE(test::near_in_eps(std::span<const cd>(spectrum), std::span<const cld>(half), allowed_eps(transformed)));

    // The copy lets the test check that c2r leaves its spectrum argument bit for bit unchanged.
    const std::vector<cd> kept = spectrum;
    std::vector<double> back(plan.size());
    plan.backward(spectrum, back);
    EXPECT_TRUE(test::bits_equal(doubles(spectrum), doubles(kept)));
    std::vector<long double> expected(x.size());
    // There is no normalisation, so a round trip scales by the transformed count; the tolerance is
    // doubled for the two transforms.
    for (std::size_t k = 0; k < x.size(); ++k) expected[k] = static_cast<long double>(x[k]) * transformed;
    EXPECT_TRUE(test::near_in_eps(std::span<const double>(back), std::span<const long double>(expected),
                                  2 * allowed_eps(transformed)));
  }
}

// c2r takes the real part a Hermitian spectrum must have: imaginary parts of
// X[0] and X[n/2] change nothing, as in numpy.fft.irfft.
TEST(FftPlanAnyLength, RealBackwardIgnoresImaginaryPartsAtZeroAndNyquist) {
  // Sizes 6 and 16 have a Nyquist bin at n/2; for 7 the index n/2 = 3 is an ordinary bin, so only
  // X[0] is perturbed.
  for (const std::size_t n : {6u, 7u, 16u}) {
    SCOPED_TRACE(n);
    const FftPlan plan({n}, FftKind::real);
    std::vector<cd> spectrum(n / 2 + 1);
    for (std::size_t k = 0; k < spectrum.size(); ++k) spectrum[k] = cd(1.0 / (k + 1.5), 0.25 * k);
    // The imaginary parts are zeroed first so the clean result comes from a Hermitian-consistent
    // spectrum.
    spectrum[0].imag(0.0);
    if (n % 2 == 0) spectrum[n / 2].imag(0.0);
    std::vector<double> clean(n), noisy(n);
    plan.backward(spectrum, clean);
    spectrum[0].imag(2.385);
    if (n % 2 == 0) spectrum[n / 2].imag(-1.75);
    plan.backward(spectrum, noisy);
    EXPECT_TRUE(test::near_in_eps(std::span<const double>(noisy), std::span<const double>(clean), 8.0));
  }
}

// Threads split lines, never a line: the same bits for any count, and one
// plan executed from several threads at once gives each the serial result.
TEST(FftPlanAnyLength, BitsDoNotDependOnThreadsAndAPlanIsShared) {
  // {96, 1009} along axis 1 runs a Bluestein length across 96 batch lines.
  const Case cases[] = {{{24, 30, 50}, {}}, {{64, 96, 8}, {0, 1}}, {{96, 1009}, {1}}, {{128, 128, 4}, {1, 2}}};
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + text(c.shape));
    const std::vector<cd> input = random_complex(product(c.shape), rng);
    std::vector<cd> serial = input;
    const FftPlan one(c.shape, FftKind::complex, c.axes, 1);
    one.execute(serial, Direction::forward);
    // Each thread count builds its own plan, and every result is compared bit for bit with the
    // single-threaded plan's output.
    for (const int threads : {2, 3, 0}) {
      std::vector<cd> v = input;
      FftPlan(c.shape, FftKind::complex, c.axes, threads).execute(v, Direction::forward);
      EXPECT_TRUE(test::bits_equal(doubles(v), doubles(serial))) << threads << " threads";
    }
    // Each thread gets its own copy of the input and captures it by reference. All three share the
    // const plan one, and the join comes before any result is read.
    std::vector<std::vector<cd>> results(3, input);
    std::vector<std::thread> pool;
    for (auto& r : results) pool.emplace_back([&one, &r] { one.execute(r, Direction::forward); });
    for (std::thread& t : pool) t.join();
    for (const auto& r : results) EXPECT_TRUE(test::bits_equal(doubles(r), doubles(serial)));
  }
  // Real plans too.
  const Shape shape = {48, 40, 30};
  std::vector<double> x(product(shape));
  // The inputs come from sin, but both plans read the same x, so only their own arithmetic can
  // make them differ.
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.37 * static_cast<double>(k)) + 0.1;
  const FftPlan one(shape, FftKind::real, {}, 1), three(shape, FftKind::real, {}, 3);
  std::vector<cd> a(one.spectrum_size()), b(one.spectrum_size());
  one.forward(x, a);
  three.forward(x, b);
  EXPECT_TRUE(test::bits_equal(doubles(a), doubles(b)));
  std::vector<double> ra(x.size()), rb(x.size());
  one.backward(a, ra);
  // Both backward runs read the same spectrum a, so any difference in ra and rb lies in the c2r
  // pass itself.
  three.backward(a, rb);
  EXPECT_TRUE(test::bits_equal(ra, rb));
}

// Out of place equals in place, bit for bit, and leaves its input alone; the
// same memory for both is allowed.
TEST(FftPlanAnyLength, OutOfPlaceEqualsInPlace) {
  std::mt19937_64 rng(9);
  for (const Shape& shape : {Shape{12}, Shape{64}, Shape{5, 6}, Shape{16, 8}}) {
    const FftPlan plan(shape);
    const std::vector<cd> input = random_complex(plan.size(), rng);
    // same is passed as both input and output below, covering full aliasing.
    std::vector<cd> in_place = input, in = input, out(plan.size()), same = input;
    plan.execute(in_place, Direction::backward);
    plan.execute(in, out, Direction::backward);
    plan.execute(same, same, Direction::backward);
    EXPECT_TRUE(test::bits_equal(doubles(out), doubles(in_place)));
    EXPECT_TRUE(test::bits_equal(doubles(same), doubles(in_place)));
    EXPECT_TRUE(test::bits_equal(doubles(in), doubles(input)));
  }
}

// message needs only to appear as a substring of what(), so a case may check just the distinctive
// part.
struct Refusal {
  const char* name;
  Shape shape, axes;
  FftKind kind;
  int threads;
  const char* message;
};

TEST(FftPlanAnyLength, ConstructorRefusesWhatItCannotPlan) {
  const Refusal cases[] = {
      {"no axis", {}, {}, FftKind::complex, 1, "lindhard::FftPlan::FftPlan: shape () has no axis"},
      {"zero extent", {4, 0}, {}, FftKind::complex, 1, "shape (4, 0) has an extent 0"},
      {"axis outside", {4, 5}, {2}, FftKind::complex, 1, "axis 2 is outside shape (4, 5)"},
      {"axis repeated", {4, 5, 6}, {1, 1}, FftKind::real, 1, "axis 1 is repeated in axes (1, 1)"},
      {"negative threads", {8}, {}, FftKind::complex, -1, "threads -1 is negative"},
      {"too long", {FftPlan::max_length * 2}, {}, FftKind::complex, 1, "extent 1073741824 along axis 0 is beyond"},
      {"prime too long", {(std::size_t{1} << 28) + 3}, {}, FftKind::complex, 1, "has the prime factor"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal must be std::invalid_argument; any other exception escapes the catch and fails the
    // test.
    try {
      const FftPlan plan(c.shape, c.kind, c.axes, c.threads);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(FftPlanAnyLength, ExecutionRefusesWrongSizesAndKindsBeforeWriting) {
  const FftPlan complex_plan({3, 5});
  // The last axis 5 halves to 5/2 + 1 = 3, giving 9 spectrum values against 15 real ones.
  const FftPlan real_plan({3, 5}, FftKind::real);  // spectrum 3 x 3
  std::vector<cd> c14(14, cd(2.385, -0.5)), c15(15, cd(1.5, 0.25)), c9(9, cd(0.75, 0.0));
  std::vector<double> r14(14, 0.5), r15(15, 0.5);
  // These copies let the test check that every refused call left its arguments unwritten.
  const std::vector<cd> before14 = c14, before15 = c15;
  // The call is a generic lambda, so every overload shares the same throw-and-match check.
  auto expect = [](auto&& call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no exception for " << message;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  };
  expect([&] { complex_plan.execute(c14, Direction::forward); },
         "lindhard::FftPlan::execute: data.size() 14 differs from the plan's 15");
  // The input is the right size and the output is not, so the out.size() check is reached.
  expect([&] { complex_plan.execute(c15, c14, Direction::forward); }, "out.size() 14 differs from the plan's 15");
  expect([&] { real_plan.execute(c15, Direction::forward); }, "the plan is for real data");
  expect([&] { complex_plan.forward(r15, c9); }, "lindhard::FftPlan::forward: the plan is for complex data");
  expect([&] { real_plan.forward(r14, c9); }, "in.size() 14 differs from the plan's 15");
  expect([&] { real_plan.forward(r15, c14); }, "out.size() 14 differs from the plan's 9");
  expect([&] { real_plan.backward(c14, r15); }, "lindhard::FftPlan::backward: in.size() 14 differs from the plan's 9");
  expect([&] { real_plan.backward(c9, r14); }, "out.size() 14 differs from the plan's 15");
  // The double vectors are filled with 0.5, and only the complex buffers, which execute could
  // write in place, are compared.
  EXPECT_TRUE(test::bits_equal(doubles(c14), doubles(before14)));
  EXPECT_TRUE(test::bits_equal(doubles(c15), doubles(before15)));
}

}  // namespace
}  // namespace lindhard
