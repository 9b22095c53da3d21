// The radix-4 transform written once for every path: the offset list of the
// bit-reversal permutation and the permutation it drives, the butterflies
// over a path's complex type with the derivation of their twiddle factors,
// the stage over blocks, the last stage and the column stages. The plain
// path instantiates them on Parts<double>; the vector paths on their
// registers (fft_interleaved_detail.hpp, fft_split_detail.hpp). Internal.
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
// fully (4 values of 16 bytes) while it is held. An array that fits the
// level-1 cache has nothing to thrash, and there the plain order is the
// cheaper loop.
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

template <class X, bool MayTile = true>
LINDHARD_BUTTERFLY void permute_pairs(int l, int m, const int* offsets, double* data) {
  const bool tiled = MayTile && l * m > reversal_tiling_doubles;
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

// Arrays that fit the level-1 cache take the plain order with no tiled code
// beside it (a row of the two-dimensional transform is often a few values).
inline void permute_by_offsets(int n, int l, const int* offsets, double* data) {
  if (n > reversal_tiling_doubles) {
    permute_pairs<ScalarExchange>(l, n / l, offsets, data);
  } else {
    permute_pairs<ScalarExchange, false>(l, n / l, offsets, data);
  }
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

// The butterflies are written once over the complex type C of a path and
// the direction. A path's ComplexOps<C> supplies the few operations whose
// form depends on how C holds a value: the plain form and the split-layout
// vector path hold the two parts apart (Parts<R>, R being double, or a vector
// of doubles whose lanes are independent butterflies), the interleaved vector
// paths hold (re, im) pairs side by side in one register
// (fft_interleaved_detail.hpp). Every form performs, value by value, exactly the
// scalar sequence of operations written out for Parts below.
template <class R>
struct Parts {
  R re, im;
};

template <class R>
LINDHARD_BUTTERFLY Parts<R> operator+(const Parts<R>& a, const Parts<R>& b) {
  return {a.re + b.re, a.im + b.im};
}

template <class R>
LINDHARD_BUTTERFLY Parts<R> operator-(const Parts<R>& a, const Parts<R>& b) {
  return {a.re - b.re, a.im - b.im};
}

// The scalar radix-4 butterfly, the plain form of every path. On the values
// z0 ... z3 it gives
//   z0 <- x0 + x2,   z2 <- (x0 - x2) w2,   z1 <- (x1 + i x3) w1,   z3 <- (x1 - i x3) w3
// with x0 = z0 + z1, x1 = z0 - z1, x2 = z2 + z3, x3 = z2 - z3, in the
// positive direction (Direction::backward, sign +1). The negative one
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
// and exp(i(theta + pi/4)), whose squares differ by a factor i). So w1 is
// (tw[2b], tw[2b + 1]) and w2 is (tw[b], tw[b + 1]) for even b,
// (-tw[b], tw[b - 1]) for odd b; `beside` is tw[b + 1] or tw[b - 1]. Written
// once over how a path reads them (one block, or one block per lane).
template <class R>
LINDHARD_BUTTERFLY BlockFactors<R> block_factors_from(const R& w1r, const R& w1i, const R& at_b, const R& beside,
                                                      bool odd, const R& two) {
  BlockFactors<R> f{w1r, w1i, odd ? R(-at_b) : at_b, beside, R{}, R{}};
  derive_third_factor(f, two);
  return f;
}

inline BlockFactors<double> block_factors(int b, const double* tw) {
  if (b % 2 == 0) return block_factors_from(tw[2 * b], tw[2 * b + 1], tw[b], tw[b + 1], false, 2.0);
  return block_factors_from(tw[2 * b], tw[2 * b + 1], tw[b], tw[b - 1], true, 2.0);
}

// x1 + i x3 and x1 - i x3.
template <class C>
struct Rotations {
  C plus, minus;
};

// A path's complex arithmetic, specialised for each complex type:
//   Value, step, load(p), store(p, z)  the type, and step doubles at p in
//                                      memory (where memory holds it as is)
//   conj(z)                          the imaginary parts negated
//   rotations(x1, x3)                x1 + i x3 and x1 - i x3
//   times<D, K>(d, w)                d w_K (D backward), d conj(w_K) (forward)
//   quarter_turn<D>(x0, x2)          block 1's i (x0 - x2), -i for forward
//   eighth_turn<D>(y, h)             block 1's y exp(+-i pi/4)
//   three_eighths<D>(x1, x3, plus, h)  block 1's third value
//   factors<D>(b, tw), half(tw)      a general block's factors, h = cos(pi/4)
template <class C>
struct ComplexOps;

// The parts apart: the operations as the scalar form writes them.
template <class R>
struct ComplexOps<Parts<R>> {
  using C = Parts<R>;
  using Value = C;
  static constexpr int step = 2;
  static LINDHARD_BUTTERFLY C load(const double* p) { return {p[0], p[1]}; }
  static LINDHARD_BUTTERFLY void store(double* p, const C& z) {
    p[0] = z.re;
    p[1] = z.im;
  }
  static LINDHARD_BUTTERFLY C conj(const C& z) { return {z.re, -z.im}; }
  static LINDHARD_BUTTERFLY Rotations<C> rotations(const C& x1, const C& x3) {
    return {{x1.re - x3.im, x1.im + x3.re}, {x1.re + x3.im, x1.im - x3.re}};
  }
  // d*w = (w.re d.re - w.im d.im, w.re d.im + w.im d.re) in the positive
  // direction, d*conj(w) = (w.re d.re + w.im d.im, w.re d.im - w.im d.re) in
  // the negative one.
  template <Direction D, int K>
  static LINDHARD_BUTTERFLY C times(const C& d, const BlockFactors<R>& w) {
    if constexpr (K == 1) {
      return times<D>(d, w.w1r, w.w1i);
    } else if constexpr (K == 2) {
      return times<D>(d, w.w2r, w.w2i);
    } else {
      return times<D>(d, w.w3r, w.w3i);
    }
  }
  template <Direction D>
  static LINDHARD_BUTTERFLY C times(const C& d, const R& wr, const R& wi) {
    if constexpr (D == Direction::backward) {
      return {wr * d.re - wi * d.im, wr * d.im + wi * d.re};
    } else {
      return {wr * d.re + wi * d.im, wr * d.im - wi * d.re};
    }
  }
  // Multiplying by i is a swap and a negation, taken from the differences
  // themselves so that no zero changes sign.
  template <Direction D>
  static LINDHARD_BUTTERFLY C quarter_turn(const C& x0, const C& x2) {
    if constexpr (D == Direction::backward) {
      return {x2.im - x0.im, x0.re - x2.re};
    } else {
      return {x0.im - x2.im, x2.re - x0.re};
    }
  }
  // (a + ib) exp(i pi/4) = h((a - b) + i(a + b)), and the conjugate turn.
  template <Direction D>
  static LINDHARD_BUTTERFLY C eighth_turn(const C& y, const R& h) {
    if constexpr (D == Direction::backward) {
      return {h * (y.re - y.im), h * (y.re + y.im)};
    } else {
      return {h * (y.re + y.im), h * (y.im - y.re)};
    }
  }
  // (x1 - i x3) exp(3i pi/4) = h(v - u, v + u) with x1 - i x3 = u - i v, and
  // (x1 + i x3) exp(-3i pi/4) = h(z.im - z.re, -z.re - z.im) with z = plus.
  template <Direction D>
  static LINDHARD_BUTTERFLY C three_eighths(const C& x1, const C& x3, const C& plus, const R& h) {
    if constexpr (D == Direction::backward) {
      const R u = x1.re + x3.im;
      const R v = x3.re - x1.im;
      return {h * (v - u), h * (v + u)};
    } else {
      return {h * (plus.im - plus.re), h * (-plus.re - plus.im)};
    }
  }
  template <Direction>
  static LINDHARD_BUTTERFLY BlockFactors<double> factors(int b, const double* tw) {
    return block_factors(b, tw);
  }
  static LINDHARD_BUTTERFLY double half(const double* tw) { return tw[2]; }
};

template <bool Conj, class C>
LINDHARD_BUTTERFLY C conj_if(const C& z) {
  if constexpr (Conj) {
    return ComplexOps<C>::conj(z);
  } else {
    return z;
  }
}

// What every radix-4 butterfly opens with: x0 = z0 + z1, x1 = z0 - z1,
// x2 = z2 + z3, x3 = z2 - z3, and x1 + i x3, x1 - i x3.
template <class C>
struct Opening {
  C x0, x1, x2, x3;
  Rotations<C> y;
};

template <class C>
LINDHARD_BUTTERFLY Opening<C> opening(const C& z0, const C& z1, const C& z2, const C& z3) {
  Opening<C> o{z0 + z1, z0 - z1, z2 + z3, z2 - z3, {}};
  o.y = ComplexOps<C>::rotations(o.x1, o.x3);
  return o;
}

// Block 0: all factors 1. The negative direction swaps which rotation goes
// where.
template <Direction D, bool Conj = false, class C>
LINDHARD_BUTTERFLY void block0(C& z0, C& z1, C& z2, C& z3) {
  const Opening<C> o = opening(z0, z1, z2, z3);
  const C y0 = o.x0 + o.x2;
  const C y2 = o.x0 - o.x2;
  z0 = conj_if<Conj>(y0);
  z2 = conj_if<Conj>(y2);
  z1 = conj_if<Conj>(D == Direction::backward ? o.y.plus : o.y.minus);
  z3 = conj_if<Conj>(D == Direction::backward ? o.y.minus : o.y.plus);
}

// Block 1: factors exp(i pi/4), i, exp(3i pi/4); multiplying by i is a swap
// and a negation, and the eighth turns need only the real factor
// h = cos(pi/4).
template <Direction D, class C, class H>
LINDHARD_BUTTERFLY void block1(C& z0, C& z1, C& z2, C& z3, const H& h) {
  using Ops = ComplexOps<C>;
  const Opening<C> o = opening(z0, z1, z2, z3);
  z0 = o.x0 + o.x2;
  z2 = Ops::template quarter_turn<D>(o.x0, o.x2);
  z1 = Ops::template eighth_turn<D>(D == Direction::backward ? o.y.plus : o.y.minus, h);
  z3 = Ops::template three_eighths<D>(o.x1, o.x3, o.y.plus, h);
}

// General block: z2 = (x0 - x2) w2, z1 = (x1 + i x3) w1, z3 = (x1 - i x3) w3
// in the positive direction.
template <Direction D, class C, class F>
LINDHARD_BUTTERFLY void general(C& z0, C& z1, C& z2, C& z3, const F& w) {
  using Ops = ComplexOps<C>;
  const Opening<C> o = opening(z0, z1, z2, z3);
  z0 = o.x0 + o.x2;
  z2 = Ops::template times<D, 2>(o.x0 - o.x2, w);
  z1 = Ops::template times<D, 1>(D == Direction::backward ? o.y.plus : o.y.minus, w);
  z3 = Ops::template times<D, 3>(D == Direction::backward ? o.y.minus : o.y.plus, w);
}

// The closing radix-2 step has no factors and is the same in both directions.
template <bool Conj = false, class C>
LINDHARD_BUTTERFLY void radix2(C& z0, C& z1) {
  const C x0 = z0 + z1;
  const C x1 = z0 - z1;
  z0 = conj_if<Conj>(x0);
  z1 = conj_if<Conj>(x1);
}

// The three forms a block's butterflies take: block 0, block 1 (with h) and
// any other block (with its factors w); Conj applies to block 0, the only
// form a last stage takes.
enum class Form { block0, block1, general };

template <Direction D, Form F, bool Conj = false, class C, class Fs, class H>
LINDHARD_BUTTERFLY void butterfly(C& z0, C& z1, C& z2, C& z3, const Fs& w, const H& h) {
  if constexpr (F == Form::block0) {
    block0<D, Conj>(z0, z1, z2, z3);
  } else if constexpr (F == Form::block1) {
    block1<D>(z0, z1, z2, z3, h);
  } else {
    general<D>(z0, z1, z2, z3, w);
  }
}

// The whole eight-value transform, on z[0], z[stride], ... z[7 stride]: the
// span-1 stage's blocks 0 (values 0-3) and 1 (values 4-7), then radix-2 on
// (k, k + 4). The rows of the plain 8 x 8 transform and both vector 8 x 8
// kernels (fft_interleaved_detail.hpp, fft_split_detail.hpp) run it.
template <Direction D, class C, class H>
LINDHARD_BUTTERFLY void stages_of_8(C* z, int stride, const H& h) {
  block0<D>(z[0], z[stride], z[2 * stride], z[3 * stride]);
  block1<D>(z[4 * stride], z[5 * stride], z[6 * stride], z[7 * stride], h);
  for (int k = 0; k < 4; ++k) radix2(z[k * stride], z[(k + 4) * stride]);
}

// ---- Stages over memory, written once
//
// A unit U is how a path holds in memory the values of a butterfly, at each
// of its four places:
//   U::Value                     the complex type in registers,
//   U::step                      doubles of memory per Value,
//   U::load(p), U::store(p, z)   a Value from p and back,
//   U::factors<D>(b, tw)         a general block's factors, U::half(tw) the
//                                h = cos(pi/4) of block 1.
// The stages over blocks, the last stage and the column stages below run on
// any unit; the butterflies of a stage are independent, so every unit may
// take them in this order.
//
// A complex type held in memory as it is in registers is its own unit: its
// ComplexOps (the plain path, Parts<double>, and the interleaved registers).
using ScalarUnit = ComplexOps<Parts<double>>;

// The butterflies on values in memory, one Value at each pointer; four
// values, not an array, which may stay in memory.
template <class U, Direction D, Form F, bool Conj = false, class Fs, class H>
LINDHARD_BUTTERFLY void butterfly_at(double* p0, double* p1, double* p2, double* p3, const Fs& w, const H& h) {
  using C = typename U::Value;
  C z0 = U::load(p0);
  C z1 = U::load(p1);
  C z2 = U::load(p2);
  C z3 = U::load(p3);
  butterfly<D, F, Conj>(z0, z1, z2, z3, w, h);
  U::store(p0, z0);
  U::store(p1, z1);
  U::store(p2, z2);
  U::store(p3, z3);
}

template <class U, bool Conj = false>
LINDHARD_BUTTERFLY void radix2_at(double* p0, double* p1) {
  typename U::Value z0 = U::load(p0);
  typename U::Value z1 = U::load(p1);
  radix2<Conj>(z0, z1);
  U::store(p0, z0);
  U::store(p1, z1);
}

// The last stage of a transform on n doubles: block 0 of span l = n/4, or
// radix-2 of span l = n/2.
template <class U, Direction D, bool Conj>
LINDHARD_BUTTERFLY void last_stage(int n, double* a, int l) {
  if (4 * l == n) {
    for (int j = 0; j < l; j += U::step) {
      butterfly_at<U, D, Form::block0, Conj>(a + j, a + j + l, a + j + 2 * l, a + j + 3 * l, 0, 0);
    }
  } else {
    for (int j = 0; j < l; j += U::step) radix2_at<U, Conj>(a + j, a + j + l);
  }
}

// Blocks [b_begin, b_end) of the radix-4 stage of span l doubles; block b
// starts at a + 4*l*b, and block 0 and block 1 take their own forms.
template <class U, Direction D>
LINDHARD_BUTTERFLY void radix4_blocks(double* a, int l, int b_begin, int b_end, const double* tw) {
  for (int b = b_begin; b < b_end; ++b) {
    double* const p = a + 4 * l * b;
    if (b == 0) {
      for (int j = 0; j < l; j += U::step) {
        butterfly_at<U, D, Form::block0>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, 0, 0);
      }
    } else if (b == 1) {
      const auto h = U::half(tw);
      for (int j = 0; j < l; j += U::step) {
        butterfly_at<U, D, Form::block1>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, 0, h);
      }
    } else {
      const auto w = U::template factors<D>(b, tw);
      for (int j = 0; j < l; j += U::step) {
        butterfly_at<U, D, Form::general>(p + j, p + j + l, p + j + 2 * l, p + j + 3 * l, w, 0);
      }
    }
  }
}

// ---- The column stages of the two-dimensional transform
//
// A butterfly across four rows takes U::step doubles of each row at the same
// position j.

// Butterflies of one block form on the rows first ... first + 4 span, span
// rows apart, positions [j0, j1) of each row.
template <class U, Direction D, Form F, class Fs, class H>
LINDHARD_BUTTERFLY void column_block(double* const* a, int first, int span, int j0, int j1, const Fs& w, const H& h) {
  for (int t = first; t < first + span; ++t) {
    double* const r0 = a[t];
    double* const r1 = a[t + span];
    double* const r2 = a[t + 2 * span];
    double* const r3 = a[t + 3 * span];
    for (int j = j0; j < j1; j += U::step) butterfly_at<U, D, F>(r0 + j, r1 + j, r2 + j, r3 + j, w, h);
  }
}

// One radix-4 stage across the rows, span rows apart; the factors depend on
// the block of rows alone.
template <class U, Direction D>
LINDHARD_BUTTERFLY void column_stage(double* const* a, int n1, int span, int j0, int j1, const double* tw) {
  using Factors = decltype(U::template factors<D>(0, tw));
  using Half = decltype(U::half(tw));
  // Block 1's factor is read only where there is a block 1: a stage of one
  // block (n1 = 4 span) may come with an empty table.
  const int blocks = n1 / (4 * span);
  const Half h = blocks > 1 ? U::half(tw) : Half{};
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
    for (int j = j0; j < j1; j += U::step) radix2_at<U>(a[t] + j, a[t + span] + j);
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
