/*
 * Builds a TPSC solver. The constructor checks the model and options, sets mu1 from a requested
 * density, and builds the bubble. It then runs level 1, and level 2 when asked, inside run_polled,
 * with stop_ pointing at the abandon flag. Level 1 finds the spin vertex and then the charge
 * vertex from two sum rules. Each local sum fits chi at the bosonic DLR nodes through a NodeFit LU
 * solve and adds over q in fixed 256-point pieces with chunked_sum. The roots come from find_root.
 * When the charge root lies beyond the cover, the boson basis is rebuilt wider. chi_spin,
 * chi_charge and spin_correlation_length read the vertices after that.
 */
#include <lindhard/tpsc/tpsc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <exception>

#include <lindhard/dlr/statistics.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/polled.hpp>
#include <lindhard/tpsc/tpsc_detail.hpp>

namespace lindhard {

namespace tpsc_internal {

using complex = std::complex<double>;

// Every validation error, and also the internal bracketing failure, leaves as
// std::invalid_argument with this prefix.
void fail(const std::string& what) { throw std::invalid_argument("lindhard::Tpsc: " + what); }

// Row j holds the Matsubara kernel at node j for every basis frequency l. It is LU-factorised in
// place with partial pivoting, so this constructor reads at least rank() nodes.
NodeFit::NodeFit(const Dlr& basis, Statistics statistics, std::span<const long long> nodes)
    : rank_(basis.rank()), lu_(rank_ * rank_), pivots_(rank_) {
  const std::size_t r = rank_;
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t l = 0; l < r; ++l) lu_[j * r + l] = Dlr::matsubara_kernel(statistics, nodes[j], basis.frequencies()[l]);
  for (std::size_t k = 0; k < r; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < r; ++i)
      if (std::abs(lu_[i * r + k]) > std::abs(lu_[p * r + k])) p = i;
    // pivots_[k] is the row swapped with row k at step k. solve must replay these swaps in the
    // same order, k = 0 upward.
    pivots_[k] = p;
    if (p != k) std::swap_ranges(lu_.begin() + std::ptrdiff_t(k * r), lu_.begin() + std::ptrdiff_t((k + 1) * r),
                                 lu_.begin() + std::ptrdiff_t(p * r));
    const complex d = lu_[k * r + k];
    for (std::size_t i = k + 1; i < r; ++i) {
      // Multipliers are kept below the diagonal, so L has an implicit unit diagonal and U sits on
      // and above it.
      const complex f = lu_[i * r + k] / d;
      lu_[i * r + k] = f;
      for (std::size_t c = k + 1; c < r; ++c) lu_[i * r + c] -= f * lu_[k * r + c];
    }
  }
}

// x comes in as values at the nodes and leaves as basis coefficients. The steps are the row swaps,
// forward substitution with the unit L, then back substitution with U.
void NodeFit::solve(std::span<complex> x) const {
  const std::size_t r = rank_;
  for (std::size_t k = 0; k < r; ++k)
    if (pivots_[k] != k) std::swap(x[k], x[pivots_[k]]);
  for (std::size_t i = 1; i < r; ++i) {
    complex s = x[i];
    for (std::size_t k = 0; k < i; ++k) s -= lu_[i * r + k] * x[k];
    x[i] = s;
  }
  for (std::size_t i = r; i-- > 0;) {
    complex s = x[i];
    for (std::size_t k = i + 1; k < r; ++k) s -= lu_[i * r + k] * x[k];
    x[i] = s / lu_[i * r + i];
  }
}

// Each 256-point piece writes its own slot, and the slots are added in piece order. The total is
// therefore the same for any thread count. For count = 1000 there are 4 pieces, the last being
// [768, 1000).
double chunked_sum(std::size_t count, int threads, const std::function<double(std::size_t, std::size_t)>& piece) {
  constexpr std::size_t size = 256;
  const std::size_t pieces = (count + size - 1) / size;
  std::vector<double> partial(pieces, 0.0);
  // Worker w takes pieces w, w + workers, and so on. Zero threads means hardware_concurrency, at
  // least 1, and there are never more workers than pieces. For count = 0 there are no pieces, and
  // the total is 0.
  const std::size_t workers =
      std::min<std::size_t>(pieces, threads > 0 ? std::size_t(threads) : std::max(1u, std::thread::hardware_concurrency()));
  auto work = [&](std::size_t w) {
    for (std::size_t p = w; p < pieces; p += workers) partial[p] = piece(p * size, std::min(count, (p + 1) * size));
  };
  if (workers <= 1) {
    work(0);
  } else {
    // Each thread's exception is stored and rethrown only after every thread has joined. The
    // lowest worker index goes first.
    std::vector<std::exception_ptr> errors(workers);
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < workers; ++w)
      pool.emplace_back([&, w] {
        try {
          work(w);
        } catch (...) {
          errors[w] = std::current_exception();
        }
      });
    for (auto& t : pool) t.join();
    for (auto& e : errors)
      if (e) std::rethrow_exception(e);
  }
  double total = 0.0;
  for (const double x : partial) total += x;
  return total;
}

// Bracketed root search. Interpolation steps (secant, or inverse quadratic) fall back to
// bisection. After an infinite f(b) is pulled in, f(a) and f(b) must have opposite signs.
double find_root(const std::function<double(double)>& f, double a, double b) {
  double fa = f(a), fb = f(b);
  // An infinite end (the spin rule's pole) is pulled in by halving.
  while (!std::isfinite(fb)) {
    b = a + 0.5 * (b - a);
    fb = f(b);
  }
  if (fa == 0.0) return a;
  if (fb == 0.0) return b;
  if ((fa < 0.0) == (fb < 0.0)) fail("internal: the root is not bracketed");
  // c is the counterpoint, whose f has the opposite sign to fb. d is the last step and e the one
  // before it.
  double c = a, fc = fa, d = b - a, e = d;
  for (int iteration = 0; iteration < 400; ++iteration) {
    if ((fb < 0.0) == (fc < 0.0)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    // Swaps so that b always holds the smaller |f|, the current best estimate.
    if (std::abs(fc) < std::abs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // The 1e-300 floor lets the search end at a root of exactly 0.
    const double tol = 2.0 * std::numeric_limits<double>::epsilon() * std::abs(b) + 1e-300;
    const double m = 0.5 * (c - b);
    if (std::abs(m) <= tol || fb == 0.0) return b;
    // Interpolates only when the step before was not tiny and |f| went down.
    if (std::abs(e) >= tol && std::abs(fa) > std::abs(fb)) {
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * m * s;
        q = 1.0 - s;
      } else {
        const double qq = fa / fc, r = fb / fc;
        p = s * (2.0 * m * qq * (qq - r) - (b - a) * (r - 1.0));
        q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0)
        q = -q;
      else
        p = -p;
      // The interpolated step is kept only inside three quarters of the bracket and under half the
      // step before last. Otherwise it bisects.
      if (2.0 * p < std::min(3.0 * m * q - std::abs(tol * q), std::abs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = m;
        e = m;
      }
    } else {
      d = m;
      e = m;
    }
    a = b;
    fa = fb;
    // Each step moves b by at least tol toward c.
    b += std::abs(d) > tol ? d : (m > 0.0 ? tol : -tol);
    fb = f(b);
  }
  // After 400 iterations, the current best estimate is returned.
  return b;
}

}  // namespace tpsc_internal

namespace {

using complex = std::complex<double>;
using tpsc_internal::fail;

std::string text(double x) {
  char buffer[32];
  // Seventeen significant digits let the text read back as the same double; 0.1 prints as
  // 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", x);
  return buffer;
}

BandModel at_mu1(const BandModel& model, const TpscOptions& options) {
  validate(model);
  if (!(model.hubbard_u > 0.0)) fail("hubbard_u = " + text(model.hubbard_u) + " is not positive");
  if (!(options.epsilon >= 1e-15 && options.epsilon <= 1e-2))
    fail("epsilon = " + text(options.epsilon) + " is not in [1e-15, 1e-2]");
  BandModel m = model;
  if (options.density) {
    const double n = *options.density;
    if (!(n > 0.0 && n < 2.0)) fail("density = " + text(n) + " is not in (0, 2)");
    // density counts both spins, but the filling routine takes one spin's share: 0.8 is passed as
    // 0.4.
    m.chemical_potential = chemical_potential_for_density(model, n / 2.0);
  }
  return m;
}

double density_of(const BandModel& model, const TpscOptions& options) {
  // Without a requested density, the per-spin filling at the given mu is doubled. Empty and full
  // bands are both rejected.
  const double n = options.density ? *options.density : 2.0 * density(model);
  if (!(n > 0.0 && n < 2.0)) fail("density = " + text(n) + " (from the chemical potential) is not in (0, 2)");
  return n;
}

BubbleOptions bubble_options(const TpscOptions& options) {
  BubbleOptions b;
  b.epsilon = options.epsilon;
  b.threads = options.threads;
  b.poll = options.poll;
  b.poll_interval = options.poll_interval;
  b.progress = options.progress;
  return b;
}

double band_width(const BandModel& model) {
  const auto e = model.band.energies();
  const auto [low, high] = std::minmax_element(e.begin(), e.end());
  return *high - *low;
}

}  // namespace

// density_ and bubble_ are built from model_, that is, at mu1 rather than the caller's mu. mu2_
// and both traces stay NaN unless level 2 runs.
Tpsc::Tpsc(const BandModel& model, const TpscOptions& options)
    : model_(at_mu1(model, options)),
      options_(options),
      density_(density_of(model_, options)),
      bubble_(model_, bubble_options(options)),
      mu2_(std::numeric_limits<double>::quiet_NaN()),
      trace_g1_(std::numeric_limits<double>::quiet_NaN()),
      trace_g2_(std::numeric_limits<double>::quiet_NaN()) {
  run_polled(options_.poll, options_.poll_interval, [&](bool& abandoned) {
    stop_ = &abandoned;
    solve_level1();
    if (options_.level2) solve_level2();
  });
  // Afterwards, local sums no longer see an abandon flag.
  stop_ = nullptr;
}

void Tpsc::solve_level1() {
  const double u = model_.hubbard_u, beta = model_.beta;
  // Uses particle-hole symmetry: a density of 1.2 is treated as 0.8 holes.
  const double n = std::min(density_, 2.0 - density_);  // the holes' for n > 1
  const std::size_t points = bubble_.points();
  const double width = band_width(model_);
  const double tolerance = std::max(1e-15, options_.epsilon / 100.0);

  double chi1_max = 0.0;
  {
    const long long zero = 0;
    // chi1 is twice the bubble; chi1_max is its largest real part over q at zero frequency.
    for (const complex& c : bubble_.matsubara({&zero, 1})) chi1_max = std::max(chi1_max, 2.0 * c.real());
  }
  // 1 - (U_sp/2) chi1 first vanishes at U_sp = 2/chi1_max, the spin rule's pole. U_sp is also
  // capped at 2U/n. For chi1_max = 0.5, U = 4 and n = 1, this gives min(4, 8) = 4.
  const double spin_top = std::min(chi1_max > 0.0 ? 2.0 / chi1_max : std::numeric_limits<double>::infinity(), 2.0 * u / n);

  std::optional<tpsc_internal::NodeFit> fit;
  std::vector<double> phi;
  // Rebuilds the boson basis with cutoff beta (W + cover), at least 1. It also recomputes chi1 at
  // the new nodes, the LU and the symmetric-sum functional.
  auto build = [&](double cover) {
    boson_.emplace(std::max(1.0, beta * (width + cover)), tolerance);
    boson_nodes_ = boson_->matsubara_nodes(Statistics::boson);
    chi1_nodes_ = bubble_.matsubara(boson_nodes_);
    for (complex& c : chi1_nodes_) c *= 2.0;
    fit.emplace(*boson_, Statistics::boson, boson_nodes_);
    const std::size_t r = boson_->rank();
    phi.resize(r);
    for (std::size_t l = 0; l < r; ++l) {
      const double w = boson_->frequencies()[l];
      phi[l] = 0.5 * (Dlr::time_kernel(0.0, w) + Dlr::time_kernel(1.0, w));
    }
  };
  // (T/N) sum_{q,m} chi1/(1 - s chi1) (s = U_sp/2 for spin, -U_ch/2 for
  // charge): at each q the fit at the nodes, and its (chi(0) + chi(beta))/2,
  // T sum_m over the symmetric range.
  auto local_sum = [&](double s) {
    const std::size_t r = boson_->rank();
    const double total = tpsc_internal::chunked_sum(points, options_.threads, [&](std::size_t begin, std::size_t end) {
      // The abandon flag is checked at the start of every piece.
      stop_if_abandoned(stop_);
      std::vector<complex> x(r);
      double part = 0.0;
      for (std::size_t q = begin; q < end; ++q) {
        for (std::size_t j = 0; j < r; ++j) {
          const complex chi = chi1_nodes_[j * points + q];
          x[j] = chi / ((1.0 - s * chi) * beta);
        }
        fit->solve(x);
        double value = 0.0;
        for (std::size_t l = 0; l < r; ++l) value += phi[l] * x[l].real();
        part += value;
      }
      return part;
    });
    return total / double(points);
  };
  auto spin_rule = [&](double usp) { return local_sum(0.5 * usp) - (n - usp * n * n / (2.0 * u)); };

  // cover sets the basis cutoff and also bounds the charge root's search.
  double cover = std::max(spin_top, 2.0 * u);
  for (int attempt = 0;; ++attempt) {
    build(cover);
    // At the pole itself rounding may give either sign: step just below it.
    double high = spin_top;
    // Backs off from the pole by factors 1 - 4 eps, 1 - 16 eps, and so on, until the rule is
    // positive there or the step reaches 0.5.
    for (double step = 4.0 * std::numeric_limits<double>::epsilon(); !(spin_rule(high) > 0.0) && step < 0.5; step *= 4.0)
      high = spin_top * (1.0 - step);
    spin_vertex_ = tpsc_internal::find_root(spin_rule, 0.0, high);
    const double d = spin_vertex_ * n * n / (4.0 * u);
    const double target = n + 2.0 * d - n * n;
    auto charge_rule = [&](double uch) { return target - local_sum(-0.5 * uch); };  // increasing in U_ch
    // charge_rule increases with U_ch, so a nonnegative value at 0 leaves no root.
    if (!(charge_rule(0.0) < 0.0))
      fail("no charge vertex: the charge rule has no root in [0, inf) at hubbard_u = " + text(u) + ", density = " +
           text(density_) + " (U_sp = " + text(spin_vertex_) + ")");
    // A root is found only when the rule turns positive by cover. Otherwise cover grows 4 times
    // and the basis is rebuilt, for 13 builds in all, up to 4^12 times the first cover.
    if (charge_rule(cover) > 0.0) {
      charge_vertex_ = tpsc_internal::find_root(charge_rule, 0.0, cover);
      double_occupancy_ = d;
      residuals_ = {spin_rule(spin_vertex_), -charge_rule(charge_vertex_)};
      break;
    }
    if (attempt == 12)
      fail("no charge vertex below " + text(cover) + " at hubbard_u = " + text(u) + ", density = " + text(density_));
    cover *= 4.0;
  }
  // For n > 1, d was found for the holes. Adding n - 1 gives the particles' value: n = 1.2 adds
  // 0.2.
  if (density_ > 1.0) double_occupancy_ += density_ - 1.0;
}

std::vector<complex> Tpsc::chi_spin(long long m) const {
  std::vector<complex> chi = bubble_.matsubara({&m, 1});
  // 2c/(1 - U_sp c) equals chi1/(1 - (U_sp/2) chi1) with chi1 = 2c, the same form level 1 solved
  // with.
  for (complex& c : chi) c = 2.0 * c / (1.0 - spin_vertex_ * c);
  return chi;
}

std::vector<complex> Tpsc::chi_charge(long long m) const {
  std::vector<complex> chi = bubble_.matsubara({&m, 1});
  for (complex& c : chi) c = 2.0 * c / (1.0 + charge_vertex_ * c);
  return chi;
}

// Fits the peak of Re chi_spin(q, 0) to 1/(1 + xi^2 4 sin^2(pi/L)) against the mean of its two
// neighbours on each axis, and averages xi^2 over the axes used. A negative mean gives 0, and so
// does having no usable axis.
double Tpsc::spin_correlation_length() const {
  const std::vector<complex> chi = chi_spin(0);
  const auto extents = bubble_.extents();
  // max_element returns the first largest value, so ties go to the smallest row-major index.
  const std::size_t peak = std::size_t(std::max_element(chi.begin(), chi.end(), [](const complex& a, const complex& b) {
                                         return a.real() < b.real();
                                       }) - chi.begin());
  // The peak's indices, row-major.
  std::vector<int> index(extents.size());
  {
    std::size_t rest = peak;
    for (std::size_t a = extents.size(); a-- > 0;) {
      index[a] = int(rest % std::size_t(extents[a]));
      rest /= std::size_t(extents[a]);
    }
  }
  auto at = [&](std::size_t axis, int shift) {
    std::size_t k = 0;
    for (std::size_t a = 0; a < extents.size(); ++a) {
      // The double modulo wraps negative shifts: index 0 shifted by -1 with L = 8 gives 7.
      const int i = a == axis ? ((index[a] + shift) % extents[a] + extents[a]) % extents[a] : index[a];
      k = k * std::size_t(extents[a]) + std::size_t(i);
    }
    return chi[k].real();
  };
  double sum = 0.0;
  int axes = 0;
  for (std::size_t a = 0; a < extents.size(); ++a) {
    // Axes with fewer than 3 points are skipped, since there the +1 and -1 neighbours are the same
    // point.
    if (extents[a] < 3) continue;
    const double s = std::sin(std::numbers::pi / extents[a]);
    const double neighbour = 0.5 * (at(a, 1) + at(a, -1));
    sum += (chi[peak].real() / neighbour - 1.0) / (4.0 * s * s);
    ++axes;
  }
  return axes ? std::sqrt(std::max(0.0, sum / axes)) : 0.0;
}

}  // namespace lindhard
