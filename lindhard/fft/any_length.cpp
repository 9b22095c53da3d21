#include <lindhard/fft/any_length_detail.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include <lindhard/fft/fft.hpp>

namespace lindhard::fft_internal {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The product written out: std::complex's operator* checks for infinities
// through a library call, and these factors are finite.
inline complex mul(complex a, complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// exp(-2 pi i k/n)
complex root_down(std::size_t k, std::size_t n) { return std::conj(unit_root(k, n)); }

// Radix 2 and 4 written out (forward sign); the odd radices share one form.
struct Radix2 {
  void operator()(complex* v) const {
    const complex a = v[0], b = v[1];
    v[0] = a + b;
    v[1] = a - b;
  }
};

struct Radix4 {
  void operator()(complex* v) const {
    const complex t0 = v[0] + v[2], t1 = v[0] - v[2], t2 = v[1] + v[3], d = v[1] - v[3];
    const complex t3(d.imag(), -d.real());  // -i (v1 - v3)
    v[0] = t0 + t2;
    v[2] = t0 - t2;
    v[1] = t1 + t3;
    v[3] = t1 - t3;
  }
};

// An odd radix p from the pairs x_j +- x_{p-j}: with w = exp(-2 pi i/p),
//   y_q = x_0 + sum_j Re(w^jq) (x_j + x_{p-j}) + i sum_j Im(w^jq) (x_j - x_{p-j}),
// and y_{p-q} the same with the second sum's sign turned, j, q = 1 .. (p-1)/2.
// P = 0 takes the radix at run time.
template <std::size_t P>
struct RadixOdd {
  std::size_t p;
  const complex* roots;  // w^q, q < p
  void operator()(complex* v) const {
    const std::size_t radix = P != 0 ? P : p;
    const std::size_t h = (radix - 1) / 2;
    std::array<complex, (P != 0 ? P : Line::max_radix) / 2 + 1> plus, minus;
    complex y0 = v[0];
    for (std::size_t j = 1; j <= h; ++j) {
      plus[j] = v[j] + v[radix - j];
      minus[j] = v[j] - v[radix - j];
      y0 += plus[j];
    }
    const complex x0 = v[0];
    v[0] = y0;
    for (std::size_t q = 1; q <= h; ++q) {
      complex m = x0, s(0.0, 0.0);
      std::size_t jq = 0;
      for (std::size_t j = 1; j <= h; ++j) {
        jq += q;
        if (jq >= radix) jq -= radix;
        m += roots[jq].real() * plus[j];
        s += roots[jq].imag() * minus[j];
      }
      const complex is(-s.imag(), s.real());
      v[q] = m + is;
      v[radix - q] = m - is;
    }
  }
};

// One Stockham pass: the input holds n/span transforms of length span, that of
// the subsequence s (x_{s + t n/span}) at s*span .. s*span + span-1; the output
// holds the n/(span*radix) transforms of length span*radix in the same layout.
template <std::size_t R, class Kernel>
void stage_pass(const complex* src, complex* dst, std::size_t n, std::size_t radix, std::size_t span,
                const complex* twiddles, const Kernel& kernel) {
  const std::size_t rc = R != 0 ? R : radix;
  const std::size_t m = n / (span * rc);
  const std::size_t step = m * span;
  std::array<complex, R != 0 ? R : Line::max_radix> v;
  for (std::size_t s = 0; s < m; ++s) {
    const complex* in = src + s * span;
    complex* out = dst + s * span * rc;
    for (std::size_t r = 0; r < rc; ++r) v[r] = in[r * step];
    kernel(v.data());
    for (std::size_t q = 0; q < rc; ++q) out[q * span] = v[q];
    for (std::size_t k = 1; k < span; ++k) {
      const complex* w = twiddles + k * (rc - 1);
      v[0] = in[k];
      for (std::size_t r = 1; r < rc; ++r) v[r] = mul(in[r * step + k], w[r - 1]);
      kernel(v.data());
      for (std::size_t q = 0; q < rc; ++q) out[q * span + k] = v[q];
    }
  }
}

}  // namespace

complex unit_root(std::size_t k, std::size_t n) {
  k %= n;
  // exp(2 pi i k/n) = conj(exp(2 pi i (n-k)/n)): fold into [0, pi].
  bool conjugate = false, negate_cos = false, swap = false;
  if (2 * k > n) {
    k = n - k;
    conjugate = true;
  }
  // cos(t) = -cos(pi - t), sin(t) = sin(pi - t), pi - t = 2 pi (n - 2k)/(2n): into [0, pi/2].
  if (4 * k > n) {
    k = n - 2 * k;
    n *= 2;
    negate_cos = true;
  }
  // cos(t) = sin(pi/2 - t), pi/2 - t = 2 pi (n - 4k)/(4n): into [0, pi/4].
  if (8 * k > n) {
    k = n - 4 * k;
    n *= 4;
    swap = true;
  }
  const double angle = two_pi * (static_cast<double>(k) / static_cast<double>(n));
  double c = std::cos(angle), s = std::sin(angle);
  if (swap) std::swap(c, s);
  if (negate_cos) c = -c;
  if (conjugate) s = -s;
  return {c, s};
}

Line::Line(std::size_t n) : n_(n), method_(Method::mixed_radix) {
  if (n == 0) throw std::invalid_argument("lindhard::FftPlan: a transform length must be at least 1");
  if (is_power_of_two(n)) {
    if (n > (std::size_t{1} << 29)) {
      throw std::invalid_argument("lindhard::FftPlan: length " + std::to_string(n) +
                                  " is beyond the largest power of two, 536870912");
    }
    method_ = Method::power_of_two;
    // The engine's tables for 2n doubles: nw = 2n/4 twiddles, 2 + 2^floor((log2 2n - 1)/2) index entries.
    nw_ = static_cast<int>(n / 2);
    int log2n = 0;
    while ((std::size_t{1} << log2n) < 2 * n) ++log2n;
    index_size_ = 2 + (std::size_t{1} << ((log2n - 1) / 2));
    table_.assign(std::max<std::size_t>(n / 2, 1), 0.0);
    std::vector<int> index(index_size_, 0);
    make_twiddle_table(nw_, index.data(), table_.data());
    return;
  }
  // Factor: fours first, a two, then the odd primes in rising order.
  std::vector<std::size_t> radices;
  std::size_t rest = n;
  while (rest % 4 == 0) {
    radices.push_back(4);
    rest /= 4;
  }
  if (rest % 2 == 0) {
    radices.push_back(2);
    rest /= 2;
  }
  for (std::size_t p = 3; p <= max_radix && rest > 1; p += 2) {
    while (rest % p == 0) {
      radices.push_back(p);
      rest /= p;
    }
  }
  if (rest > 1) {
    if (n > max_bluestein_length) {
      throw std::invalid_argument("lindhard::FftPlan: length " + std::to_string(n) + " has the prime factor " +
                                  std::to_string(rest) + " and is beyond " + std::to_string(max_bluestein_length));
    }
    method_ = Method::bluestein;
    std::size_t m = 1;
    while (m < 2 * n - 1) m *= 2;
    inner_ = std::make_unique<Line>(m);
    chirp_.resize(n);
    const std::size_t period = 2 * n;  // k^2 mod 2n fixes exp(-i pi k^2/n) exactly
    for (std::size_t k = 0; k < n; ++k) {
      const auto k2 = static_cast<std::size_t>((static_cast<unsigned long long>(k) * k) % period);
      chirp_[k] = root_down(k2, period);
    }
    kernel_.assign(m, complex(0.0, 0.0));
    kernel_[0] = std::conj(chirp_[0]);
    for (std::size_t k = 1; k < n; ++k) kernel_[k] = kernel_[m - k] = std::conj(chirp_[k]);
    Workspace work;
    inner_->execute(kernel_.data(), Direction::forward, work);
    const double scale = 1.0 / static_cast<double>(m);  // a power of two: exact
    for (complex& b : kernel_) b *= scale;
    return;
  }
  std::size_t span = 1;
  for (const std::size_t p : radices) {
    Stage stage{p, span, twiddles_.size(), roots_.size()};
    for (std::size_t k = 0; k < span; ++k) {
      for (std::size_t r = 1; r < p; ++r) twiddles_.push_back(root_down(r * k, span * p));
    }
    if (p % 2 == 1) {
      for (std::size_t q = 0; q < p; ++q) roots_.push_back(root_down(q, p));
    }
    stages_.push_back(stage);
    span *= p;
  }
}

void Line::execute(complex* data, Direction direction, Workspace& work) const {
  if (method_ == Method::power_of_two) {
    power_of_two(data, direction, work);
    return;
  }
  // The other direction through conjugation, which is exact.
  if (direction == Direction::backward) {
    for (std::size_t k = 0; k < n_; ++k) data[k] = std::conj(data[k]);
  }
  if (method_ == Method::mixed_radix) {
    mixed_radix(data, work);
  } else {
    bluestein(data, work);
  }
  if (direction == Direction::backward) {
    for (std::size_t k = 0; k < n_; ++k) data[k] = std::conj(data[k]);
  }
}

void Line::power_of_two(complex* data, Direction direction, Workspace& work) const {
  // The tables were built for exactly this length, so the engine only reads
  // the twiddles and writes its scratch offsets into the caller's index table.
  if (work.index.size() < index_size_) work.index.resize(index_size_);
  work.index[0] = nw_;
  work.index[1] = 1;
  complex_fft(static_cast<int>(2 * n_), direction, reinterpret_cast<double*>(data), work.index.data(),
              const_cast<double*>(table_.data()));
}

void Line::mixed_radix(complex* data, Workspace& work) const {
  if (work.buffer.size() < n_) work.buffer.resize(n_);
  complex* src = data;
  complex* dst = work.buffer.data();
  for (const Stage& st : stages_) {
    const complex* tw = twiddles_.data() + st.twiddle_offset;
    const complex* roots = roots_.data() + st.constant_offset;
    switch (st.radix) {
      case 2: stage_pass<2>(src, dst, n_, 2, st.span, tw, Radix2{}); break;
      case 4: stage_pass<4>(src, dst, n_, 4, st.span, tw, Radix4{}); break;
      case 3: stage_pass<3>(src, dst, n_, 3, st.span, tw, RadixOdd<3>{3, roots}); break;
      case 5: stage_pass<5>(src, dst, n_, 5, st.span, tw, RadixOdd<5>{5, roots}); break;
      case 7: stage_pass<7>(src, dst, n_, 7, st.span, tw, RadixOdd<7>{7, roots}); break;
      default: stage_pass<0>(src, dst, n_, st.radix, st.span, tw, RadixOdd<0>{st.radix, roots}); break;
    }
    std::swap(src, dst);
  }
  if (src != data) std::copy(src, src + n_, data);
}

void Line::bluestein(complex* data, Workspace& work) const {
  // X_k = c_k sum_j (x_j c_j) conj(c_{k-j}), c_k = exp(-i pi k^2/n): a
  // convolution, done as a cyclic one of length m >= 2n - 1.
  const std::size_t m = kernel_.size();
  work.buffer.assign(m, complex(0.0, 0.0));
  complex* a = work.buffer.data();
  for (std::size_t k = 0; k < n_; ++k) a[k] = mul(data[k], chirp_[k]);
  inner_->execute(a, Direction::forward, work);
  for (std::size_t k = 0; k < m; ++k) a[k] = mul(a[k], kernel_[k]);
  inner_->execute(a, Direction::backward, work);
  for (std::size_t k = 0; k < n_; ++k) data[k] = mul(a[k], chirp_[k]);
}

}  // namespace lindhard::fft_internal
