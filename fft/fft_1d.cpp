// One-dimensional complex FFT: bit-reversal permutation followed by radix-4
// stages of growing span (decimation in frequency laid out for bit-reversed
// input), with a final radix-2 stage when N is an odd power of two.
//
// This is the plain scalar form of the transform. Every butterfly is written
// out with its operation order fixed, so that the results are reproducible bit
// for bit; the vector paths (fft_vector.cpp) repeat these very operations, and
// the tests hold every path to these results. Keep it that way when editing.
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

namespace lindhard {
namespace detail {
namespace {

// The radix-4 butterfly on the values at j, j + l, j + 2l and j + 3l, with
// x0 = z0 + z1, x1 = z0 - z1, x2 = z2 + z3, x3 = z2 - z3:
//   j      <- x0 + x2
//   j + 2l <- (x0 - x2) * w2
//   j + l  <- (x1 + i x3) * w1
//   j + 3l <- (x1 - i x3) * w3
// The variants below differ only in how the twiddle factors are applied.

// w1 = w2 = w3 = 1: block 0 of every stage and the radix-4 last stage.
inline void butterfly_unit(double* a, int j, int l) {
  const int j1 = j + l;
  const int j2 = j1 + l;
  const int j3 = j2 + l;
  const auto [x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i] = combine(a + j, a + j1, a + j2, a + j3);
  a[j] = x0r + x2r;
  a[j + 1] = x0i + x2i;
  a[j2] = x0r - x2r;
  a[j2 + 1] = x0i - x2i;
  a[j1] = x1r - x3i;
  a[j1 + 1] = x1i + x3r;
  a[j3] = x1r + x3i;
  a[j3 + 1] = x1i - x3r;
}

// butterfly_unit storing the conjugate of every result: the last stage of the
// negative direction. The imaginary parts are negated after rounding, never
// folded into the sums, so that they are exact negations (signed zeros too).
inline void butterfly_unit_conj(double* a, int j, int l) {
  const int j1 = j + l;
  const int j2 = j1 + l;
  const int j3 = j2 + l;
  const auto [x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i] = combine(a + j, a + j1, a + j2, a + j3);
  a[j] = x0r + x2r;
  a[j + 1] = -(x0i + x2i);
  a[j2] = x0r - x2r;
  a[j2 + 1] = -(x0i - x2i);
  a[j1] = x1r - x3i;
  a[j1 + 1] = -(x1i + x3r);
  a[j3] = x1r + x3i;
  a[j3 + 1] = -(x1i - x3r);
}

// Block 1: w1 = exp(i pi/4), w2 = i, w3 = exp(3i pi/4). Multiplying by i is a
// swap and a negation, and the eighth turns need only the real factor
// h = cos(pi/4): (a + ib) exp(i pi/4) = h((a - b) + i(a + b)).
inline void butterfly_eighth(double* a, int j, int l, double h) {
  const int j1 = j + l;
  const int j2 = j1 + l;
  const int j3 = j2 + l;
  const auto [x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i] = combine(a + j, a + j1, a + j2, a + j3);
  a[j] = x0r + x2r;
  a[j + 1] = x0i + x2i;
  a[j2] = x2i - x0i;
  a[j2 + 1] = x0r - x2r;
  const double yr = x1r - x3i;
  const double yi = x1i + x3r;
  a[j1] = h * (yr - yi);
  a[j1 + 1] = h * (yr + yi);
  // x1 - i x3 = u - i v
  const double u = x1r + x3i;
  const double v = x3r - x1i;
  a[j3] = h * (v - u);
  a[j3 + 1] = h * (v + u);
}

// General block with w1, w2, w3 given. A product d*w is formed as
// (w.re d.re - w.im d.im, w.re d.im + w.im d.re).
inline void butterfly_twiddled(double* a, int j, int l, double w1r, double w1i, double w2r, double w2i, double w3r,
                               double w3i) {
  const int j1 = j + l;
  const int j2 = j1 + l;
  const int j3 = j2 + l;
  const auto [x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i] = combine(a + j, a + j1, a + j2, a + j3);
  a[j] = x0r + x2r;
  a[j + 1] = x0i + x2i;
  const double dr = x0r - x2r;
  const double di = x0i - x2i;
  a[j2] = w2r * dr - w2i * di;
  a[j2 + 1] = w2r * di + w2i * dr;
  double yr = x1r - x3i;
  double yi = x1i + x3r;
  a[j1] = w1r * yr - w1i * yi;
  a[j1 + 1] = w1r * yi + w1i * yr;
  yr = x1r + x3i;
  yi = x1i - x3r;
  a[j3] = w3r * yr - w3i * yi;
  a[j3 + 1] = w3r * yi + w3i * yr;
}

// As butterfly_twiddled, but w2 = i*wk2 is applied to d without forming it:
// d * (i wk2) = (-wk2.im d.re - wk2.re d.im, -wk2.im d.im + wk2.re d.re).
inline void butterfly_twiddled_i(double* a, int j, int l, double w1r, double w1i, double wk2r, double wk2i, double w3r,
                                 double w3i) {
  const int j1 = j + l;
  const int j2 = j1 + l;
  const int j3 = j2 + l;
  const auto [x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i] = combine(a + j, a + j1, a + j2, a + j3);
  a[j] = x0r + x2r;
  a[j + 1] = x0i + x2i;
  const double dr = x0r - x2r;
  const double di = x0i - x2i;
  a[j2] = -wk2i * dr - wk2r * di;
  a[j2 + 1] = -wk2i * di + wk2r * dr;
  double yr = x1r - x3i;
  double yi = x1i + x3r;
  a[j1] = w1r * yr - w1i * yi;
  a[j1 + 1] = w1r * yi + w1i * yr;
  yr = x1r + x3i;
  yi = x1i - x3r;
  a[j3] = w3r * yr - w3i * yi;
  a[j3 + 1] = w3r * yi + w3i * yr;
}

// Twiddle factors of the block pair 2t, 2t + 1. With pair 2t = exp(i theta),
// the bit-reversed table gives pair t = exp(2i theta) and pair 2t + 1 =
// exp(i(theta + pi/4)), whose square is i*exp(2i theta). So w2 = w1^2 comes
// from pair t for both blocks, and w3 = w1^3 from
//   cos 3a = cos a - 2 sin 2a sin a,   sin 3a = 2 sin 2a cos a - sin a,
// where sin 2a is wk2.im for the even block and wk2.re for the odd one.
struct BlockPairTwiddles {
  double wk2r, wk2i;          // pair t
  double e1r, e1i, e3r, e3i;  // even block: w1 = pair 2t, w3
  double o1r, o1i, o3r, o3i;  // odd block: w1 = pair 2t + 1, w3
};

inline BlockPairTwiddles block_pair_twiddles(const double* w, int t) {
  BlockPairTwiddles f;
  f.wk2r = w[2 * t];
  f.wk2i = w[2 * t + 1];
  f.e1r = w[4 * t];
  f.e1i = w[4 * t + 1];
  f.e3r = f.e1r - 2.0 * f.wk2i * f.e1i;
  f.e3i = 2.0 * f.wk2i * f.e1r - f.e1i;
  f.o1r = w[4 * t + 2];
  f.o1i = w[4 * t + 3];
  f.o3r = f.o1r - 2.0 * f.wk2r * f.o1i;
  f.o3i = 2.0 * f.wk2r * f.o1r - f.o1i;
  return f;
}

// The stages before the last one; returns the span l of the last stage,
// which is radix-4 when 4*l = n and radix-2 when 2*l = n.
inline int stages_before_last(int n, double* a, const double* w) {
  int l = 2;
  if (n > 8) {
    radix4_first_stage(n, a, w);
    l = 8;
    // l < n/4 is 4*l < n without the overflow of 4*l near 2^31.
    while (l < n / 4) {
      radix4_middle_stage(n, l, a, w);
      l *= 4;
    }
  }
  return l;
}

}  // namespace

void radix4_first_stage(int n, double* a, const double* w) {
  butterfly_unit(a, 0, 2);
  butterfly_eighth(a, 8, 2, w[2]);
  int t = 0;
  for (int k = 16; k < n; k += 16) {
    ++t;
    const BlockPairTwiddles f = block_pair_twiddles(w, t);
    butterfly_twiddled(a, k, 2, f.e1r, f.e1i, f.wk2r, f.wk2i, f.e3r, f.e3i);
    butterfly_twiddled_i(a, k + 8, 2, f.o1r, f.o1i, f.wk2r, f.wk2i, f.o3r, f.o3i);
  }
}

void radix4_middle_stage(int n, int l, double* a, const double* w) {
  const int m = 4 * l;  // block length
  for (int j = 0; j < l; j += 2) butterfly_unit(a, j, l);
  const double h = w[2];
  for (int j = m; j < l + m; j += 2) butterfly_eighth(a, j, l, h);
  int t = 0;
  for (int k = 2 * m; k < n; k += 2 * m) {
    ++t;
    const BlockPairTwiddles f = block_pair_twiddles(w, t);
    for (int j = k; j < l + k; j += 2) butterfly_twiddled(a, j, l, f.e1r, f.e1i, f.wk2r, f.wk2i, f.e3r, f.e3i);
    for (int j = k + m; j < l + k + m; j += 2) {
      butterfly_twiddled_i(a, j, l, f.o1r, f.o1i, f.wk2r, f.wk2i, f.o3r, f.o3i);
    }
  }
}

void butterfly_pass(int n, double* a, const double* w) {
  const int l = stages_before_last(n, a, w);
  if (l == n / 4) {
    for (int j = 0; j < l; j += 2) butterfly_unit(a, j, l);
  } else {
    for (int j = 0; j < l; j += 2) {
      const int j1 = j + l;
      const double x0r = a[j] + a[j1];
      const double x0i = a[j + 1] + a[j1 + 1];
      const double x1r = a[j] - a[j1];
      const double x1i = a[j + 1] - a[j1 + 1];
      a[j] = x0r;
      a[j + 1] = x0i;
      a[j1] = x1r;
      a[j1 + 1] = x1i;
    }
  }
}

void conj_butterfly_pass(int n, double* a, const double* w) {
  const int l = stages_before_last(n, a, w);
  if (l == n / 4) {
    for (int j = 0; j < l; j += 2) butterfly_unit_conj(a, j, l);
  } else {
    for (int j = 0; j < l; j += 2) {
      const int j1 = j + l;
      const double x0r = a[j] + a[j1];
      const double x0i = a[j + 1] + a[j1 + 1];
      const double x1r = a[j] - a[j1];
      const double x1i = a[j + 1] - a[j1 + 1];
      a[j] = x0r;
      a[j + 1] = -x0i;
      a[j1] = x1r;
      a[j1 + 1] = -x1i;
    }
  }
}

// Same index split as bit_reverse, but the middle part has two bits when
// log2 N is even and one when it is odd, so the values whose high part is
// the reversal of their low part (left alone by bit_reverse) are reached here
// too and can be conjugated in place.
void conj_bit_reverse(int n, int* offsets, double* data) {
  const int l = reversal_offsets(n, offsets, 8);
  const int m = n / l;
  const int m2 = 2 * m;

  // p receives conj of the value at q and q receives conj of the value at p.
  const auto exchange_conj = [data](int p, int q) {
    const double re = data[p];
    const double im = data[p + 1];
    data[p] = data[q];
    data[p + 1] = -data[q + 1];
    data[q] = re;
    data[q + 1] = -im;
  };
  const auto conj = [data](int p) { data[p + 1] = -data[p + 1]; };

  if (8 * m == l) {
    // Two middle bits: 00 <-> 00, 01 <-> 10, 10 <-> 01, 11 <-> 11.
    for (int k = 0; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        const int p = offsets[k] + 2 * j;
        const int q = offsets[j] + 2 * k;
        exchange_conj(p, q);
        exchange_conj(p + m2, q + 2 * m2);
        exchange_conj(p + 2 * m2, q + m2);
        exchange_conj(p + 3 * m2, q + 3 * m2);
      }
      const int r = offsets[k] + 2 * k;
      conj(r);
      exchange_conj(r + m2, r + 2 * m2);
      conj(r + 3 * m2);
    }
  } else {
    // One middle bit.
    conj(0);
    conj(m2);
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        const int p = offsets[k] + 2 * j;
        const int q = offsets[j] + 2 * k;
        exchange_conj(p, q);
        exchange_conj(p + m2, q + m2);
      }
      const int r = offsets[k] + 2 * k;
      conj(r);
      conj(r + m2);
    }
  }
}

}  // namespace detail

void complex_fft(int n, int sign, double* data, int* index_table, double* twiddle_table) {
  detail::complex_fft_via(detail::active_fft_path(), n, sign, data, index_table, twiddle_table);
}

namespace detail {

void complex_fft_via(FftPath path, int n, int sign, double* data, int* index_table, double* twiddle_table) {
  // Widened so that the comparison holds for any recorded table size.
  if (static_cast<long long>(n) > 4LL * index_table[0]) make_twiddle_table(n >> 2, index_table, twiddle_table);
  switch (path) {
    case FftPath::sse2:
      fft_1d_sse2(n, sign, data, index_table, twiddle_table);
      return;
    case FftPath::avx2:
      fft_1d_avx2(n, sign, data, index_table, twiddle_table);
      return;
    case FftPath::avx512:
      fft_1d_avx512(n, sign, data, index_table, twiddle_table);
      return;
    case FftPath::plain:
      break;
  }
  if (n > 4) {
    if (sign >= 0) {
      bit_reverse(n, index_table + 2, data);
      butterfly_pass(n, data, twiddle_table);
    } else {
      // conj(F+(conj x)): the permutation conjugates on the way in, the last
      // stage on the way out.
      conj_bit_reverse(n, index_table + 2, data);
      conj_butterfly_pass(n, data, twiddle_table);
    }
  } else if (n == 4) {
    // Two values: both directions give (x0 + x1, x0 - x1).
    butterfly_pass(4, data, twiddle_table);
  }
}

}  // namespace detail
}  // namespace lindhard
