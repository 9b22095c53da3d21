// Pieces shared by the plain one- and two-dimensional transforms: the offset
// list of the bit-reversal permutation, the permutation it drives, and the
// scalar radix-4 butterflies with the derivation of their twiddle factors.
// Internal.
#pragma once

#include <lindhard/fft/direction.hpp>

namespace lindhard::detail {
// Internal linkage: the vector units include this too, each compiled for its
// own instruction set, and an inline function of external linkage would be
// one symbol that the linker may take from the widest of them.
namespace {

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

// The bit-reversal permutation of n doubles with the offsets that
// reversal_offsets(n, offsets, 4) left (it returned l, m = n / l). The index
// splits into a high and a low part of log2 m bits, plus one middle bit when
// log2 N is odd (4*m == l); exchanging (high rev(k), low j) with (high rev(j),
// low k) for every j < k swaps each pair of mutually reversed indices exactly
// once. The pairs are disjoint, so any order gives the same result (see
// for_pairs for the order taken).
//
// Written once over how a path moves a complex value, X:
//   X::exchange(data, p, q)        values at p and q (in doubles) trade places,
//   X::exchange_conj(data, p, q)   and are conjugated on the way,
//   X::conj(data, p)               the value at p is conjugated in place;
// a conjugation flips the sign bit of the imaginary part and nothing else.
// Forced inline (here and in the butterflies below): each kernel keeps the
// code it had when it held its own copy, with no call in its hot path.
#define LINDHARD_BUTTERFLY inline __attribute__((always_inline))

struct ScalarExchange {
  static LINDHARD_BUTTERFLY void exchange(double* data, int p, int q) {
    const double re = data[p];
    const double im = data[p + 1];
    data[p] = data[q];
    data[p + 1] = data[q + 1];
    data[q] = re;
    data[q + 1] = im;
  }
  static LINDHARD_BUTTERFLY void exchange_conj(double* data, int p, int q) {
    const double re = data[p];
    const double im = data[p + 1];
    data[p] = data[q];
    data[p + 1] = -data[q + 1];
    data[q] = re;
    data[q + 1] = -im;
  }
  static LINDHARD_BUTTERFLY void conj(double* data, int p) { data[p + 1] = -data[p + 1]; }
};

// For a fixed k the partners offsets[j] + 2k lie a power of two apart and
// fall into a few cache sets, which thrash once there are more of them than
// ways; taking (k, j) in tiles of 4 x 4 uses every cache line on both sides
// fully (4 values of 16 bytes) while it is held. An array that fits the level-1 cache has nothing to
// thrash, and there the plain order is the cheaper loop.
constexpr int reversal_tile = 4;
constexpr int reversal_tiling_doubles = 1 << 11;  // 16 KiB

// Calls f(k, j) for every 0 <= j < k < m, tile by tile when tiled.
template <class F>
LINDHARD_BUTTERFLY void for_pairs(int m, bool tiled, F&& f) {
  if (!tiled || m < reversal_tile) {
    for (int k = 1; k < m; ++k) {
      for (int j = 0; j < k; ++j) f(k, j);
    }
    return;
  }
  for (int kt = 0; kt < m; kt += reversal_tile) {
    for (int jt = 0; jt <= kt; jt += reversal_tile) {
      for (int k = kt; k < kt + reversal_tile; ++k) {
        const int j_end = jt + reversal_tile < k ? jt + reversal_tile : k;
        for (int j = jt; j < j_end; ++j) f(k, j);
      }
    }
  }
}

template <class X>
LINDHARD_BUTTERFLY void permute_pairs(int l, int m, const int* offsets, double* data) {
  const bool tiled = l * m > reversal_tiling_doubles;
  if (4 * m > l) {
    for_pairs(m, tiled, [=](int k, int j) { X::exchange(data, offsets[k] + 2 * j, offsets[j] + 2 * k); });
  } else {
    const int m2 = 2 * m;
    for_pairs(m, tiled, [=](int k, int j) {
      const int p = offsets[k] + 2 * j;
      const int q = offsets[j] + 2 * k;
      X::exchange(data, p, q);
      X::exchange(data, p + m2, q + m2);
    });
  }
}

inline void permute_by_offsets(int n, int l, const int* offsets, double* data) {
  permute_pairs<ScalarExchange>(l, n / l, offsets, data);
}

// The permutation and a conjugation of every value (the way in of the
// negative direction). Same index split, but the middle part has two bits
// when log2 N is even and one when it is odd, so the values whose high part
// is the reversal of their low part (left alone by the permutation) are
// reached here too and are conjugated in place.
template <class X>
LINDHARD_BUTTERFLY void conj_permute(int n, int* offsets, double* data) {
  const int l = reversal_offsets(n, offsets, 8);
  const int m = n / l;
  const int m2 = 2 * m;
  const bool tiled = n > reversal_tiling_doubles;
  if (8 * m == l) {
    // Two middle bits: 00 <-> 00, 01 <-> 10, 10 <-> 01, 11 <-> 11.
    for_pairs(m, tiled, [=](int k, int j) {
      const int p = offsets[k] + 2 * j;
      const int q = offsets[j] + 2 * k;
      X::exchange_conj(data, p, q);
      X::exchange_conj(data, p + m2, q + 2 * m2);
      X::exchange_conj(data, p + 2 * m2, q + m2);
      X::exchange_conj(data, p + 3 * m2, q + 3 * m2);
    });
    for (int k = 0; k < m; ++k) {
      const int r = offsets[k] + 2 * k;
      X::conj(data, r);
      X::exchange_conj(data, r + m2, r + 2 * m2);
      X::conj(data, r + 3 * m2);
    }
  } else {
    // One middle bit.
    for_pairs(m, tiled, [=](int k, int j) {
      const int p = offsets[k] + 2 * j;
      const int q = offsets[j] + 2 * k;
      X::exchange_conj(data, p, q);
      X::exchange_conj(data, p + m2, q + m2);
    });
    for (int k = 0; k < m; ++k) {
      const int r = offsets[k] + 2 * k;
      X::conj(data, r);
      X::conj(data, r + m2);
    }
  }
}

// The butterflies are written once over the type R of a part: double for the
// plain form, or a vector of doubles whose lanes are independent butterflies
// (the split-layout vector path, fft_kernels_detail.hpp), so that every lane
// performs exactly the scalar sequence of operations. A complex value is two
// parts.

template <class R>
struct Parts {
  R re, im;
};

template <class R>
LINDHARD_BUTTERFLY Parts<R> load_parts(const double* p) {
  return {p[0], p[1]};
}

template <class R>
LINDHARD_BUTTERFLY void store_parts(double* p, const Parts<R>& z) {
  p[0] = z.re;
  p[1] = z.im;
}

// x0 = z0 + z1, x1 = z0 - z1, x2 = z2 + z3, x3 = z2 - z3, parts separately.
template <class R>
struct Radix4Inputs {
  R x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

template <class R>
LINDHARD_BUTTERFLY Radix4Inputs<R> combine(const Parts<R>& z0, const Parts<R>& z1, const Parts<R>& z2,
                                           const Parts<R>& z3) {
  Radix4Inputs<R> x;
  x.x0r = z0.re + z1.re;
  x.x0i = z0.im + z1.im;
  x.x1r = z0.re - z1.re;
  x.x1i = z0.im - z1.im;
  x.x2r = z2.re + z3.re;
  x.x2i = z2.im + z3.im;
  x.x3r = z2.re - z3.re;
  x.x3i = z2.im - z3.im;
  return x;
}

// The scalar radix-4 butterfly, the plain form of every path. On the values
// z0 ... z3 it gives
//   z0 <- x0 + x2,   z2 <- (x0 - x2) w2,   z1 <- (x1 + i x3) w1,   z3 <- (x1 - i x3) w3
// in the positive direction (Direction::backward, sign +1). The negative one
// (Direction::forward, sign -1) gives the same with conj(w) and x1 -+ i x3
// exchanged, which is the conjugate of the positive butterfly on conjugated
// inputs, formed without conjugating anything: a difference of equal values
// is +0 where the conjugated route gives -0, and that is the only way the two
// can differ. Every path and kernel takes the direction as this one type.
// Conj gives the conjugate of every result (the last stage of the
// one-dimensional transform with sign < 0): the imaginary parts are negated
// after rounding, so that they are exact negations, signed zeros included.
// The order of every operation below is part of the contract.

// Twiddle factors w1, w2 = w1^2, w3 = w1^3 of a general block b >= 2.
template <class R>
struct BlockFactors {
  R w1r, w1i, w2r, w2i, w3r, w3i;
};

// The third factor from the first two: cos 3t = cos t - 2 sin 2t sin t and
// sin 3t = 2 sin 2t cos t - sin t.
template <class R>
LINDHARD_BUTTERFLY void derive_third_factor(BlockFactors<R>& f, const R& two) {
  f.w3r = f.w1r - two * f.w2i * f.w1i;
  f.w3i = two * f.w2i * f.w1r - f.w1i;
}

// With pair b = exp(i theta) of the bit-reversed quarter-circle table, the
// table also holds exp(2i theta): as pair b/2 when b is even, and as pair
// (b-1)/2 rotated by pi/2 when b is odd (pairs 2t and 2t + 1 are exp(i theta)
// and exp(i(theta + pi/4)), whose squares differ by a factor i).
inline BlockFactors<double> block_factors(int b, const double* twiddle_table) {
  BlockFactors<double> f;
  f.w1r = twiddle_table[2 * b];
  f.w1i = twiddle_table[2 * b + 1];
  if (b % 2 == 0) {
    f.w2r = twiddle_table[b];
    f.w2i = twiddle_table[b + 1];
  } else {
    f.w2r = -twiddle_table[b];
    f.w2i = twiddle_table[b - 1];
  }
  derive_third_factor(f, 2.0);
  return f;
}

template <bool Conj, class R>
LINDHARD_BUTTERFLY Parts<R> conj_if(const R& re, const R& im) {
  if constexpr (Conj) {
    return {re, -im};
  } else {
    return {re, im};
  }
}

// Block 0: all factors 1.
template <Direction D, bool Conj = false, class R>
LINDHARD_BUTTERFLY void block0(Parts<R>& z0, Parts<R>& z1, Parts<R>& z2, Parts<R>& z3) {
  const Radix4Inputs<R> x = combine(z0, z1, z2, z3);
  const R y0r = x.x0r + x.x2r;
  const R y0i = x.x0i + x.x2i;
  const R y2r = x.x0r - x.x2r;
  const R y2i = x.x0i - x.x2i;
  // x1 + i x3 and x1 - i x3; the negative direction swaps which goes where.
  const R plus_re = x.x1r - x.x3i;
  const R plus_im = x.x1i + x.x3r;
  const R minus_re = x.x1r + x.x3i;
  const R minus_im = x.x1i - x.x3r;
  z0 = conj_if<Conj>(y0r, y0i);
  z2 = conj_if<Conj>(y2r, y2i);
  if constexpr (D == Direction::backward) {
    z1 = conj_if<Conj>(plus_re, plus_im);
    z3 = conj_if<Conj>(minus_re, minus_im);
  } else {
    z1 = conj_if<Conj>(minus_re, minus_im);
    z3 = conj_if<Conj>(plus_re, plus_im);
  }
}

// Block 1: factors exp(i pi/4), i, exp(3i pi/4). Multiplying by i is a swap
// and a negation, and the eighth turns need only the real factor
// h = cos(pi/4): (a + ib) exp(i pi/4) = h((a - b) + i(a + b)).
template <Direction D, class R>
LINDHARD_BUTTERFLY void block1(Parts<R>& z0, Parts<R>& z1, Parts<R>& z2, Parts<R>& z3, const R& h) {
  const Radix4Inputs<R> x = combine(z0, z1, z2, z3);
  z0 = {x.x0r + x.x2r, x.x0i + x.x2i};
  if constexpr (D == Direction::backward) {
    z2 = {x.x2i - x.x0i, x.x0r - x.x2r};
    const R yr = x.x1r - x.x3i;  // x1 + i x3
    const R yi = x.x1i + x.x3r;
    z1 = {h * (yr - yi), h * (yr + yi)};
    const R u = x.x1r + x.x3i;  // x1 - i x3 = u - i v
    const R v = x.x3r - x.x1i;
    z3 = {h * (v - u), h * (v + u)};
  } else {
    z2 = {x.x0i - x.x2i, x.x2r - x.x0r};
    const R yr = x.x1r + x.x3i;  // x1 - i x3
    const R yi = x.x1i - x.x3r;
    z1 = {h * (yr + yi), h * (yi - yr)};
    const R zr = x.x1r - x.x3i;  // x1 + i x3
    const R zi = x.x1i + x.x3r;
    z3 = {h * (zi - zr), h * (-zr - zi)};
  }
}

// General block: d*w = (w.re d.re - w.im d.im, w.re d.im + w.im d.re) in the
// positive direction, d*conj(w) = (w.re d.re + w.im d.im, w.re d.im - w.im d.re)
// in the negative one.
template <Direction D, class R>
LINDHARD_BUTTERFLY void general(Parts<R>& z0, Parts<R>& z1, Parts<R>& z2, Parts<R>& z3, const BlockFactors<R>& w) {
  const Radix4Inputs<R> x = combine(z0, z1, z2, z3);
  z0 = {x.x0r + x.x2r, x.x0i + x.x2i};
  const R dr = x.x0r - x.x2r;
  const R di = x.x0i - x.x2i;
  const R plus_re = x.x1r - x.x3i;  // x1 + i x3
  const R plus_im = x.x1i + x.x3r;
  const R minus_re = x.x1r + x.x3i;  // x1 - i x3
  const R minus_im = x.x1i - x.x3r;
  if constexpr (D == Direction::backward) {
    z2 = {w.w2r * dr - w.w2i * di, w.w2r * di + w.w2i * dr};
    z1 = {w.w1r * plus_re - w.w1i * plus_im, w.w1r * plus_im + w.w1i * plus_re};
    z3 = {w.w3r * minus_re - w.w3i * minus_im, w.w3r * minus_im + w.w3i * minus_re};
  } else {
    z2 = {w.w2r * dr + w.w2i * di, w.w2r * di - w.w2i * dr};
    z1 = {w.w1r * minus_re + w.w1i * minus_im, w.w1r * minus_im - w.w1i * minus_re};
    z3 = {w.w3r * plus_re + w.w3i * plus_im, w.w3r * plus_im - w.w3i * plus_re};
  }
}

// The closing radix-2 step has no factors and is the same in both directions.
template <bool Conj = false, class R>
LINDHARD_BUTTERFLY void radix2(Parts<R>& z0, Parts<R>& z1) {
  const R x0r = z0.re + z1.re;
  const R x0i = z0.im + z1.im;
  const R x1r = z0.re - z1.re;
  const R x1i = z0.im - z1.im;
  z0 = conj_if<Conj>(x0r, x0i);
  z1 = conj_if<Conj>(x1r, x1i);
}

// The three forms a block's butterflies take: block 0, block 1 (with h) and
// any other block (with its factors w); Conj applies to block 0, the only
// form a last stage takes.
enum class Form { block0, block1, general };

template <Direction D, Form F, bool Conj = false, class R>
LINDHARD_BUTTERFLY void butterfly(Parts<R>* z, const BlockFactors<R>& w, const R& h) {
  if constexpr (F == Form::block0) {
    block0<D, Conj>(z[0], z[1], z[2], z[3]);
  } else if constexpr (F == Form::block1) {
    block1<D>(z[0], z[1], z[2], z[3], h);
  } else {
    general<D>(z[0], z[1], z[2], z[3], w);
  }
}

// The same butterflies on complex values of two doubles in memory.
template <Direction D, Form F, bool Conj = false>
LINDHARD_BUTTERFLY void butterfly_at(double* p0, double* p1, double* p2, double* p3, const BlockFactors<double>& w,
                                     double h) {
  double* const p[4] = {p0, p1, p2, p3};
  Parts<double> z[4];
  for (int i = 0; i < 4; ++i) z[i] = load_parts<double>(p[i]);
  butterfly<D, F, Conj>(z, w, h);
  for (int i = 0; i < 4; ++i) store_parts(p[i], z[i]);
}

template <Direction D, bool Conj = false>
LINDHARD_BUTTERFLY void butterfly_block0(double* p0, double* p1, double* p2, double* p3) {
  butterfly_at<D, Form::block0, Conj>(p0, p1, p2, p3, {}, 0.0);
}

template <Direction D>
LINDHARD_BUTTERFLY void butterfly_block1(double* p0, double* p1, double* p2, double* p3, double h) {
  butterfly_at<D, Form::block1>(p0, p1, p2, p3, {}, h);
}

template <Direction D>
LINDHARD_BUTTERFLY void butterfly_general(double* p0, double* p1, double* p2, double* p3,
                                          const BlockFactors<double>& w) {
  butterfly_at<D, Form::general>(p0, p1, p2, p3, w, 0.0);
}

template <bool Conj = false>
LINDHARD_BUTTERFLY void butterfly_radix2(double* p0, double* p1) {
  Parts<double> z0 = load_parts<double>(p0), z1 = load_parts<double>(p1);
  radix2<Conj>(z0, z1);
  store_parts(p0, z0);
  store_parts(p1, z1);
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
    const BlockFactors<double> w = block_factors(b, twiddle_table);
    for (int j = 0; j < l; j += 2) butterfly_general<D>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, w);
  }
}

// ---- The column stages of the two-dimensional transform, written once
//
// A unit U is how one path holds the values of a butterfly across four rows:
// U::step doubles of each row per butterfly, U::Factors<D> the form of a
// general block's factors and U::Half that of h = cos(pi/4) for block 1, and
//   U::factors<D>(b, tw), U::half(tw),
//   U::quad<D, F>(r, j, w, h)   the butterfly of form F on rows r[0..3] at j,
//   U::pair(r0, r1, j)          the closing radix-2 step at j.
// Each path instantiates the loops below with its own unit; the butterflies
// of a stage are independent, so every unit may take them in this order.
//
// The plain unit: one complex value at a time, the butterflies above.
struct ScalarUnit {
  static constexpr int step = 2;
  template <Direction>
  using Factors = BlockFactors<double>;
  using Half = double;
  template <Direction D>
  static LINDHARD_BUTTERFLY Factors<D> factors(int b, const double* tw) {
    return block_factors(b, tw);
  }
  static LINDHARD_BUTTERFLY Half half(const double* tw) { return tw[2]; }
  template <Direction D, Form F>
  static LINDHARD_BUTTERFLY void quad(double* const* r, int j, const Factors<D>& w, Half h) {
    butterfly_at<D, F>(r[0] + j, r[1] + j, r[2] + j, r[3] + j, w, h);
  }
  static LINDHARD_BUTTERFLY void pair(double* r0, double* r1, int j) { butterfly_radix2(r0 + j, r1 + j); }
};

// Butterflies of one block form on the rows first ... first + 4 span, span
// rows apart, positions [j0, j1) of each row.
template <class U, Direction D, Form F>
LINDHARD_BUTTERFLY void column_block(double* const* a, int first, int span, int j0, int j1,
                                     const typename U::template Factors<D>& w, const typename U::Half& h) {
  for (int t = first; t < first + span; ++t) {
    double* const r[4] = {a[t], a[t + span], a[t + 2 * span], a[t + 3 * span]};
    for (int j = j0; j < j1; j += U::step) U::template quad<D, F>(r, j, w, h);
  }
}

// One radix-4 stage across the rows, span rows apart; the factors depend on
// the block of rows alone.
template <class U, Direction D>
LINDHARD_BUTTERFLY void column_stage(double* const* a, int n1, int span, int j0, int j1, const double* tw) {
  using Factors = typename U::template Factors<D>;
  // Block 1's factor is read only where there is a block 1: a stage of one
  // block (n1 = 4 span) may come with an empty table.
  const int blocks = n1 / (4 * span);
  const typename U::Half h = blocks > 1 ? U::half(tw) : typename U::Half{};
  for (int b = 0; b < blocks; ++b) {
    const int first = 4 * span * b;
    if (b == 0) {
      column_block<U, D, Form::block0>(a, first, span, j0, j1, Factors{}, h);
    } else if (b == 1) {
      column_block<U, D, Form::block1>(a, first, span, j0, j1, Factors{}, h);
    } else {
      column_block<U, D, Form::general>(a, first, span, j0, j1, U::template factors<D>(b, tw), h);
    }
  }
}

// The closing radix-2 stage across the rows, when log2 n1 is odd.
template <class U>
LINDHARD_BUTTERFLY void column_radix2(double* const* a, int span, int j0, int j1) {
  for (int t = 0; t < span; ++t) {
    for (int j = j0; j < j1; j += U::step) U::pair(a[t], a[t + span], j);
  }
}

// All column stages on positions [j0, j1) of the rows: radix-4 while
// 2 span < n1, then radix-2 if a factor of two is left.
template <class U, Direction D>
LINDHARD_BUTTERFLY void column_stages_on(int n1, double* const* a, int j0, int j1, const double* tw) {
  int span = 1;
  for (; 2 * span < n1; span *= 4) column_stage<U, D>(a, n1, span, j0, j1, tw);
  if (span < n1) column_radix2<U>(a, span, j0, j1);
}

}  // namespace
}  // namespace lindhard::detail
