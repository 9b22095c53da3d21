// Pieces shared by the plain one- and two-dimensional transforms: the offset
// list of the bit-reversal permutation, the permutation it drives, and the
// scalar radix-4 butterflies with the derivation of their twiddle factors.
// Internal.
#pragma once

namespace lindhard::detail {

// Fills the offset list of a bit-reversal permutation of n units and returns
// l, with m = n / l offsets written: while factor*m < l, l is halved and the
// list doubled, offset k ending as rev(k)*l. factor 4 gives bit_reverse's
// list over doubles, 8 conj_bit_reverse's (one doubling fewer), 2 the list
// over whole rows.
inline int reversal_offsets(int n, int* offsets, int factor) {
  offsets[0] = 0;
  int l = n;
  int m = 1;
  while (factor * m < l) {
    l >>= 1;
    for (int j = 0; j < m; ++j) offsets[m + j] = offsets[j] + l;
    m <<= 1;
  }
  return l;
}

// Exchanges the complex values at positions p and q (in doubles).
inline void exchange_values(double* data, int p, int q) {
  const double re = data[p];
  const double im = data[p + 1];
  data[p] = data[q];
  data[p + 1] = data[q + 1];
  data[q] = re;
  data[q + 1] = im;
}

// The bit-reversal permutation of n doubles with the offsets that
// reversal_offsets(n, offsets, 4) left (it returned l). The index splits into
// a high and a low part of log2 m bits, plus one middle bit when log2 N is odd
// (4*m == l); exchanging (high rev(k), low j) with (high rev(j), low k) for
// every j < k swaps each pair of mutually reversed indices exactly once.
inline void permute_by_offsets(int n, int l, const int* offsets, double* data) {
  const int m = n / l;
  if (4 * m > l) {
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) exchange_values(data, offsets[k] + 2 * j, offsets[j] + 2 * k);
    }
  } else {
    const int m2 = 2 * m;
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        const int p = offsets[k] + 2 * j;
        const int q = offsets[j] + 2 * k;
        exchange_values(data, p, q);
        exchange_values(data, p + m2, q + m2);
      }
    }
  }
}

// x0 = z0 + z1, x1 = z0 - z1, x2 = z2 + z3, x3 = z2 - z3, parts separately.
struct Radix4Inputs {
  double x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

inline Radix4Inputs combine(const double* p0, const double* p1, const double* p2, const double* p3) {
  Radix4Inputs x;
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

// The scalar radix-4 butterfly, the plain form of every path. On the values
// z0 ... z3 at p0 ... p3 (each a complex value of two doubles) it stores
//   p0 <- x0 + x2,   p2 <- (x0 - x2) w2,   p1 <- (x1 + i x3) w1,   p3 <- (x1 - i x3) w3
// in the positive direction. The negative one stores the same with conj(w)
// and x1 -+ i x3 exchanged, which is the conjugate of the positive butterfly
// on conjugated inputs, formed without conjugating anything: a difference of
// equal values is +0 where the conjugated route gives -0, and that is the only
// way the two can differ. Conj stores the conjugate of every result (the last
// stage of the one-dimensional transform with sign < 0): the imaginary parts
// are negated after rounding, so that they are exact negations, signed zeros
// included. The order of every operation below is part of the contract.
enum class Direction { positive, negative };

// Twiddle factors w1, w2 = w1^2, w3 = w1^3 of a general block b >= 2.
struct BlockFactors {
  double w1r, w1i, w2r, w2i, w3r, w3i;
};

// With pair b = exp(i theta) of the bit-reversed quarter-circle table, the
// table also holds exp(2i theta): as pair b/2 when b is even, and as pair
// (b-1)/2 rotated by pi/2 when b is odd (pairs 2t and 2t + 1 are exp(i theta)
// and exp(i(theta + pi/4)), whose squares differ by a factor i). The third
// factor comes from cos 3t = cos t - 2 sin 2t sin t and
// sin 3t = 2 sin 2t cos t - sin t.
inline BlockFactors block_factors(int b, const double* twiddle_table) {
  BlockFactors f;
  f.w1r = twiddle_table[2 * b];
  f.w1i = twiddle_table[2 * b + 1];
  if (b % 2 == 0) {
    f.w2r = twiddle_table[b];
    f.w2i = twiddle_table[b + 1];
  } else {
    f.w2r = -twiddle_table[b];
    f.w2i = twiddle_table[b - 1];
  }
  f.w3r = f.w1r - 2.0 * f.w2i * f.w1i;
  f.w3i = 2.0 * f.w2i * f.w1r - f.w1i;
  return f;
}

// Block 0: all factors 1.
template <Direction D, bool Conj = false>
inline void butterfly_block0(double* p0, double* p1, double* p2, double* p3) {
  const Radix4Inputs x = combine(p0, p1, p2, p3);
  const double y0r = x.x0r + x.x2r;
  const double y0i = x.x0i + x.x2i;
  const double y2r = x.x0r - x.x2r;
  const double y2i = x.x0i - x.x2i;
  // x1 + i x3 and x1 - i x3; the negative direction swaps which goes where.
  const double plus_re = x.x1r - x.x3i;
  const double plus_im = x.x1i + x.x3r;
  const double minus_re = x.x1r + x.x3i;
  const double minus_im = x.x1i - x.x3r;
  const bool positive = D == Direction::positive;
  p0[0] = y0r;
  p0[1] = Conj ? -y0i : y0i;
  p2[0] = y2r;
  p2[1] = Conj ? -y2i : y2i;
  p1[0] = positive ? plus_re : minus_re;
  p1[1] = Conj ? -(positive ? plus_im : minus_im) : (positive ? plus_im : minus_im);
  p3[0] = positive ? minus_re : plus_re;
  p3[1] = Conj ? -(positive ? minus_im : plus_im) : (positive ? minus_im : plus_im);
}

// Block 1: factors exp(i pi/4), i, exp(3i pi/4). Multiplying by i is a swap
// and a negation, and the eighth turns need only the real factor
// h = cos(pi/4): (a + ib) exp(i pi/4) = h((a - b) + i(a + b)).
template <Direction D>
inline void butterfly_block1(double* p0, double* p1, double* p2, double* p3, double h) {
  const Radix4Inputs x = combine(p0, p1, p2, p3);
  p0[0] = x.x0r + x.x2r;
  p0[1] = x.x0i + x.x2i;
  if constexpr (D == Direction::positive) {
    p2[0] = x.x2i - x.x0i;
    p2[1] = x.x0r - x.x2r;
    const double yr = x.x1r - x.x3i;  // x1 + i x3
    const double yi = x.x1i + x.x3r;
    p1[0] = h * (yr - yi);
    p1[1] = h * (yr + yi);
    const double u = x.x1r + x.x3i;  // x1 - i x3 = u - i v
    const double v = x.x3r - x.x1i;
    p3[0] = h * (v - u);
    p3[1] = h * (v + u);
  } else {
    p2[0] = x.x0i - x.x2i;
    p2[1] = x.x2r - x.x0r;
    const double yr = x.x1r + x.x3i;  // x1 - i x3
    const double yi = x.x1i - x.x3r;
    p1[0] = h * (yr + yi);
    p1[1] = h * (yi - yr);
    const double zr = x.x1r - x.x3i;  // x1 + i x3
    const double zi = x.x1i + x.x3r;
    p3[0] = h * (zi - zr);
    p3[1] = h * (-zr - zi);
  }
}

// General block: d*w = (w.re d.re - w.im d.im, w.re d.im + w.im d.re) in the
// positive direction, d*conj(w) = (w.re d.re + w.im d.im, w.re d.im - w.im d.re)
// in the negative one.
template <Direction D>
inline void butterfly_general(double* p0, double* p1, double* p2, double* p3, const BlockFactors& w) {
  const Radix4Inputs x = combine(p0, p1, p2, p3);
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
template <bool Conj = false>
inline void butterfly_radix2(double* p0, double* p1) {
  const double x0r = p0[0] + p1[0];
  const double x0i = p0[1] + p1[1];
  const double x1r = p0[0] - p1[0];
  const double x1i = p0[1] - p1[1];
  p0[0] = x0r;
  p0[1] = Conj ? -x0i : x0i;
  p1[0] = x1r;
  p1[1] = Conj ? -x1i : x1i;
}

// Block b of a radix-4 stage, four runs of span l doubles from p on: block 0
// and block 1 by their own forms, any other with its factors.
template <Direction D>
inline void radix4_block(double* p, int l, int b, const double* twiddle_table) {
  if (b == 0) {
    for (int j = 0; j < l; j += 2) butterfly_block0<D>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l);
  } else if (b == 1) {
    const double h = twiddle_table[2];
    for (int j = 0; j < l; j += 2) butterfly_block1<D>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, h);
  } else {
    const BlockFactors w = block_factors(b, twiddle_table);
    for (int j = 0; j < l; j += 2) butterfly_general<D>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, w);
  }
}

}  // namespace lindhard::detail
