#include <lindhard/dlr/dlr.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include <lindhard/dlr/linear_algebra_detail.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;
using dlr_internal::Columns;

constexpr std::size_t chebyshev_points = 24;

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("lindhard::Dlr: " + what); }

struct Points {
  std::vector<double> at;
  std::vector<double> root_weight;  // square roots of the Chebyshev-Gauss weights of integral f(x) dx
};

// The Chebyshev points of the first kind on [a, b] (no end points, so that
// neighbouring panels share none), in increasing order.
void add_panel(Points& points, double a, double b) {
  const double middle = 0.5 * (a + b), half = 0.5 * (b - a);
  for (std::size_t i = chebyshev_points; i-- > 0;) {
    const double angle = std::numbers::pi * double(2 * i + 1) / double(2 * chebyshev_points);
    points.at.push_back(middle + half * std::cos(angle));
    points.root_weight.push_back(std::sqrt(half * std::numbers::pi / double(chebyshev_points) * std::sin(angle)));
  }
}

// Panels [0, h], [h, 2h], [2h, 4h], ..., ending at `end`, in `panels` steps.
Points dyadic_points(double end, int panels) {
  Points points;
  double a = 0.0;
  for (int p = panels - 1; p >= 0; --p) {
    const double b = std::ldexp(end, -p);
    add_panel(points, a, b);
    a = b;
  }
  return points;
}

int panel_count(double cutoff) { return std::max(1, int(std::ceil(std::log2(cutoff)))); }

double tanh_half_over(double w) {
  // tanh(w/2)/w, its Taylor series where the quotient would lose digits.
  if (std::abs(w) < 1e-3) {
    const double w2 = w * w;
    return 0.5 - w2 / 24.0 + w2 * w2 / 240.0;
  }
  return std::tanh(0.5 * w) / w;
}

void check_size(std::size_t got, std::size_t want, const char* what) {
  if (got != want) fail(std::string(what) + " has " + std::to_string(got) + " values, not the rank " + std::to_string(want));
}

}  // namespace

double Dlr::time_kernel(double tau, double w) {
  // Whichever of the two equal forms has only decaying exponentials.
  if (w >= 0.0) return std::exp(-w * tau) / (1.0 + std::exp(-w));
  return std::exp(w * (1.0 - tau)) / (1.0 + std::exp(w));
}

complex Dlr::matsubara_kernel(Statistics statistics, long long n, double w) {
  if (statistics == Statistics::fermion) {
    const double nu = double(2 * n + 1) * std::numbers::pi;
    const double d = w * w + nu * nu;
    return {w / d, nu / d};
  }
  if (n == 0) return tanh_half_over(w);
  const double nu = double(2 * n) * std::numbers::pi;
  const double t = std::tanh(0.5 * w), d = w * w + nu * nu;
  return {t * w / d, t * nu / d};
}

Dlr::Dlr(double cutoff, double epsilon) : cutoff_(cutoff), epsilon_(epsilon) {
  if (!(cutoff > 0.0) || !(cutoff <= 1e8)) fail("cutoff " + std::to_string(cutoff) + " is not in (0, 1e8]");
  if (!(epsilon >= 1e-15) || !(epsilon < 1.0)) fail("epsilon " + std::to_string(epsilon) + " is not in [1e-15, 1)");
  const int panels = panel_count(cutoff);

  // The fine grid, symmetric: w -> -w and tau -> 1 - tau map it onto itself.
  const std::vector<double> w_half = dyadic_points(cutoff, panels).at;
  std::vector<double> w_fine;
  for (std::size_t i = w_half.size(); i-- > 0;) w_fine.push_back(-w_half[i]);
  w_fine.insert(w_fine.end(), w_half.begin(), w_half.end());
  const Points t_half = dyadic_points(0.5, panels);
  std::vector<double> t_fine = t_half.at, root_weight = t_half.root_weight;
  for (std::size_t i = t_half.at.size(); i-- > 0;) {
    t_fine.push_back(1.0 - t_half.at[i]);
    root_weight.push_back(t_half.root_weight[i]);
  }

  // Columns weighted so that their norms are the L2 norms over tau in [0, 1]:
  // the remainder left by the chosen frequencies is then measured in a norm
  // of the kernel itself, not of the grid, and the rank does not move when
  // the grid is refined (more panels or more points per panel).
  Columns<double> kernel{t_fine.size(), w_fine.size(), std::vector<double>(t_fine.size() * w_fine.size())};
  for (std::size_t j = 0; j < w_fine.size(); ++j)
    for (std::size_t i = 0; i < t_fine.size(); ++i)
      kernel.column(j)[i] = root_weight[i] * time_kernel(t_fine[i], w_fine[j]);
  std::vector<std::size_t> picked = dlr_internal::pivoted_columns(kernel, epsilon, w_fine.size());
  std::sort(picked.begin(), picked.end());
  for (const std::size_t j : picked) frequencies_.push_back(w_fine[j]);
  const std::size_t r = frequencies_.size();

  // The times: the rows of the chosen columns that are most independent.
  Columns<double> rows{r, t_fine.size(), std::vector<double>(r * t_fine.size())};
  for (std::size_t i = 0; i < t_fine.size(); ++i)
    for (std::size_t l = 0; l < r; ++l) rows.column(i)[l] = time_kernel(t_fine[i], frequencies_[l]);
  std::vector<std::size_t> times = dlr_internal::pivoted_columns(rows, 0.0, r);
  if (times.size() != r) fail("the kernel's rows have rank below " + std::to_string(r));
  std::sort(times.begin(), times.end());
  for (const std::size_t i : times) times_.push_back(t_fine[i]);

  time_lu_.resize(r * r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t l = 0; l < r; ++l) time_lu_[j * r + l] = time_kernel(times_[j], frequencies_[l]);
  dlr_internal::lu_factor(time_lu_, r, time_pivots_);
}

std::vector<long long> Dlr::matsubara_nodes(Statistics statistics) const {
  const long long top = std::max<long long>(64, (long long)std::ceil(cutoff_));
  const long long first = statistics == Statistics::fermion ? -top - 1 : -top;
  const std::size_t r = rank(), count = std::size_t(top - first + 1);
  Columns<complex> rows{r, count, std::vector<complex>(r * count)};
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t l = 0; l < r; ++l) rows.column(i)[l] = matsubara_kernel(statistics, first + (long long)i, frequencies_[l]);
  std::vector<std::size_t> picked = dlr_internal::pivoted_columns(rows, 0.0, r);
  if (picked.size() != r) fail("the Matsubara kernel's rows have rank below " + std::to_string(r));
  std::sort(picked.begin(), picked.end());
  std::vector<long long> nodes;
  for (const std::size_t i : picked) nodes.push_back(first + (long long)i);
  return nodes;
}

void Dlr::fit_times(std::span<const complex> values, std::span<complex> coefficients) const {
  check_size(values.size(), rank(), "fit_times: values");
  check_size(coefficients.size(), rank(), "fit_times: coefficients");
  // The real and imaginary parts as two functions of the many-function fit,
  // with its bits.
  const std::size_t r = rank();
  std::vector<double> x(2 * r);
  for (std::size_t j = 0; j < r; ++j) {
    x[2 * j] = values[j].real();
    x[2 * j + 1] = values[j].imag();
  }
  fit_times_in_place(x, 2, 0, 2);
  for (std::size_t l = 0; l < r; ++l) coefficients[l] = complex(x[2 * l], x[2 * l + 1]);
}

void Dlr::fit_times(std::span<const double> values, std::span<double> coefficients, std::size_t count) const {
  if (values.size() != rank() * count || coefficients.size() != values.size()) {
    fail("fit_times: " + std::to_string(values.size()) + " values and " + std::to_string(coefficients.size()) +
         " coefficients for " + std::to_string(count) + " functions of rank " + std::to_string(rank()));
  }
  if (coefficients.data() != values.data()) std::copy(values.begin(), values.end(), coefficients.begin());
  fit_times_in_place(coefficients, count, 0, count);
}

void Dlr::fit_times_in_place(std::span<double> values, std::size_t count, std::size_t first, std::size_t last) const {
  if (values.size() != rank() * count || first > last || last > count) {
    fail("fit_times_in_place: " + std::to_string(values.size()) + " values for " + std::to_string(count) +
         " functions of rank " + std::to_string(rank()) + ", columns " + std::to_string(first) + " to " +
         std::to_string(last));
  }
  // The triangular solves on eight functions at a time, copied next to each
  // other so that the loops along them run in registers. Each function sees
  // the operations of lu_solve in its order, whatever block it falls in.
  constexpr std::size_t width = 8;
  const std::size_t r = rank();
  const double* lu = time_lu_.data();
  std::vector<double> block(r * width);
  for (std::size_t q0 = first; q0 < last; q0 += width) {
    const std::size_t w = std::min(width, last - q0);
    for (std::size_t j = 0; j < r; ++j)
      for (std::size_t b = 0; b < width; ++b) block[j * width + b] = b < w ? values[j * count + q0 + b] : 0.0;
    for (std::size_t k = 0; k < r; ++k)
      if (time_pivots_[k] != k)
        std::swap_ranges(block.data() + k * width, block.data() + (k + 1) * width, block.data() + time_pivots_[k] * width);
    for (std::size_t i = 1; i < r; ++i) {
      double* xi = block.data() + i * width;
      for (std::size_t k = 0; k < i; ++k) {
        const double l = lu[i * r + k];
        const double* xk = block.data() + k * width;
        for (std::size_t b = 0; b < width; ++b) xi[b] -= l * xk[b];
      }
    }
    for (std::size_t i = r; i-- > 0;) {
      double* xi = block.data() + i * width;
      for (std::size_t k = i + 1; k < r; ++k) {
        const double u = lu[i * r + k];
        const double* xk = block.data() + k * width;
        for (std::size_t b = 0; b < width; ++b) xi[b] -= u * xk[b];
      }
      const double d = lu[i * r + i];
      for (std::size_t b = 0; b < width; ++b) xi[b] /= d;
    }
    for (std::size_t j = 0; j < r; ++j)
      for (std::size_t b = 0; b < w; ++b) values[j * count + q0 + b] = block[j * width + b];
  }
}

void Dlr::fit_matsubara(Statistics statistics, std::span<const long long> nodes, std::span<const complex> values,
                        std::span<complex> coefficients) const {
  const std::size_t r = rank();
  check_size(nodes.size(), r, "fit_matsubara: nodes");
  check_size(values.size(), r, "fit_matsubara: values");
  check_size(coefficients.size(), r, "fit_matsubara: coefficients");
  std::vector<complex> matrix(r * r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t l = 0; l < r; ++l) matrix[j * r + l] = matsubara_kernel(statistics, nodes[j], frequencies_[l]);
  std::vector<std::size_t> pivots;
  dlr_internal::lu_factor(matrix, r, pivots);
  std::vector<complex> x(values.begin(), values.end());
  dlr_internal::lu_solve(matrix.data(), pivots.data(), r, x.data(), 1, 1);
  std::copy(x.begin(), x.end(), coefficients.begin());
}

complex Dlr::evaluate_time(std::span<const complex> coefficients, double tau) const {
  check_size(coefficients.size(), rank(), "evaluate_time: coefficients");
  if (!(tau >= 0.0 && tau <= 1.0)) fail("evaluate_time: tau " + std::to_string(tau) + " is not in [0, 1]");
  complex sum = 0.0;
  for (std::size_t l = 0; l < rank(); ++l) sum += coefficients[l] * time_kernel(tau, frequencies_[l]);
  return sum;
}

complex Dlr::evaluate_matsubara(Statistics statistics, std::span<const complex> coefficients, long long n) const {
  check_size(coefficients.size(), rank(), "evaluate_matsubara: coefficients");
  complex sum = 0.0;
  for (std::size_t l = 0; l < rank(); ++l) sum += coefficients[l] * matsubara_kernel(statistics, n, frequencies_[l]);
  return sum;
}

}  // namespace lindhard
