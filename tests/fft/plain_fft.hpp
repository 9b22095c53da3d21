// The complex FFT in its plain scalar form: every butterfly written out as a
// sequence of double operations, one value at a time, exactly as the library
// first implemented it. It is the oracle of the bit-equality tests: whatever
// the library does to be fast (vector registers, blocking for the caches,
// fused stages), its results must match these to the last bit. Do not
// "improve" this file; its operation order is the point.
#pragma once

#include <utility>

#include <lindhard/fft/fft.hpp>

namespace lindhard::test::plain {

// The index of a value is split into a high part and a low part of log2 m
// bits each, with one middle bit between them when log2 N is odd. offsets[k]
// is the position of the value whose high part is rev(k) and the rest zero, so
// offsets[k] + 2*j addresses high part rev(k), low part j, and exchanging it
// with offsets[j] + 2*k swaps each pair of mutually reversed indices once.
inline void bit_reverse(int n, int* offsets, double* data) {
  offsets[0] = 0;
  int l = n;
  int m = 1;
  while (4 * m < l) {
    l >>= 1;
    for (int j = 0; j < m; ++j) offsets[m + j] = offsets[j] + l;
    m <<= 1;
  }

  const auto exchange = [data](int p, int q) {
    const double re = data[p];
    const double im = data[p + 1];
    data[p] = data[q];
    data[p + 1] = data[q + 1];
    data[q] = re;
    data[q + 1] = im;
  };

  if (4 * m > l) {
    // log2 N even: no middle bit.
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) exchange(offsets[k] + 2 * j, offsets[j] + 2 * k);
    }
  } else {
    // log2 N odd: the same exchanges with the middle bit clear, then set.
    const int m2 = 2 * m;
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        const int p = offsets[k] + 2 * j;
        const int q = offsets[j] + 2 * k;
        exchange(p, q);
        exchange(p + m2, q + m2);
      }
    }
  }
}

// ---- One dimension ----

inline void radix4_first_stage(int n, double* a, const double* w);
inline void radix4_middle_stage(int n, int l, double* a, const double* w);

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
  const double x0r = a[j] + a[j1];
  const double x0i = a[j + 1] + a[j1 + 1];
  const double x1r = a[j] - a[j1];
  const double x1i = a[j + 1] - a[j1 + 1];
  const double x2r = a[j2] + a[j3];
  const double x2i = a[j2 + 1] + a[j3 + 1];
  const double x3r = a[j2] - a[j3];
  const double x3i = a[j2 + 1] - a[j3 + 1];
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
  const double x0r = a[j] + a[j1];
  const double x0i = a[j + 1] + a[j1 + 1];
  const double x1r = a[j] - a[j1];
  const double x1i = a[j + 1] - a[j1 + 1];
  const double x2r = a[j2] + a[j3];
  const double x2i = a[j2 + 1] + a[j3 + 1];
  const double x3r = a[j2] - a[j3];
  const double x3i = a[j2 + 1] - a[j3 + 1];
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
  const double x0r = a[j] + a[j1];
  const double x0i = a[j + 1] + a[j1 + 1];
  const double x1r = a[j] - a[j1];
  const double x1i = a[j + 1] - a[j1 + 1];
  const double x2r = a[j2] + a[j3];
  const double x2i = a[j2 + 1] + a[j3 + 1];
  const double x3r = a[j2] - a[j3];
  const double x3i = a[j2 + 1] - a[j3 + 1];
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
  const double x0r = a[j] + a[j1];
  const double x0i = a[j + 1] + a[j1 + 1];
  const double x1r = a[j] - a[j1];
  const double x1i = a[j + 1] - a[j1 + 1];
  const double x2r = a[j2] + a[j3];
  const double x2i = a[j2 + 1] + a[j3 + 1];
  const double x3r = a[j2] - a[j3];
  const double x3i = a[j2 + 1] - a[j3 + 1];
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
  const double x0r = a[j] + a[j1];
  const double x0i = a[j + 1] + a[j1 + 1];
  const double x1r = a[j] - a[j1];
  const double x1i = a[j + 1] - a[j1 + 1];
  const double x2r = a[j2] + a[j3];
  const double x2i = a[j2 + 1] + a[j3 + 1];
  const double x3r = a[j2] - a[j3];
  const double x3i = a[j2 + 1] - a[j3 + 1];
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

inline void radix4_first_stage(int n, double* a, const double* w) {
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

inline void radix4_middle_stage(int n, int l, double* a, const double* w) {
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

inline void butterfly_pass(int n, double* a, const double* w) {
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

inline void conj_butterfly_pass(int n, double* a, const double* w) {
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
inline void conj_bit_reverse(int n, int* offsets, double* data) {
  offsets[0] = 0;
  int l = n;
  int m = 1;
  while (8 * m < l) {
    l >>= 1;
    for (int j = 0; j < m; ++j) offsets[m + j] = offsets[j] + l;
    m <<= 1;
  }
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

inline void complex_fft(int n, int sign, double* data, int* index_table, double* twiddle_table) {
  // Widened so that the comparison holds for any recorded table size.
  if (static_cast<long long>(n) > 4LL * index_table[0]) make_twiddle_table(n >> 2, index_table, twiddle_table);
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

// ---- Two dimensions ----

enum class Direction { positive, negative };

// Twiddle factors w1, w2 = w1^2, w3 = w1^3 of a general block b >= 2.
struct BlockFactors2d {
  double w1r, w1i, w2r, w2i, w3r, w3i;
};

// With pair b = exp(i theta) of the bit-reversed quarter-circle table, the
// table also holds exp(2i theta): as pair b/2 when b is even, and as pair
// (b-1)/2 rotated by pi/2 when b is odd; the alternating ks picks the form
// straight from entries b and b + ks. The third factor comes from
// cos 3t = cos t - 2 sin 2t sin t and sin 3t = 2 sin 2t cos t - sin t.
inline BlockFactors2d block_factors_2d(int b, const double* twiddle_table) {
  const int ks = (b % 2 == 0) ? 1 : -1;
  BlockFactors2d f;
  f.w1r = twiddle_table[2 * b];
  f.w1i = twiddle_table[2 * b + 1];
  f.w2r = static_cast<double>(ks) * twiddle_table[b];
  f.w2i = twiddle_table[b + ks];
  f.w3r = f.w1r - 2.0 * f.w2i * f.w1i;
  f.w3i = 2.0 * f.w2i * f.w1r - f.w1i;
  return f;
}

// The four sums and differences that open every radix-4 butterfly.
struct Radix4Inputs2d {
  double x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

inline Radix4Inputs2d combine_2d(const double* p0, const double* p1, const double* p2, const double* p3) {
  Radix4Inputs2d x;
  x.x0r = p0[0] + p1[0];
  x.x0i = p0[1] + p1[1];
  x.x1r = p0[0] - p1[0];
  x.x1i = p0[1] - p1[1];
  x.x2r = p2[0] + p3[0];
  x.x2i = p2[1] + p3[1];
  x.x3r = p2[0] - p3[0];
  x.x3i = p2[1] - p3[1];
  return x;
}

// Block 0: all factors 1.
template <Direction D>
inline void butterfly_block0(double* p0, double* p1, double* p2, double* p3) {
  const Radix4Inputs2d x = combine_2d(p0, p1, p2, p3);
  p0[0] = x.x0r + x.x2r;
  p0[1] = x.x0i + x.x2i;
  p2[0] = x.x0r - x.x2r;
  p2[1] = x.x0i - x.x2i;
  // x1 + i x3 and x1 - i x3; the negative direction swaps which goes where.
  const double plus_re = x.x1r - x.x3i;
  const double plus_im = x.x1i + x.x3r;
  const double minus_re = x.x1r + x.x3i;
  const double minus_im = x.x1i - x.x3r;
  if constexpr (D == Direction::positive) {
    p1[0] = plus_re;
    p1[1] = plus_im;
    p3[0] = minus_re;
    p3[1] = minus_im;
  } else {
    p1[0] = minus_re;
    p1[1] = minus_im;
    p3[0] = plus_re;
    p3[1] = plus_im;
  }
}

// Block 1: factors exp(i pi/4), i, exp(3i pi/4), i.e. a rotation by pi/2 and
// real multiplications by h = cos(pi/4).
template <Direction D>
inline void butterfly_block1(double* p0, double* p1, double* p2, double* p3, double h) {
  const Radix4Inputs2d x = combine_2d(p0, p1, p2, p3);
  p0[0] = x.x0r + x.x2r;
  p0[1] = x.x0i + x.x2i;
  if constexpr (D == Direction::positive) {
    p2[0] = x.x2i - x.x0i;
    p2[1] = x.x0r - x.x2r;
    const double yr = x.x1r - x.x3i;
    const double yi = x.x1i + x.x3r;
    p1[0] = h * (yr - yi);
    p1[1] = h * (yr + yi);
    const double u = x.x1r + x.x3i;
    const double v = x.x3r - x.x1i;
    p3[0] = h * (v - u);
    p3[1] = h * (v + u);
  } else {
    p2[0] = x.x0i - x.x2i;
    p2[1] = x.x2r - x.x0r;
    const double yr = x.x1r + x.x3i;
    const double yi = x.x1i - x.x3r;
    p1[0] = h * (yr + yi);
    p1[1] = h * (yi - yr);
    const double zr = x.x1r - x.x3i;
    const double zi = x.x1i + x.x3r;
    p3[0] = h * (zi - zr);
    p3[1] = h * (-zr - zi);
  }
}

// General block: d*w = (w.re d.re - w.im d.im, w.re d.im + w.im d.re) in the
// positive direction, d*conj(w) = (w.re d.re + w.im d.im, w.re d.im - w.im d.re)
// in the negative one.
template <Direction D>
inline void butterfly_general(double* p0, double* p1, double* p2, double* p3, const BlockFactors2d& w) {
  const Radix4Inputs2d x = combine_2d(p0, p1, p2, p3);
  p0[0] = x.x0r + x.x2r;
  p0[1] = x.x0i + x.x2i;
  const double dr = x.x0r - x.x2r;
  const double di = x.x0i - x.x2i;
  const double plus_re = x.x1r - x.x3i;  // x1 + i x3
  const double plus_im = x.x1i + x.x3r;
  const double minus_re = x.x1r + x.x3i;  // x1 - i x3
  const double minus_im = x.x1i - x.x3r;
  if constexpr (D == Direction::positive) {
    p2[0] = w.w2r * dr - w.w2i * di;
    p2[1] = w.w2r * di + w.w2i * dr;
    p1[0] = w.w1r * plus_re - w.w1i * plus_im;
    p1[1] = w.w1r * plus_im + w.w1i * plus_re;
    p3[0] = w.w3r * minus_re - w.w3i * minus_im;
    p3[1] = w.w3r * minus_im + w.w3i * minus_re;
  } else {
    p2[0] = w.w2r * dr + w.w2i * di;
    p2[1] = w.w2r * di - w.w2i * dr;
    p1[0] = w.w1r * minus_re + w.w1i * minus_im;
    p1[1] = w.w1r * minus_im - w.w1i * minus_re;
    p3[0] = w.w3r * plus_re + w.w3i * plus_im;
    p3[1] = w.w3r * plus_im - w.w3i * plus_re;
  }
}

// The closing radix-2 step has no factors and is the same in both directions.
inline void butterfly_radix2(double* p0, double* p1) {
  const double z0r = p0[0];
  const double z0i = p0[1];
  const double z1r = p1[0];
  const double z1i = p1[1];
  p0[0] = z0r + z1r;
  p0[1] = z0i + z1i;
  p1[0] = z0r - z1r;
  p1[1] = z0i - z1i;
}

inline void swap_value(double* row, int p, int q) {
  std::swap(row[p], row[q]);
  std::swap(row[p + 1], row[q + 1]);
}

inline void swap_rows(int n2, double* r, double* s) {
  for (int t = 0; t < n2; t += 2) {
    std::swap(r[t], s[t]);
    std::swap(r[t + 1], s[t + 1]);
  }
}

// Spans in doubles (l = 2 * span); all stages of one row are done before the
// next row is touched, so a row stays in cache through its whole transform.
template <Direction D>
inline void row_butterflies(int n1, int n2, double* const* a, const double* twiddle_table) {
  for (int r = 0; r < n1; ++r) {
    double* const row = a[r];
    int l = 2;
    for (; 2 * l < n2; l *= 4) {
      for (int j = 0; j < l; j += 2) {
        butterfly_block0<D>(row + j, row + j + l, row + j + 2 * l, row + j + 3 * l);
      }
      if (4 * l < n2) {
        const double h = twiddle_table[2];
        for (int j = 4 * l; j < 5 * l; j += 2) {
          butterfly_block1<D>(row + j, row + j + l, row + j + 2 * l, row + j + 3 * l, h);
        }
        int b = 2;
        for (int start = 8 * l; start <= n2 - 4 * l; start += 4 * l, ++b) {
          const BlockFactors2d w = block_factors_2d(b, twiddle_table);
          for (int j = start; j < start + l; j += 2) {
            butterfly_general<D>(row + j, row + j + l, row + j + 2 * l, row + j + 3 * l, w);
          }
        }
      }
    }
    if (l < n2) {
      for (int j = 0; j < l; j += 2) butterfly_radix2(row + j, row + j + l);
    }
  }
}

// Spans in rows. Each butterfly runs over four whole rows with unit stride, so
// no column is ever gathered; the position j along the rows is innermost.
template <Direction D>
inline void column_butterflies(int n1, int n2, double* const* a, const double* twiddle_table) {
  int span = 1;
  for (; 2 * span < n1; span *= 4) {
    for (int t = 0; t < span; ++t) {
      double* const r0 = a[t];
      double* const r1 = a[t + span];
      double* const r2 = a[t + 2 * span];
      double* const r3 = a[t + 3 * span];
      for (int j = 0; j < n2; j += 2) butterfly_block0<D>(r0 + j, r1 + j, r2 + j, r3 + j);
    }
    if (4 * span < n1) {
      const double h = twiddle_table[2];
      for (int t = 4 * span; t < 5 * span; ++t) {
        double* const r0 = a[t];
        double* const r1 = a[t + span];
        double* const r2 = a[t + 2 * span];
        double* const r3 = a[t + 3 * span];
        for (int j = 0; j < n2; j += 2) butterfly_block1<D>(r0 + j, r1 + j, r2 + j, r3 + j, h);
      }
      int b = 2;
      for (int start = 8 * span; start <= n1 - 4 * span; start += 4 * span, ++b) {
        const BlockFactors2d w = block_factors_2d(b, twiddle_table);
        for (int t = start; t < start + span; ++t) {
          double* const r0 = a[t];
          double* const r1 = a[t + span];
          double* const r2 = a[t + 2 * span];
          double* const r3 = a[t + 3 * span];
          for (int j = 0; j < n2; j += 2) butterfly_general<D>(r0 + j, r1 + j, r2 + j, r3 + j, w);
        }
      }
    }
  }
  if (span < n1) {
    for (int t = 0; t < span; ++t) {
      double* const r0 = a[t];
      double* const r1 = a[t + span];
      for (int j = 0; j < n2; j += 2) butterfly_radix2(r0 + j, r1 + j);
    }
  }
}

// The index is split into a high part and a low part, each ranging over the m
// offsets (offsets[k] = rev(k) * n2/m), plus one middle bit when log2 N2 is
// odd; an exchange of (high k, low j) with (high j, low k), j < k, swaps every
// pair of mutually reversed indices exactly once and leaves palindromes alone.
inline void bit_reverse_each_row(int n1, int n2, int* offsets, double* const* a) {
  offsets[0] = 0;
  int l = n2;
  int m = 1;
  while (4 * m < l) {
    l >>= 1;
    for (int j = 0; j < m; ++j) offsets[m + j] = offsets[j] + l;
    m <<= 1;
  }
  const int m2 = 2 * m;
  for (int r = 0; r < n1; ++r) {
    double* const row = a[r];
    if (4 * m > l) {
      for (int k = 1; k < m; ++k) {
        for (int j = 0; j < k; ++j) swap_value(row, offsets[k] + 2 * j, offsets[j] + 2 * k);
      }
    } else {
      for (int k = 1; k < m; ++k) {
        for (int j = 0; j < k; ++j) {
          const int p = offsets[k] + 2 * j;
          const int q = offsets[j] + 2 * k;
          swap_value(row, p, q);
          swap_value(row, p + m2, q + m2);
        }
      }
    }
  }
}

// The same scheme with whole rows as the units; rows trade contents, never
// pointers, so the caller's row pointers stay valid and in order.
inline void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a) {
  offsets[0] = 0;
  int l = n1;
  int m = 1;
  while (2 * m < l) {
    l >>= 1;
    for (int j = 0; j < m; ++j) offsets[m + j] = offsets[j] + l;
    m <<= 1;
  }
  if (2 * m > l) {
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) swap_rows(n2, a[j + offsets[k]], a[k + offsets[j]]);
    }
  } else {
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        const int p = j + offsets[k];
        const int q = k + offsets[j];
        swap_rows(n2, a[p], a[q]);
        swap_rows(n2, a[p + m], a[q + m]);
      }
    }
  }
}

inline void row_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table) {
  row_butterflies<Direction::positive>(n1, n2, a, twiddle_table);
}

inline void row_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table) {
  row_butterflies<Direction::negative>(n1, n2, a, twiddle_table);
}

inline void column_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table) {
  column_butterflies<Direction::positive>(n1, n2, a, twiddle_table);
}

inline void column_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table) {
  column_butterflies<Direction::negative>(n1, n2, a, twiddle_table);
}

inline void complex_fft_2d(int n1, int n2, int sign, double* const* a, int* index_table, double* twiddle_table) {
  // The tables are sized by the longer axis read as a packed complex array.
  int n = 2 * n1;
  if (n < n2) n = n2;
  if (n > 4 * index_table[0]) make_twiddle_table(n >> 2, index_table, twiddle_table);
  // A permutation of two or fewer values is the identity.
  if (n2 > 4) bit_reverse_each_row(n1, n2, index_table + 2, a);
  if (n1 > 2) bit_reverse_row_order(n1, n2, index_table + 2, a);
  if (sign < 0) {
    row_butterflies_negative(n1, n2, a, twiddle_table);
    column_butterflies_negative(n1, n2, a, twiddle_table);
  } else {
    row_butterflies_positive(n1, n2, a, twiddle_table);
    column_butterflies_positive(n1, n2, a, twiddle_table);
  }
}

}  // namespace lindhard::test::plain
