#include <lindhard/transforms/imaginary_time.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lindhard/fft/direction.hpp>
#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/numeric/shortest.hpp>
#include <lindhard/transforms/beta_detail.hpp>

namespace lindhard {
namespace {

using cd = std::complex<double>;
using cld = std::complex<long double>;

constexpr double pi = 3.141592653589793238462643383279502884;

[[noreturn]] void fail(const char* function, const std::string& what) {
  throw std::invalid_argument(std::string("lindhard::") + function + ": " + what);
}

void require_length(const char* function, std::size_t length) {
  if (length >= 8 && (length & (length - 1)) == 0 && length <= FftPlan::max_length) return;
  fail(function, "length " + std::to_string(length) + " must be a power of two from 8 to " +
                     std::to_string(FftPlan::max_length));
}

void require_statistics(const char* function, Statistics statistics) {
  if (statistics == Statistics::fermion || statistics == Statistics::boson) return;
  fail(function, "statistics = " + std::to_string(static_cast<int>(statistics)) + " is neither fermion nor boson");
}

// The spans either coincide (in place) or do not share a byte: each row is
// read whole before its output is written, which a partial overlap would break.
void require_same_or_apart(const char* function, std::span<const cd> in, std::span<cd> out) {
  if (in.size() != out.size()) {
    fail(function, "the input has " + std::to_string(in.size()) + " values and the output " +
                       std::to_string(out.size()) + "; they must have one size");
  }
  const auto a = reinterpret_cast<std::uintptr_t>(in.data());
  const auto b = reinterpret_cast<std::uintptr_t>(out.data());
  const std::uintptr_t bytes = in.size() * sizeof(cd);
  if (a != b && in.size() != 0 && a < b + bytes && b < a + bytes) {
    fail(function, "the input and output arrays overlap without being the same array");
  }
}

void require_finite(const char* function, const TailMoments& m, std::size_t row) {
  const std::array<cd, 3> c{m.c1, m.c2, m.c3};
  for (std::size_t k = 0; k < 3; ++k) {
    if (std::isfinite(c[k].real()) && std::isfinite(c[k].imag())) continue;
    fail(function, "moment c" + std::to_string(k + 1) + " of row " + std::to_string(row) + " is " + shortest(c[k]) +
                       "; the moments must be finite");
  }
}

// exp(i pi l/n) for 0 <= l < n, n a power of two, with the angle folded into
// [0, pi/4] first: l/n is exact, so the folded angle carries a single
// rounding and the table is accurate to about an ulp at every entry.
cd half_turn_root(std::size_t l, std::size_t n) {
  bool negate_cos = false;
  if (2 * l > n) {  // pi - theta
    l = n - l;
    negate_cos = true;
  }
  bool swap = false;
  if (4 * l > n) {  // pi/2 - theta
    l = n / 2 - l;
    swap = true;
  }
  const double theta = pi * (static_cast<double>(l) / static_cast<double>(n));
  double c = std::cos(theta);
  double s = std::sin(theta);
  if (swap) std::swap(c, s);
  return {negate_cos ? -c : c, s};
}

// Everything a call needs for rows of one length at one beta: the FFT
// tables, the twiddles that move the fermionic grid half a step, and the
// time and frequency forms of the three model functions.
class Grid {
 public:
  Grid(std::size_t n, double beta, Statistics statistics)
      : n_(n), beta_(beta), fermion_(statistics == Statistics::fermion), plan_(std::vector<std::size_t>{n}),
        work_(n),
        tau_basis_(3 * n), inverse_frequency_(n) {
    if (fermion_) {
      twiddle_.resize(n);
      for (std::size_t l = 0; l < n; ++l) twiddle_[l] = half_turn_root(l, n);
    }
    for (std::size_t l = 0; l < n; ++l) {
      const double x = static_cast<double>(l) / static_cast<double>(n);  // exact
      double* t = &tau_basis_[3 * l];
      if (fermion_) {
        t[0] = -0.5;
        t[1] = beta * (2.0 * x - 1.0) / 4.0;
        t[2] = beta * beta * (x * (1.0 - x)) / 4.0;
      } else {  // Bernoulli polynomials: periodic, zero mean, jumps of value, slope, curvature
        t[0] = x - 0.5;
        t[1] = -beta * (x * x - x + 1.0 / 6.0) / 2.0;
        t[2] = beta * beta * (x * (x - 0.5) * (x - 1.0)) / 6.0;
      }
    }
    for (std::size_t j = 0; j < n; ++j) {
      const double w = frequency(j);
      inverse_frequency_[j] = w == 0.0 ? cd(0.0, 0.0) : cd(0.0, -1.0 / w);  // 1/(i w); the model is 0 at nu_0
    }
  }

  void to_freq(const cd* in, cd* out, const TailMoments& m) {
    const double scale = beta_ / static_cast<double>(n_);
    for (std::size_t l = 0; l < n_; ++l) {
      const cd r = in[l] - model_tau(l, m);
      work_[l] = fermion_ ? twiddle_[l] * r : r;
    }
    plan_.execute(work_, Direction::backward);
    for (std::size_t j = 0; j < n_; ++j) out[j] = work_[(j + n_ / 2) & (n_ - 1)] * scale + model_freq(j, m);
  }

  void to_tau(const cd* in, cd* out, const TailMoments& m) {
    for (std::size_t j = 0; j < n_; ++j) work_[(j + n_ / 2) & (n_ - 1)] = in[j] - model_freq(j, m);
    plan_.execute(work_, Direction::forward);
    for (std::size_t l = 0; l < n_; ++l) {
      const cd r = (fermion_ ? std::conj(twiddle_[l]) * work_[l] : work_[l]) / beta_;
      out[l] = model_tau(l, m) + r;
    }
  }

  // w_n of entry j, n = j - N/2.
  double frequency(std::size_t j) const {
    const double n = static_cast<double>(j) - static_cast<double>(n_ / 2);
    return fermion_ ? (2.0 * n + 1.0) * pi / beta_ : 2.0 * n * pi / beta_;
  }

 private:
  cd model_tau(std::size_t l, const TailMoments& m) const {
    const double* t = &tau_basis_[3 * l];
    return m.c1 * t[0] + m.c2 * t[1] + m.c3 * t[2];
  }

  cd model_freq(std::size_t j, const TailMoments& m) const {
    const cd z = inverse_frequency_[j];
    return z * (m.c1 + z * (m.c2 + z * m.c3));
  }

  std::size_t n_;
  double beta_;
  bool fermion_;
  FftPlan plan_;
  std::vector<cd> work_;
  std::vector<cd> twiddle_;
  std::vector<double> tau_basis_;
  std::vector<cd> inverse_frequency_;
};

// The jumps at tau = 0 of the row continued to negative times by its
// (anti)periodicity, from degree-4 polynomials through five samples on each
// side: the right one through tau_0..tau_4, read at 0, and the left one
// through the continued values at -h..-5h, extrapolated to 0. The weights
// are the Lagrange ones of those nodes, times 12.
TailMoments moments_from_tau(const cd* g, std::size_t n, double beta, Statistics statistics) {
  const double zeta = statistics == Statistics::fermion ? -1.0 : 1.0;
  std::array<cd, 5> e;
  for (std::size_t k = 0; k < 5; ++k) e[k] = zeta * g[n - 1 - k];  // the value at -(k+1) h
  static constexpr std::array<double, 5> left_value{5, -10, 10, -5, 1};
  static constexpr std::array<double, 5> right_slope{-25, 48, -36, 16, -3};
  static constexpr std::array<double, 5> left_slope{77, -214, 234, -122, 25};
  static constexpr std::array<double, 5> right_curvature{35, -104, 114, -56, 11};
  static constexpr std::array<double, 5> left_curvature{71, -236, 294, -164, 35};
  cd value{}, slope{}, curvature{};
  for (std::size_t k = 0; k < 5; ++k) {
    value += left_value[k] * e[k];
    slope += right_slope[k] * g[k] - left_slope[k] * e[k];
    curvature += right_curvature[k] * g[k] - left_curvature[k] * e[k];
  }
  const double h = beta / static_cast<double>(n);
  const cd jump0 = g[0] - value;
  const cd jump1 = slope / (12.0 * h);
  const cd jump2 = curvature / (12.0 * h * h);
  return {-jump0, jump1, -jump2};
}

// Least squares fit of values v_i at abscissae s_i by a polynomial of the
// given degree, in long double through the normal equations (s in [1/4, 1]
// and degree <= 3 keep them well conditioned at that precision). Returns the
// coefficients, constant first.
std::array<cld, 4> polynomial_fit(const std::vector<long double>& s, const std::vector<cld>& v, std::size_t degree) {
  const std::size_t k = degree + 1;
  std::array<std::array<long double, 4>, 4> a{};
  std::array<cld, 4> b{};
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::array<long double, 7> power{};
    power[0] = 1;
    for (std::size_t p = 1; p < 2 * k - 1; ++p) power[p] = power[p - 1] * s[i];
    for (std::size_t p = 0; p < k; ++p) {
      for (std::size_t q = 0; q < k; ++q) a[p][q] += power[p + q];
      b[p] += power[p] * v[i];
    }
  }
  // Cholesky: the Gram matrix of distinct abscissae is positive definite.
  for (std::size_t p = 0; p < k; ++p) {
    for (std::size_t q = 0; q < p; ++q) a[p][p] -= a[p][q] * a[p][q];
    a[p][p] = std::sqrt(a[p][p]);
    for (std::size_t r = p + 1; r < k; ++r) {
      for (std::size_t q = 0; q < p; ++q) a[r][p] -= a[r][q] * a[p][q];
      a[r][p] /= a[p][p];
    }
  }
  for (std::size_t p = 0; p < k; ++p) {
    for (std::size_t q = 0; q < p; ++q) b[p] -= a[p][q] * b[q];
    b[p] /= a[p][p];
  }
  for (std::size_t p = k; p-- > 0;) {
    for (std::size_t q = p + 1; q < k; ++q) b[p] -= a[q][p] * b[q];
    b[p] /= a[p][p];
  }
  return b;
}

// The moments from the top quarter of the positive half of the window and
// the mirror images -w of those frequencies: the parts odd and even in w are
// power series in y = 1/(i w)^2 = -1/w^2 (see the banner), fitted in
// s = (w_a/w)^2 = -w_a^2 y, w_a the lowest frequency used, so that s lies in
// (1/4, 1].
TailMoments moments_from_freq(const cd* g, std::size_t n, double beta, Statistics statistics) {
  const bool fermion = statistics == Statistics::fermion;
  const std::size_t half = n / 2;
  const std::size_t pairs = n / 4;
  auto frequency = [&](std::size_t m) {  // positive index m >= 1
    return fermion ? (2.0L * m + 1) * pi / beta : 2.0L * m * pi / beta;
  };
  const long double lowest = frequency(n / 4);
  std::vector<long double> s(pairs);
  std::vector<cld> odd(pairs), even(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::size_t m = n / 4 + i;
    const std::size_t j = half + m;                      // +w
    const std::size_t mirror = fermion ? n - 1 - j : n - j;  // -w
    const long double w = frequency(m);
    const cld plus(g[j].real(), g[j].imag());
    const cld minus(g[mirror].real(), g[mirror].imag());
    s[i] = (lowest / w) * (lowest / w);
    odd[i] = (plus - minus) / 2.0L * cld(0, w);  // times i w
    even[i] = -(plus + minus) / 2.0L * (w * w);   // times (i w)^2
  }
  const std::size_t degree = std::min<std::size_t>(pairs, 4) - 1;
  const auto a = polynomial_fit(s, odd, degree);
  const auto b = polynomial_fit(s, even, degree);
  auto narrow = [](cld z) { return cd(static_cast<double>(z.real()), static_cast<double>(z.imag())); };
  return {narrow(a[0]), narrow(b[0]), narrow(-a[1] * lowest * lowest)};
}

using Transform = void (Grid::*)(const cd*, cd*, const TailMoments&);
using Fit = TailMoments (*)(const cd*, std::size_t, double, Statistics);

void rows(const char* function, std::span<const cd> in, std::span<cd> out, std::size_t length, double beta,
          Statistics statistics, std::span<const TailMoments> moments, Transform transform, Fit fit) {
  detail::require_inverse_temperature(function, beta);
  require_statistics(function, statistics);
  require_length(function, length);
  require_same_or_apart(function, in, out);
  if (in.size() % length != 0) {
    fail(function, "the arrays have " + std::to_string(in.size()) + " values, not a multiple of the length " +
                       std::to_string(length));
  }
  const std::size_t count = in.size() / length;
  if (moments.size() > 1 && moments.size() != count) {
    fail(function, "moments has " + std::to_string(moments.size()) + " entries for " + std::to_string(count) +
                       " rows; it must have none (fitted), one (shared) or one per row");
  }
  for (std::size_t r = 0; r < moments.size(); ++r) require_finite(function, moments[r], r);
  if (count == 0) return;
  Grid grid(length, beta, statistics);
  for (std::size_t r = 0; r < count; ++r) {
    const cd* row_in = in.data() + r * length;
    const TailMoments m = moments.empty() ? fit(row_in, length, beta, statistics)
                                          : moments[moments.size() == 1 ? 0 : r];
    (grid.*transform)(row_in, out.data() + r * length, m);
  }
}

TailMoments fitted(const char* function, std::span<const cd> values, double beta, Statistics statistics, Fit fit) {
  detail::require_inverse_temperature(function, beta);
  require_statistics(function, statistics);
  require_length(function, values.size());
  return fit(values.data(), values.size(), beta, statistics);
}

}  // namespace

void matsubara_frequencies(std::span<double> frequencies, double beta, Statistics statistics) {
  detail::require_inverse_temperature("matsubara_frequencies", beta);
  require_statistics("matsubara_frequencies", statistics);
  const double half = static_cast<double>(frequencies.size() / 2);
  for (std::size_t j = 0; j < frequencies.size(); ++j) {
    const double n = static_cast<double>(j) - half;
    frequencies[j] = statistics == Statistics::fermion ? (2.0 * n + 1.0) * pi / beta : 2.0 * n * pi / beta;
  }
}

void tau_to_freq(std::span<const cd> tau_values, std::span<cd> freq_values, double beta, Statistics statistics,
                 const TailMoments& moments) {
  rows("tau_to_freq", tau_values, freq_values, tau_values.size(), beta, statistics, {&moments, 1}, &Grid::to_freq,
       moments_from_tau);
}

void tau_to_freq(std::span<const cd> tau_values, std::span<cd> freq_values, double beta, Statistics statistics) {
  rows("tau_to_freq", tau_values, freq_values, tau_values.size(), beta, statistics, {}, &Grid::to_freq,
       moments_from_tau);
}

void freq_to_tau(std::span<const cd> freq_values, std::span<cd> tau_values, double beta, Statistics statistics,
                 const TailMoments& moments) {
  rows("freq_to_tau", freq_values, tau_values, freq_values.size(), beta, statistics, {&moments, 1}, &Grid::to_tau,
       moments_from_freq);
}

void freq_to_tau(std::span<const cd> freq_values, std::span<cd> tau_values, double beta, Statistics statistics) {
  rows("freq_to_tau", freq_values, tau_values, freq_values.size(), beta, statistics, {}, &Grid::to_tau,
       moments_from_freq);
}

void tau_to_freq_rows(std::span<const cd> tau_values, std::span<cd> freq_values, std::size_t length, double beta,
                      Statistics statistics, std::span<const TailMoments> moments) {
  rows("tau_to_freq_rows", tau_values, freq_values, length, beta, statistics, moments, &Grid::to_freq,
       moments_from_tau);
}

void freq_to_tau_rows(std::span<const cd> freq_values, std::span<cd> tau_values, std::size_t length, double beta,
                      Statistics statistics, std::span<const TailMoments> moments) {
  rows("freq_to_tau_rows", freq_values, tau_values, length, beta, statistics, moments, &Grid::to_tau,
       moments_from_freq);
}

TailMoments tail_moments_from_tau(std::span<const cd> tau_values, double beta, Statistics statistics) {
  return fitted("tail_moments_from_tau", tau_values, beta, statistics, moments_from_tau);
}

TailMoments tail_moments_from_freq(std::span<const cd> freq_values, double beta, Statistics statistics) {
  return fitted("tail_moments_from_freq", freq_values, beta, statistics, moments_from_freq);
}

}  // namespace lindhard
