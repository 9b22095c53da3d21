#include <lindhard/bubble/bubble.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <limits>
#include <random>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

#include <lindhard/bubble/bubble_detail.hpp>
#include <lindhard/fft/direction.hpp>
#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/model/memory.hpp>
#include <lindhard/model/polled.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("lindhard::Bubble: " + what); }

std::string q_text(std::span<const int> q) {
  std::string text = "(";
  for (std::size_t d = 0; d < q.size(); ++d) text += (d ? ", " : "") + std::to_string(q[d]);
  return text + ")";
}

int thread_count(int requested) {
  if (requested < 0) fail("threads = " + std::to_string(requested) + " is negative");
  if (requested > 0) return requested;
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The cutoff of the basis: beta times the band's width, the reach of rho_q.
double cutoff_of(const BandModel& model) {
  const auto e = model.band.energies();
  const auto [low, high] = std::minmax_element(e.begin(), e.end());
  return std::max(1.0, model.beta * (*high - *low));
}

// The basis is built ten times tighter than asked: its promise is epsilon
// for chi0(q, tau) at weight 1, while the certificate holds the Matsubara
// values, which the transform over [0, beta] can scale up, to 10 epsilon
// max|chi0|. At the requested tolerance itself the sampled deviation reaches
// about 20 epsilon max|chi0| at beta W ~ 3000 (docs/bubble.md).
double basis_tolerance(double epsilon) { return std::max(1e-15, epsilon / 10.0); }

void check_options(const BubbleOptions& o) {
  if (!(o.epsilon >= 1e-15 && o.epsilon <= 1e-2)) fail("epsilon = " + std::to_string(o.epsilon) + " is not in [1e-15, 1e-2]");
  if (!(o.memory_limit >= 0.0)) fail("memory_limit = " + std::to_string(o.memory_limit) + " is negative");
  if (o.threads < 0) fail("threads = " + std::to_string(o.threads) + " is negative");
  if (o.check == CertificateCheck::enforce && o.samples < 2)
    fail("samples = " + std::to_string(o.samples) + ": the certificate needs at least 2");
}

// Runs work(w) for w = 0 .. workers-1 on as many threads, passing on the
// first exception once all have stopped.
template <class Work>
void run_workers(int workers, Work work) {
  if (workers <= 1) {
    work(0);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(workers));
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      try {
        work(w);
      } catch (...) {
        errors[std::size_t(w)] = std::current_exception();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

// The certificate's exact sums are made this many points at a time.
constexpr std::size_t certificate_group = 32;

// The index of -k for every k of the table, row-major.
std::vector<std::uint32_t> mirror_indices(std::span<const int> extents) {
  std::size_t n = 1;
  for (const int e : extents) n *= std::size_t(e);
  std::vector<std::uint32_t> mirror(n);
  const std::size_t d = extents.size();
  int index[3] = {0, 0, 0};
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t m = 0;
    for (std::size_t a = 0; a < d; ++a) m = m * std::size_t(extents[a]) + std::size_t((extents[a] - index[a]) % extents[a]);
    mirror[k] = std::uint32_t(m);
    for (std::size_t a = d; a-- > 0;) {
      if (++index[a] < extents[a]) break;
      index[a] = 0;
    }
  }
  return mirror;
}

}  // namespace

namespace bubble_internal {

std::span<double> Access::coefficients(Bubble& bubble) {
  return {bubble.coefficients_.get(), bubble.rank() * bubble.points()};
}

}  // namespace bubble_internal

double Bubble::memory_estimate(const BandModel& model, const BubbleOptions& options) {
  validate(model);
  check_options(options);
  const Dlr basis(cutoff_of(model), basis_tolerance(options.epsilon));
  const double n = double(model.band.points());
  const double workers = double(std::min<std::size_t>(std::size_t(thread_count(options.threads)), basis.rank() / 2 + 1));
  // The coefficients, two correlations for the norm of rho, the index of -k,
  // and each worker's two complex arrays.
  return n * (8.0 * double(basis.rank()) + 16.0 + 4.0 + 32.0 * workers);
}

Bubble::Bubble(const BandModel& model, const BubbleOptions& options)
    : model_(model), basis_((validate(model), check_options(options), cutoff_of(model)), basis_tolerance(options.epsilon)), epsilon_(options.epsilon) {
  const std::span<const int> extents = model_.band.extents();
  const std::size_t r = basis_.rank();
  {
    const double bytes = memory_estimate(model_, options);
    const double memory = options.memory_limit > 0.0 ? options.memory_limit : usable_memory();
    if (bytes >= double(std::numeric_limits<std::ptrdiff_t>::max()) || (memory > 0.0 && bytes > memory)) {
      std::string shape;
      for (const int e : extents) shape += (shape.empty() ? "" : " x ") + std::to_string(e);
      throw ResultTooLarge("lindhard::Bubble: rank " + std::to_string(r) + " x " + shape + " momenta need " +
                           memory_text(bytes) + ", more than the " +
                           (memory > 0.0 ? memory_text(memory) + " of memory this process may use"
                                         : std::string("address space")));
    }
  }
  run_polled(options.poll, options.poll_interval,
                         [&](bool& abandoned) { compute(options, &abandoned); });
}

void Bubble::compute(const BubbleOptions& options, const bool* stop) {
  const std::span<const int> extents = model_.band.extents();
  const std::size_t n = model_.band.points(), r = basis_.rank();
  const int workers = std::min(thread_count(options.threads), int(r / 2 + 1));
  const double beta = model_.beta;
  // K(t, beta xi) = exp(-|beta xi| t') g with g = 1/(1 + exp(-|beta xi|)) and
  // t' = t for xi >= 0, 1 - t below: Dlr::time_kernel's two forms, with g
  // taken once per k instead of once per k and time.
  std::vector<double> size(n), g(n);
  std::vector<unsigned char> below(n);
  {
    const auto e = model_.band.energies();
    for (std::size_t k = 0; k < n; ++k) {
      const double x = beta * (e[k] - model_.chemical_potential);
      size[k] = std::abs(x);
      below[k] = x < 0.0;
      g[k] = 1.0 / (1.0 + std::exp(-size[k]));
    }
  }
  const std::vector<std::uint32_t> mirror = mirror_indices(extents);

  // chi0(q, tau) at the basis's times, then at tau = 0+ and beta- (their sum
  // is ||rho_q||_1), two times to a worker's turn.
  std::vector<double> times(basis_.times().begin(), basis_.times().end());
  times.push_back(0.0);
  times.push_back(1.0);
  coefficients_.reset(new double[r * n]);
  std::vector<double> ends(2 * n);
  auto row_of = [&](std::size_t j) { return j < r ? coefficients_.get() + j * n : ends.data() + (j - r) * n; };
  const std::size_t pairs = (times.size() + 1) / 2;
  constexpr std::size_t piece = 512, group = certificate_group;
  const std::size_t pieces = (n + piece - 1) / piece;
  const std::size_t groups = options.samples == 0 ? 0 : (options.samples + group - 1) / group;
  std::mutex progress_mutex;
  std::size_t steps = 0;
  const std::function<void()> step = [&] {
    if (!options.progress) return;
    const std::lock_guard lock(progress_mutex);
    options.progress(++steps, pairs + pieces + groups);
  };
  const double scale = 1.0 / (double(n) * double(n));
  std::vector<std::size_t> shape(extents.begin(), extents.end());
  const FftPlan plan(shape);  // shared: a plan is immutable
  run_workers(workers, [&](int w) {
    std::vector<complex> z(n), y(n);
    for (std::size_t p = std::size_t(w); p < pairs; p += std::size_t(workers)) {
      stop_if_abandoned(stop);
      for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t j = 2 * p + half;
        if (j >= times.size()) break;
        const double t = times[j], s = 1.0 - t;
        // G0(k, beta - tau) = -K(1 - t, beta xi) and G0(k, tau) = -K(t, beta xi):
        // their signs cancel.
        for (std::size_t k = 0; k < n; ++k) {
          const double early = std::exp(-size[k] * t) * g[k], late = std::exp(-size[k] * s) * g[k];
          z[k] = below[k] ? complex(early, late) : complex(late, early);
        }
        plan.execute(z, Direction::forward);
        // A = FFT(a), B = FFT(b) from Z = FFT(a + i b): A_x = (Z_x + conj Z_-x)/2,
        // B_x = (Z_x - conj Z_-x)/(2i); the correlation's spectrum is conj(A_x) B_x,
        // Hermitian, so the second time rides on the imaginary part.
        // In real arithmetic: with Z_x = zr + i zi and Z_-x = u + i v,
        // A_x = ((zr + u) + i (zi - v))/2 and B_x = ((zi + v) - i (zr - u))/2.
        for (std::size_t x = 0; x < n; ++x) {
          const double zr = z[x].real(), zi = z[x].imag(), u = z[mirror[x]].real(), v = z[mirror[x]].imag();
          const double ar = 0.5 * (zr + u), ai = 0.5 * (zi - v), br = 0.5 * (zi + v), bi = -0.5 * (zr - u);
          const double re = ar * br + ai * bi, im = ar * bi - ai * br;
          // The second time's spectrum enters as i times its own.
          y[x] = half == 0 ? complex(re, im) : complex(y[x].real() - im, y[x].imag() + re);
        }
      }
      plan.execute(y, Direction::backward);
      double* first = row_of(2 * p);
      for (std::size_t q = 0; q < n; ++q) first[q] = y[q].real() * scale;
      if (2 * p + 1 < times.size()) {
        double* second = row_of(2 * p + 1);
        for (std::size_t q = 0; q < n; ++q) second[q] = y[q].imag() * scale;
      }
      step();
    }
  });
  rho_norm_ = 0.0;
  for (std::size_t q = 0; q < n; ++q) rho_norm_ = std::max(rho_norm_, ends[q] + ends[n + q]);

  // The one r x r solve for every q, in pieces that stay in cache.
  run_workers(std::min<int>(thread_count(options.threads), int(pieces)), [&](int w) {
    const std::size_t stride = std::size_t(std::min<int>(thread_count(options.threads), int(pieces)));
    for (std::size_t b = std::size_t(w); b < pieces; b += stride) {
      stop_if_abandoned(stop);
      basis_.fit_times_in_place({coefficients_.get(), r * n}, n, b * piece, std::min(n, (b + 1) * piece));
      step();
    }
  });

  certificate_ = certify(options.samples, options.seed, stop, step);
  if (options.check == CertificateCheck::enforce) require_passed(certificate_);
}

std::vector<double> Bubble::frequencies() const {
  std::vector<double> w(basis_.frequencies().begin(), basis_.frequencies().end());
  for (double& x : w) x /= model_.beta;
  return w;
}

std::vector<double> Bubble::times() const {
  std::vector<double> t(basis_.times().begin(), basis_.times().end());
  for (double& x : t) x *= model_.beta;
  return t;
}

std::vector<complex> bubble_matsubara(std::span<const double> frequencies, double beta,
                                      std::span<const double> coefficients, std::span<const long long> m) {
  const std::size_t r = frequencies.size();
  if (r == 0 || coefficients.size() % r != 0)
    fail("bubble_matsubara: " + std::to_string(coefficients.size()) + " coefficients for " + std::to_string(r) +
         " frequencies");
  const std::size_t n = coefficients.size() / r;
  std::vector<complex> out(m.size() * n);
  std::vector<double> re(n), im(n);
  for (std::size_t i = 0; i < m.size(); ++i) {
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    for (std::size_t l = 0; l < r; ++l) {
      const complex k = beta * Dlr::matsubara_kernel(Statistics::boson, m[i], frequencies[l]);
      const double* c = coefficients.data() + l * n;
      for (std::size_t q = 0; q < n; ++q) {
        re[q] += c[q] * k.real();
        im[q] += c[q] * k.imag();
      }
    }
    for (std::size_t q = 0; q < n; ++q) out[i * n + q] = complex(re[q], im[q]);
  }
  return out;
}

std::vector<complex> Bubble::matsubara(std::span<const long long> m) const {
  return bubble_matsubara(basis_.frequencies(), model_.beta, coefficients(), m);
}

std::vector<complex> Bubble::spin(std::span<const long long> m) const {
  std::vector<complex> v = matsubara(m);
  for (complex& x : v) x = rpa_spin_at<double>(model_.hubbard_u, x);
  return v;
}

std::vector<complex> Bubble::charge(std::span<const long long> m) const {
  std::vector<complex> v = matsubara(m);
  for (complex& x : v) x = rpa_charge_at<double>(model_.hubbard_u, x);
  return v;
}

complex Bubble::at(std::span<const int> q, long long m) const {
  const std::span<const int> extents = this->extents();
  if (q.size() != extents.size())
    fail("at: q has " + std::to_string(q.size()) + " indices for a table of " + std::to_string(extents.size()) +
         " dimensions");
  std::size_t index = 0;
  for (std::size_t a = 0; a < q.size(); ++a)
    index = index * std::size_t(extents[a]) + std::size_t(((q[a] % extents[a]) + extents[a]) % extents[a]);
  double re = 0.0, im = 0.0;
  for (std::size_t l = 0; l < rank(); ++l) {
    const complex k = model_.beta * Dlr::matsubara_kernel(Statistics::boson, m, basis_.frequencies()[l]);
    const double c = coefficients_[l * points() + index];
    re += c * k.real();
    im += c * k.imag();
  }
  return {re, im};
}

std::vector<double> bubble_tau(std::span<const double> frequencies, double beta, std::span<const double> coefficients,
                               double t) {
  if (!(t >= 0.0 && t <= beta)) fail("tau = " + std::to_string(t) + " is not in [0, beta]");
  const std::size_t r = frequencies.size();
  if (r == 0 || coefficients.size() % r != 0)
    fail("bubble_tau: " + std::to_string(coefficients.size()) + " coefficients for " + std::to_string(r) +
         " frequencies");
  const std::size_t n = coefficients.size() / r;
  std::vector<double> out(n, 0.0);
  const double x = t / beta;
  for (std::size_t l = 0; l < r; ++l) {
    const double k = Dlr::time_kernel(x, frequencies[l]);
    const double* c = coefficients.data() + l * n;
    for (std::size_t q = 0; q < n; ++q) out[q] += c[q] * k;
  }
  return out;
}

std::vector<double> Bubble::tau(double t) const {
  return bubble_tau(basis_.frequencies(), model_.beta, coefficients(), t);
}

BubbleCertificate Bubble::certify(std::size_t samples, std::uint64_t seed) const {
  return certify(samples, seed, nullptr, [] {});
}

BubbleCertificate Bubble::certify(std::size_t samples, std::uint64_t seed, const bool* stop,
                                  const std::function<void()>& step) const {
  BubbleCertificate cert;
  cert.epsilon = epsilon_;
  cert.basis_epsilon = basis_.epsilon();
  cert.rho_norm = rho_norm_;
  cert.bound = cert.basis_epsilon * rho_norm_;
  cert.samples = samples;
  cert.seed = seed;
  if (samples == 0) return cert;
  const std::span<const int> extents = this->extents();
  const std::size_t d = extents.size();
  // Raw draws of the engine, which the standard fixes bit for bit (its
  // distributions it does not), so the points are the same everywhere.
  std::mt19937_64 engine(seed);
  auto unit = [&] { return double(engine() >> 11) * 0x1.0p-53; };
  std::vector<int> q(samples * d);
  std::vector<long long> m(samples);
  std::vector<complex> z(samples);
  constexpr double top = 1e4;
  for (std::size_t s = 0; s < samples; ++s) {
    for (std::size_t a = 0; a < d; ++a) q[s * d + a] = int(engine() % std::uint64_t(extents[a]));
    if (s == 0) {
      m[s] = 0;
    } else if (s == 1) {
      m[s] = (long long)top;
    } else {
      const long long size = std::llround(std::exp(unit() * std::log(top + 1.0))) - 1;
      m[s] = (engine() & 1) ? -size : size;
    }
    z[s] = complex(0.0, 2.0 * std::numbers::pi * double(m[s]) / model_.beta);
  }
  // A few points at a time, each the sum over the whole zone: a stop is
  // seen between them. The band is tabulated once per group, a small part
  // of the group's sums.
  std::vector<complex> exact;
  exact.reserve(samples);
  constexpr std::size_t group = certificate_group;
  for (std::size_t s = 0; s < samples; s += group) {
    stop_if_abandoned(stop);
    const std::size_t count = std::min(group, samples - s);
    const std::vector<complex> part =
        bare_susceptibility(model_, std::span(q).subspan(s * d, count * d), std::span(z).subspan(s, count));
    exact.insert(exact.end(), part.begin(), part.end());
    step();
  }
  for (std::size_t s = 0; s < samples; ++s) {
    const double deviation = std::abs(at(std::span(q).subspan(s * d, d), m[s]) - exact[s]);
    cert.max_abs = std::max(cert.max_abs, std::abs(exact[s]));
    if (deviation > cert.max_deviation || s == 0) {
      cert.max_deviation = deviation;
      cert.worst_q.assign(q.begin() + std::ptrdiff_t(s * d), q.begin() + std::ptrdiff_t((s + 1) * d));
      cert.worst_m = m[s];
    }
  }
  cert.passed = cert.max_deviation <= 10.0 * cert.epsilon * cert.max_abs;
  return cert;
}

void Bubble::require_passed(const BubbleCertificate& c) {
  if (c.passed) return;
  char text[256];
  std::snprintf(text, sizeof text, "|bubble - exact sum| = %.3g at q = %s, m = %lld exceeds 10 epsilon max|chi0| = %.3g",
                c.max_deviation, q_text(c.worst_q).c_str(), c.worst_m, 10.0 * c.epsilon * c.max_abs);
  throw std::runtime_error(std::string("lindhard::Bubble: certificate failed: ") + text);
}

}  // namespace lindhard
