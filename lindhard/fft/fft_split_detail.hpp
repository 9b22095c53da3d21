// The split layout of the AVX-512 path: eight real parts in one 512-bit
// register and the eight imaginary parts in another. Included by
// fft_avx512.cpp only, the one unit compiled for AVX-512F; the dispatch
// (fft_dispatch_detail.hpp) declares the three entries it calls:
// split_transform, split_fft_8x8 and split_column_stripe.
// The bit-for-bit contract and the linkage rule are those of
// fft_vector_types_detail.hpp.
#pragma once

#if !defined(__AVX512F__)
#error "fft_split_detail.hpp is for the AVX-512 unit (fft_avx512.cpp) only"
#endif

#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include <lindhard/fft/fft_interleaved_detail.hpp>
#include <lindhard/fft/fft_vector_types_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

namespace lindhard::fft_internal {
namespace {

//
// A register of eight real parts and one of eight imaginary parts hold eight
// independent butterflies, one per lane, so the butterflies of
// radix4_detail.hpp run on them unchanged (R = V8): no shuffle inside a
// butterfly, and every lane performs the scalar sequence of operations.
// Between the first pass and the last stage the array stays in that layout,
// in place: the group of positions 8G ... 8G+7 keeps its real parts in
// doubles 16G ... 16G+7 and its imaginary parts in 16G+8 ... 16G+15.
//  - The first pass (from 2048 values) runs the span-1 and span-4 stages
//    with the lanes on the three high bits of the position instead, where
//    the permutation is a load of eight neighbouring values, and moves the
//    lanes to the low bits with 8 x 8 transposes on the way out (see "The
//    first pass" below).
//  - The stages of span 16 values and more have one factor per block, shared
//    by all lanes, and need no shuffle at all.
//  - The last stage interleaves the parts again on the way out.
// Every pass is a loop over small groups; the groups stay out of line so
// that the code stays small (fully unrolled kernels ran several times slower).
using V8 = Vec<4>;

LINDHARD_FFT_INLINE V8 load8(const double* p) { return load<4>(p); }
LINDHARD_FFT_INLINE void store8(double* p, const V8& v) { store<4>(p, v); }

// The negated imaginary parts of conjugation on the way in, kept from the
// optimiser: both compilers see a flip of the sign bit as a negation and may
// fold it into the next addition, turning a + (-b) into a - b, which keeps
// the sign of a NaN b where the plain form (which conjugates in a pass of
// its own) flips it.
LINDHARD_FFT_INLINE V8 conjugated_part(V8 v) {
  v = negate<4, true, true>(v);
  // A memory operand: it needs no register class of this width.
  __asm__("" : "+m"(v));
  return v;
}

// r[i][j] <-> r[j][i]; each level exchanges one bit of the row index with the
// same bit of the column index.
LINDHARD_FFT_INLINE void transpose8(V8* r) {
  for (int i = 0; i < 8; i += 2) {
    const V8 lo = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    const V8 hi = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    r[i] = lo;
    r[i + 1] = hi;
  }
  // An array, not an initializer list, whose members would be inline
  // functions of external linkage.
  static constexpr int rows[] = {0, 1, 4, 5};
  for (const int i : rows) {
    const V8 lo = __builtin_shufflevector(r[i], r[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    const V8 hi = __builtin_shufflevector(r[i], r[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    r[i] = lo;
    r[i + 2] = hi;
  }
  for (int i = 0; i < 4; ++i) {
    const V8 lo = __builtin_shufflevector(r[i], r[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    const V8 hi = __builtin_shufflevector(r[i], r[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    r[i] = lo;
    r[i + 4] = hi;
  }
}

// Eight interleaved values at p as parts, and back.
LINDHARD_FFT_INLINE Parts<V8> deinterleave8(const double* p) {
  const V8 u = load8(p);
  const V8 v = load8(p + 8);
  return {__builtin_shufflevector(u, v, 0, 2, 4, 6, 8, 10, 12, 14), __builtin_shufflevector(u, v, 1, 3, 5, 7, 9, 11, 13, 15)};
}

LINDHARD_FFT_INLINE void interleave8(double* p, const Parts<V8>& z) {
  store8(p, __builtin_shufflevector(z.re, z.im, 0, 8, 1, 9, 2, 10, 3, 11));
  store8(p + 8, __builtin_shufflevector(z.re, z.im, 4, 12, 5, 13, 6, 14, 7, 15));
}

// The group at p in the split layout.
LINDHARD_FFT_INLINE Parts<V8> load_split(const double* p) { return {load8(p), load8(p + 8)}; }
LINDHARD_FFT_INLINE void store_split(double* p, const Parts<V8>& z) {
  store8(p, z.re);
  store8(p + 8, z.im);
}

LINDHARD_FFT_INLINE BlockFactors<V8> broadcast(const BlockFactors<double>& f) {
  return {splat<4>(f.w1r), splat<4>(f.w1i), splat<4>(f.w2r), splat<4>(f.w2i), splat<4>(f.w3r), splat<4>(f.w3i)};
}

// k with its low `bits` bits in reverse order.
constexpr int reverse_bits(int k, int bits) {
  int r = 0;
  for (int i = 0; i < bits; ++i) r |= ((k >> i) & 1) << (bits - 1 - i);
  return r;
}

// Lanes whose bit is set in `lanes` from a, the others from b, bit for bit.
template <int W>
LINDHARD_FFT_INLINE Vec<W> select_lanes(int lanes, const Vec<W>& a, const Vec<W>& b) {
  IVec<W> mask{};  // every lane is set below; the braces spare gcc a false "maybe uninitialized"
  for (int g = 0; g < 2 * W; ++g) mask[g] = ((lanes >> g) & 1) != 0 ? -1 : 0;
  return reinterpret_bits<Vec<W>>((reinterpret_bits<IVec<W>>(a) & mask) | (reinterpret_bits<IVec<W>>(b) & ~mask));
}

template <int W>
LINDHARD_FFT_INLINE void select_lanes(int lanes, const Parts<Vec<W>>* from, Parts<Vec<W>>* const* to) {
  for (int i = 0; i < 4; ++i) {
    *to[i] = {select_lanes<W>(lanes, from[i].re, to[i]->re), select_lanes<W>(lanes, from[i].im, to[i]->im)};
  }
}

// The split layout's unit: a group of eight values, split in place; In
// splits interleaved values as it loads them, Out interleaves them as it
// stores (the first and the last stage of a pass over a layout).
template <bool In, bool Out>
struct SplitUnit {
  using Value = Parts<V8>;
  static constexpr int step = 16;
  static LINDHARD_FFT_INLINE Value load(const double* p) { return In ? deinterleave8(p) : load_split(p); }
  static LINDHARD_FFT_INLINE void store(double* p, const Value& z) {
    if constexpr (Out) {
      interleave8(p, z);
    } else {
      store_split(p, z);
    }
  }
  template <Direction>
  static LINDHARD_FFT_INLINE BlockFactors<V8> factors(int b, const double* tw) {
    return broadcast(block_factors(b, tw));
  }
  static LINDHARD_FFT_INLINE V8 half(const double* tw) { return splat<4>(tw[2]); }
};

// Blocks [b_begin, b_end) of the stage of span l doubles (l >= 32) in the
// split layout.
template <Direction D>
LINDHARD_FFT_OUT_OF_LINE void split_stage(double* a, int l, int b_begin, int b_end, const double* tw) {
  radix4_blocks<SplitUnit<false, false>, D>(a, l, b_begin, b_end, tw);
}

// N = 32 and N = 64 in registers. A register pair holds eight values; which
// bits of the permuted position p pick the register and which the lane is
// the layout, and each stage needs its two bits in the register index, so
// that its butterflies run across registers. Three layouts serve the three
// stages, and the moves between them are the levels of transpose8 (each
// exchanges one register bit with one lane bit):
//   N = 32: registers (b0 b1)    (b2 b3)    (b4 b3)     lanes (b2 b3 b4) (b0 b1 b4) (b0 b1 b2)
//   N = 64: registers (b0 b1 b5) (b2 b3 b5) (b4 b3 b5)  lanes as for N = 32
// The permutation is the choice of what the first layout loads, and the
// last layout holds eight neighbouring values per register, stored
// interleaved. All values are loaded before anything is stored.
LINDHARD_FFT_INLINE void exchange_bit0(V8& r0, V8& r1) {
  const V8 lo = __builtin_shufflevector(r0, r1, 0, 8, 2, 10, 4, 12, 6, 14);
  const V8 hi = __builtin_shufflevector(r0, r1, 1, 9, 3, 11, 5, 13, 7, 15);
  r0 = lo;
  r1 = hi;
}

LINDHARD_FFT_INLINE void exchange_bit1(V8& r0, V8& r2) {
  const V8 lo = __builtin_shufflevector(r0, r2, 0, 1, 8, 9, 4, 5, 12, 13);
  const V8 hi = __builtin_shufflevector(r0, r2, 2, 3, 10, 11, 6, 7, 14, 15);
  r0 = lo;
  r2 = hi;
}

LINDHARD_FFT_INLINE void exchange_bit2(V8& r0, V8& r1) {
  const V8 lo = __builtin_shufflevector(r0, r1, 0, 1, 2, 3, 8, 9, 10, 11);
  const V8 hi = __builtin_shufflevector(r0, r1, 4, 5, 6, 7, 12, 13, 14, 15);
  r0 = lo;
  r1 = hi;
}

// Register bits (0, 1) with lane bits (0, 1), on four registers.
LINDHARD_FFT_INLINE void exchange_low_bits(Parts<V8>* z) {
  exchange_bit0(z[0].re, z[1].re);
  exchange_bit0(z[2].re, z[3].re);
  exchange_bit1(z[0].re, z[2].re);
  exchange_bit1(z[1].re, z[3].re);
  exchange_bit0(z[0].im, z[1].im);
  exchange_bit0(z[2].im, z[3].im);
  exchange_bit1(z[0].im, z[2].im);
  exchange_bit1(z[1].im, z[3].im);
}

// Span 1, blocks first ... first+7 in lanes 0 ... 7 (pairs of the table in
// a row); for first = 0, lanes 0 and 1 are blocks 0 and 1.
template <Direction D>
LINDHARD_FFT_INLINE void span1_across_lanes(Parts<V8>* z, int first, const double* tw) {
  BlockFactors<V8> f;
  const Parts<V8> w1 = deinterleave8(tw + 2 * first);
  f.w1r = w1.re;
  f.w1i = w1.im;
  const V8 w2 = load8(tw + first);
  f.w2r = negate<4, false, true>(w2);
  f.w2i = swap_parts<4>(w2);
  derive_third_factor(f, splat<4>(2.0));
  if (first == 0) {
    Parts<V8> y0[4] = {z[0], z[1], z[2], z[3]};
    Parts<V8> y1[4] = {z[0], z[1], z[2], z[3]};
    block0<D>(y0[0], y0[1], y0[2], y0[3]);
    block1<D>(y1[0], y1[1], y1[2], y1[3], splat<4>(tw[2]));
    general<D>(z[0], z[1], z[2], z[3], f);
    Parts<V8>* const to[4] = {&z[0], &z[1], &z[2], &z[3]};
    select_lanes<4>(1, y0, to);
    select_lanes<4>(2, y1, to);
  } else {
    general<D>(z[0], z[1], z[2], z[3], f);
  }
}

// Span 4, blocks 0 (lanes 0 ... 3) and 1 (lanes 4 ... 7).
template <Direction D>
LINDHARD_FFT_INLINE void span4_blocks01(Parts<V8>* z, const double* tw) {
  Parts<V8> y[4] = {z[0], z[1], z[2], z[3]};
  block0<D>(z[0], z[1], z[2], z[3]);
  block1<D>(y[0], y[1], y[2], y[3], splat<4>(tw[2]));
  Parts<V8>* const to[4] = {&z[0], &z[1], &z[2], &z[3]};
  select_lanes<4>(0xF0, y, to);
}

template <Direction D, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void split_fft_32(double* a, const double* tw) {
  // Layout A: register r = p mod 4 takes x[8 rev2(r) + rev3(g)] in lane g.
  Parts<V8> z[4];
  for (int r = 0; r < 4; ++r) {
    const double* const q = a + 16 * reverse_2_bits(r);
    const V8 u = load8(q);
    const V8 v = load8(q + 8);
    z[r] = {__builtin_shufflevector(u, v, 0, 8, 4, 12, 2, 10, 6, 14), __builtin_shufflevector(u, v, 1, 9, 5, 13, 3, 11, 7, 15)};
    if constexpr (Conj) z[r].im = conjugated_part(z[r].im);
  }
  span1_across_lanes<D>(z, 0, tw);
  exchange_low_bits(z);
  span4_blocks01<D>(z, tw);
  for (int i = 0; i < 4; i += 2) {
    exchange_bit2(z[i].re, z[i + 1].re);
    exchange_bit2(z[i].im, z[i + 1].im);
  }
  radix2<Conj>(z[0], z[1]);
  radix2<Conj>(z[2], z[3]);
  // Register b4 + 2 b3 holds positions 8 b3 + 16 b4 ... + 7.
  for (int i = 0; i < 4; ++i) interleave8(a + 16 * (i >> 1) + 32 * (i & 1), z[i]);
}

// x in lanes 0 ... 3, y in lanes 4 ... 7.
LINDHARD_FFT_INLINE V8 halves(double x, double y) { return V8{x, x, x, x, y, y, y, y}; }

// Span 4 on four registers whose lanes 0 ... 3 are block b and lanes 4 ... 7
// block b + 1 (b even).
template <Direction D>
LINDHARD_FFT_INLINE void span4_lane_halves(Parts<V8>* z, int b, const double* tw) {
  if (b == 0) {
    span4_blocks01<D>(z, tw);
    return;
  }
  const BlockFactors<double> f0 = block_factors(b, tw);
  const BlockFactors<double> f1 = block_factors(b + 1, tw);
  const BlockFactors<V8> f{halves(f0.w1r, f1.w1r), halves(f0.w1i, f1.w1i), halves(f0.w2r, f1.w2r),
                           halves(f0.w2i, f1.w2i), halves(f0.w3r, f1.w3r), halves(f0.w3i, f1.w3i)};
  general<D>(z[0], z[1], z[2], z[3], f);
}

// The stages of span 1, 4 and 16 on 64 values in layout A (register
// (b0 b1 b5), lanes (b2 b3 b4)), which are the block of 64 numbered b64 of a
// longer transform: its span-1 blocks are 16 b64 ..., its span-4 blocks
// 4 b64 ..., its span-16 block b64. They are left in the last layout
// (register (b4 b3 b5), lanes (b0 b1 b2)); Conj conjugates the results of
// the span-16 stage, for a transform that ends there.
template <Direction D, bool Conj>
LINDHARD_FFT_INLINE void stages_of_64(Parts<V8>* z, int b64, const double* tw) {
  span1_across_lanes<D>(z, 16 * b64, tw);
  span1_across_lanes<D>(z + 4, 16 * b64 + 8, tw);
  exchange_low_bits(z);
  exchange_low_bits(z + 4);
  span4_lane_halves<D>(z, 4 * b64, tw);
  span4_lane_halves<D>(z + 4, 4 * b64 + 2, tw);
  for (int i = 0; i < 8; i += 2) {
    exchange_bit2(z[i].re, z[i + 1].re);
    exchange_bit2(z[i].im, z[i + 1].im);
  }
  // Span 16: t = b4 + 2 b5 is register bit 0 and bit 2.
  if (b64 == 0) {
    for (int b3 = 0; b3 < 2; ++b3) block0<D, Conj>(z[2 * b3], z[2 * b3 + 1], z[2 * b3 + 4], z[2 * b3 + 5]);
  } else if (b64 == 1) {
    const V8 h = splat<4>(tw[2]);
    for (int b3 = 0; b3 < 2; ++b3) block1<D>(z[2 * b3], z[2 * b3 + 1], z[2 * b3 + 4], z[2 * b3 + 5], h);
  } else {
    const BlockFactors<V8> f = broadcast(block_factors(b64, tw));
    for (int b3 = 0; b3 < 2; ++b3) general<D>(z[2 * b3], z[2 * b3 + 1], z[2 * b3 + 4], z[2 * b3 + 5], f);
  }
}

// Register i of the last layout holds positions offset_of_register(i) ... + 7
// of its block of 64.
constexpr int offset_of_register(int i) { return 8 * ((i >> 1) & 1) + 16 * (i & 1) + 32 * (i >> 2); }

template <Direction D, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void split_fft_64(double* a, const double* tw) {
  // Layout A: register r = (b0 b1 b5) takes x[16 rev2(r mod 4) + b5 + 2 rev3(g)]
  // in lane g: of the 16 values from 16 rev2(r mod 4), the even ones (b5 = 0)
  // or the odd ones, in lane order rev3.
  Parts<V8> z[8];
  for (int r = 0; r < 4; ++r) {
    const double* const q = a + 32 * reverse_2_bits(r);
    const Parts<V8> lo = deinterleave8(q);       // values 0 ... 7
    const Parts<V8> hi = deinterleave8(q + 16);  // values 8 ... 15
    z[r] = {__builtin_shufflevector(lo.re, hi.re, 0, 8, 4, 12, 2, 10, 6, 14),
            __builtin_shufflevector(lo.im, hi.im, 0, 8, 4, 12, 2, 10, 6, 14)};
    z[4 + r] = {__builtin_shufflevector(lo.re, hi.re, 1, 9, 5, 13, 3, 11, 7, 15),
                __builtin_shufflevector(lo.im, hi.im, 1, 9, 5, 13, 3, 11, 7, 15)};
    if constexpr (Conj) {
      z[r].im = conjugated_part(z[r].im);
      z[4 + r].im = conjugated_part(z[4 + r].im);
    }
  }
  stages_of_64<D, Conj>(z, 0, tw);
  for (int i = 0; i < 8; ++i) interleave8(a + 2 * offset_of_register(i), z[i]);
}

// N = 128: the layouts of N = 64 with one more register bit, b6: two blocks
// of 64 through the stages of 64, which the last stage (radix-2) combines.
// Layout A takes, from the 32 values at 32 rev2(b0 + 2 b1), the values
// c + 4 rev3(g) of residue c = 2 b5 + b6, picked from the four registers of
// eight in two steps.
template <int C>
LINDHARD_FFT_INLINE V8 residue_in_reversed_order(const V8* q) {
  const V8 a = __builtin_shufflevector(q[0], q[2], C, 8 + C, C + 4, 12 + C, C, C, C, C);
  const V8 b = __builtin_shufflevector(q[1], q[3], C, 8 + C, C + 4, 12 + C, C, C, C, C);
  return __builtin_shufflevector(a, b, 0, 1, 8, 9, 2, 3, 10, 11);
}

template <int C>
LINDHARD_FFT_INLINE Parts<V8> residue_parts(const V8* re, const V8* im) {
  return {residue_in_reversed_order<C>(re), residue_in_reversed_order<C>(im)};
}

template <Direction D, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void split_fft_128(double* a, const double* tw) {
  // Register r = b0 + 2 b1 + 4 b5 + 8 b6.
  Parts<V8> z[16];
  for (int r = 0; r < 4; ++r) {
    const double* const q = a + 64 * reverse_2_bits(r);
    V8 re[4];
    V8 im[4];
    for (int i = 0; i < 4; ++i) {
      const Parts<V8> p = deinterleave8(q + 16 * i);
      re[i] = p.re;
      im[i] = p.im;
    }
    z[r] = residue_parts<0>(re, im);
    z[8 + r] = residue_parts<1>(re, im);
    z[4 + r] = residue_parts<2>(re, im);
    z[12 + r] = residue_parts<3>(re, im);
  }
  if constexpr (Conj) {
    for (int r = 0; r < 16; ++r) z[r].im = conjugated_part(z[r].im);
  }
  // Registers 8 b6 ... 8 b6 + 7 are the block of 64 numbered b6.
  stages_of_64<D, false>(z, 0, tw);
  stages_of_64<D, false>(z + 8, 1, tw);
  for (int i = 0; i < 8; ++i) radix2<Conj>(z[i], z[i + 8]);
  for (int i = 0; i < 16; ++i) interleave8(a + 2 * (offset_of_register(i % 8) + 64 * (i / 8)), z[i]);
}

// N = 256, 512 and 1024 (Q = N/64 = 4, 8 or 16 blocks of 64 values) through
// a stack buffer of N values (at most 16 KiB). The block of 64 numbered b64 reads the residue
// class c = rev_Q(b64) of the input, x[Q j + c], as the N = 64 transform
// reads its input: register (b0 b1 b5), lane g take j = 16 R + b5 + 2 rev3(g)
// with R = rev2(b0 + 2 b1), i.e. x[16 Q R + d + 2 Q rev3(g)], d = Q b5 + c.
// Seen as 8 rows of 2Q values from 16 Q R on, that is column d in the rows
// rev3(g): 8 x 8 transposes of the rows (in that order) give every d at
// once. The blocks then run the span-1, span-4 and span-16 stages in
// registers, and the stages left (span 64, then the radix-2 of N = 512 or
// the span-256 stage of N = 1024) combine the blocks register by register on
// the way out.
template <int Q, Direction D, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void split_fft_blocks_of_64(double* a, const double* tw) {
  constexpr int q_bits = Q == 4 ? 2 : Q == 8 ? 3 : 4;
  alignas(64) Parts<V8> buffer[Q][8];
  for (int r = 0; r < 4; ++r) {
    const double* const chunk = a + 2 * 16 * Q * reverse_2_bits(r);
    for (int e = 0; e < 2 * Q / 8; ++e) {
      V8 re[8];
      V8 im[8];
      for (int g = 0; g < 8; ++g) {
        const Parts<V8> row = deinterleave8(chunk + 2 * (2 * Q * reverse_3_bits(g) + 8 * e));
        re[g] = row.re;
        im[g] = row.im;
      }
      transpose8(re);
      transpose8(im);
      for (int k = 0; k < 8; ++k) {
        const int d = 8 * e + k;
        const int b5 = d / Q;
        const int b64 = reverse_bits(d % Q, q_bits);
        Parts<V8> v{re[k], im[k]};
        if constexpr (Conj) v.im = conjugated_part(v.im);
        buffer[b64][r + 4 * b5] = v;
      }
    }
  }
  for (int b64 = 0; b64 < Q; ++b64) stages_of_64<D, false>(buffer[b64], b64, tw);
  const V8 h = splat<4>(tw[2]);
  [[maybe_unused]] const BlockFactors<V8> f2 = broadcast(block_factors(2, tw));
  [[maybe_unused]] const BlockFactors<V8> f3 = broadcast(block_factors(3, tw));
  for (int i = 0; i < 8; ++i) {
    Parts<V8> z[Q];
    for (int t = 0; t < Q; ++t) z[t] = buffer[t][i];
    if constexpr (Q == 4) {
      block0<D, Conj>(z[0], z[1], z[2], z[3]);
    } else if constexpr (Q == 8) {
      // Span 64: block 0 (b8 = 0) and block 1; then radix-2 on b8.
      block0<D>(z[0], z[1], z[2], z[3]);
      block1<D>(z[4], z[5], z[6], z[7], h);
      for (int t = 0; t < 4; ++t) radix2<Conj>(z[t], z[t + 4]);
    } else {
      // Span 64: blocks 0 ... 3 by (b8 b9); then span 256, block 0.
      block0<D>(z[0], z[1], z[2], z[3]);
      block1<D>(z[4], z[5], z[6], z[7], h);
      general<D>(z[8], z[9], z[10], z[11], f2);
      general<D>(z[12], z[13], z[14], z[15], f3);
      for (int t = 0; t < 4; ++t) block0<D, Conj>(z[t], z[t + 4], z[t + 8], z[t + 12]);
    }
    for (int t = 0; t < Q; ++t) interleave8(a + 2 * (64 * t + offset_of_register(i)), z[t]);
  }
}

// The last stage, block 0 of span l = n/4 or radix-2 of span l = n/2,
// from the split layout to interleaved values.
template <Direction D, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void split_last_stage(double* a, int n, int l) {
  last_stage<SplitUnit<false, true>, D, Conj>(n, a, l);
}

template <Direction D>
struct SplitStage {
  static LINDHARD_FFT_INLINE void run(double* a, int l, int b_begin, int b_end, const double* tw) {
    split_stage<D>(a, l, b_begin, b_end, tw);
  }
};

// ---- The first pass: the lanes on the high bits
//
// The span-1 and span-4 stages of a transform of N >= 256 values (V = N/8
// registers), before the stages of the split layout. Lane l of register m
// holds position m + V l of the permuted array: the three high bits of the
// position pick the lane, so these two stages (position bits 0 to 3) run
// across registers, one butterfly per lane and no shuffle in it; only their
// factors differ from lane to lane (block g + l G of a stage with G blocks
// per lane), taken once per block (unit_span1, lane_factors). The
// permutation costs nothing extra, register m being the eight neighbouring
// values from 8 rev(m) on in the lane order rev3; one 8 x 8 transpose per
// eight registers then moves the lanes to the three low bits, the split
// layout, on the way out.

// Eight doubles base[index[g]], lane g.
LINDHARD_FFT_INLINE V8 gather8(const double* base, const std::int32_t* index) {
#if defined(__AVX512F__)
  __m256i i;
  std::memcpy(&i, index, sizeof i);
  // The masked form: the plain one starts from an undefined register, which
  // GCC 12 reports as uninitialised.
  return (V8)_mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, i, base, 8);
#else
  return V8{base[index[0]], base[index[1]], base[index[2]], base[index[3]],
            base[index[4]], base[index[5]], base[index[6]], base[index[7]]};
#endif
}

// Where lane l's block g + l G lies in the table, relative to block g's.
struct LaneStrides {
  alignas(32) std::int32_t pairs[8];    // 2 l G doubles: w1, pair b
  alignas(32) std::int32_t doubles[8];  // l G doubles: w2, from pair b/2
};

LINDHARD_FFT_INLINE LaneStrides lane_strides(int G) {
  LaneStrides s;
  for (int l = 0; l < 8; ++l) {
    s.pairs[l] = 2 * l * G;
    s.doubles[l] = l * G;
  }
  return s;
}

// The factors of blocks g + l G, lane by lane as block_factors reads them;
// G is even, so every lane's block has the parity of g.
LINDHARD_FFT_INLINE BlockFactors<V8> lane_factors(int g, const LaneStrides& s, const double* tw) {
  const V8 w1r = gather8(tw + 2 * g, s.pairs);
  const V8 w1i = gather8(tw + 2 * g + 1, s.pairs);
  const V8 at_g = gather8(tw + g, s.doubles);
  if (g % 2 == 0) return block_factors_from(w1r, w1i, at_g, gather8(tw + g + 1, s.doubles), false, splat<4>(2.0));
  return block_factors_from(w1r, w1i, at_g, gather8(tw + g - 1, s.doubles), true, splat<4>(2.0));
}

// The butterfly of blocks g + l G. Block 0 (lane 0 of g = 0) and block 1
// (lane 0 of g = 1) take their own forms, computed on all lanes, and lane 0
// is taken from them; Special says whether g may be 0 or 1.
template <Direction D, bool Special>
LINDHARD_FFT_INLINE void lane_butterfly(Parts<V8>& z0, Parts<V8>& z1, Parts<V8>& z2, Parts<V8>& z3, int g,
                                        const BlockFactors<V8>& f, const double* tw) {
  if (!Special || g > 1) {
    general<D>(z0, z1, z2, z3, f);
    return;
  }
  Parts<V8> y[4] = {z0, z1, z2, z3};
  if (g == 0) {
    block0<D>(y[0], y[1], y[2], y[3]);
  } else {
    block1<D>(y[0], y[1], y[2], y[3], splat<4>(tw[2]));
  }
  general<D>(z0, z1, z2, z3, f);
  Parts<V8>* const to[4] = {&z0, &z1, &z2, &z3};
  select_lanes<4>(1, y, to);
}

// The pass goes unit by unit, unit u being registers 16u ... 16u + 15 (Q =
// V/16 units, Q >= 2). Slot s is the 128 bytes of a that hold the values
// from 8s on; write s = rho + Q kappa (rho < Q).
//  - The span-1 stage of unit u reads register 16u + 4j + t (blocks 4u + j
//    + l V/4) from slot rev(16u + 4j + t) = rev_Q(u) + Q rev2(j) +
//    4Q rev2(t): residue rho = rev_Q(u), every kappa.
//  - Its span-4 stage (blocks u + l Q) and transposes write the eight
//    registers from 16u + 8e on as slots 2u + e + (V/8) l: residues 2u and
//    2u + 1 mod Q, the kappa of one parity.
// So units u and u + Q/2 with u = rev_Q(2k) read residues 2k and 2k + 1 and
// write residues 2 rev(k) and 2 rev(k) + 1, rev over log2 Q - 1 bits being
// an involution: the units of k and of rev(k) together read exactly the
// slots they write, and run in place, all their reads (the span-1 stage,
// into a buffer of four units, 8 KiB) before any write.
struct FirstPass {
  int v;       // registers
  int q;       // units
  int q_bits;  // log2 q
  LaneStrides span1;
  LaneStrides span4;
};

// The span-1 stage of unit u, from the slots of a into z. Lane l's blocks
// 4u + j + l G (G = V/4) of the four groups j are neighbours in the table,
// so their factors arrive by one load per lane and a transpose: w1 from
// pairs 4u + l G ..., w2 from doubles 4u + l G ... (the parity of the block
// is that of j).
template <Direction D, bool Conj, bool Special>
LINDHARD_FFT_INLINE void unit_span1(const double* a, Parts<V8>* z, int u, const FirstPass& p, const double* tw) {
  const int rho = reverse_bits(u, p.q_bits);
  const int G = p.v / 4;
  V8 w1[8];
  V8 w2[8];
  for (int l = 0; l < 8; ++l) {
    w1[l] = load8(tw + 2 * (4 * u + l * G));
    w2[l] = load8(tw + 4 * u + l * G);
  }
  transpose8(w1);
  transpose8(w2);
  for (int j = 0; j < 4; ++j) {
    Parts<V8> y[4];
    for (int t = 0; t < 4; ++t) {
      const double* const at = a + 16 * (rho + p.q * (reverse_2_bits(j) + 4 * reverse_2_bits(t)));
      const V8 lo = load8(at);
      const V8 hi = load8(at + 8);
      y[t] = {__builtin_shufflevector(lo, hi, 0, 8, 4, 12, 2, 10, 6, 14), __builtin_shufflevector(lo, hi, 1, 9, 5, 13, 3, 11, 7, 15)};
      if constexpr (Conj) y[t].im = conjugated_part(y[t].im);
    }
    const bool odd = j % 2 != 0;
    const BlockFactors<V8> f =
        block_factors_from(w1[2 * j], w1[2 * j + 1], w2[j], w2[odd ? j - 1 : j + 1], odd, splat<4>(2.0));
    lane_butterfly<D, Special>(y[0], y[1], y[2], y[3], 4 * u + j, f, tw);
    for (int t = 0; t < 4; ++t) z[4 * j + t] = y[t];
  }
}

// The span-4 stage of unit u on z, then into the split layout in a: the
// eight registers from 16u + 8e on, transposed, hold positions
// 8 (2u + e + l V/8) ... + 7, lane l's register in its lanes.
template <Direction D, bool Special>
LINDHARD_FFT_INLINE void unit_span4(const Parts<V8>* z, double* a, int u, const FirstPass& p, const double* tw) {
  const BlockFactors<V8> f = lane_factors(u, p.span4, tw);
  V8 re[16];
  V8 im[16];
  for (int j = 0; j < 4; ++j) {
    Parts<V8> y[4];
    for (int t = 0; t < 4; ++t) y[t] = z[j + 4 * t];
    lane_butterfly<D, Special>(y[0], y[1], y[2], y[3], u, f, tw);
    for (int t = 0; t < 4; ++t) {
      re[j + 4 * t] = y[t].re;
      im[j + 4 * t] = y[t].im;
    }
  }
  const int rows = p.v / 8;
  for (int e = 0; e < 2; ++e) {
    transpose8(re + 8 * e);
    transpose8(im + 8 * e);
    for (int l = 0; l < 8; ++l) {
      double* const out = a + 16 * (2 * u + e + rows * l);
      store8(out, re[8 * e + l]);
      store8(out + 8, im[8 * e + l]);
    }
  }
}

// Units that read the slots they write, together; blocks 0 and 1 of either
// stage lie in units 0 and 1 (Special).
template <Direction D, bool Conj, bool Special>
LINDHARD_FFT_OUT_OF_LINE void first_pass_units(double* a, const int* units, int count, const FirstPass& p,
                                               const double* tw) {
  alignas(64) Parts<V8> z[4][16];
  for (int i = 0; i < count; ++i) unit_span1<D, Conj, Special>(a, z[i], units[i], p, tw);
  for (int i = 0; i < count; ++i) unit_span4<D, Special>(z[i], a, units[i], p, tw);
}

// The whole first pass, in place: from natural order and interleaved to the
// span-1 and span-4 stages done, in the split layout (n >= 512 doubles).
template <Direction D, bool Conj>
LINDHARD_FFT_INLINE void split_first_pass(int n, double* a, const double* tw) {
  FirstPass p;
  p.v = n / 16;
  p.q = p.v / 16;
  p.q_bits = 0;
  while ((1 << p.q_bits) < p.q) ++p.q_bits;
  p.span1 = lane_strides(p.v / 4);
  p.span4 = lane_strides(p.q);
  const int half = p.q / 2;
  for (int k = 0; k < half; ++k) {
    const int partner = reverse_bits(k, p.q_bits - 1);
    if (partner < k) continue;
    const int u = reverse_bits(2 * k, p.q_bits);
    const int w = reverse_bits(2 * partner, p.q_bits);
    const int units[4] = {u, u + half, w, w + half};
    const int count = partner == k ? 2 : 4;
    if (u <= 1 || w <= 1) {
      first_pass_units<D, Conj, true>(a, units, count, p, tw);
    } else {
      first_pass_units<D, Conj, false>(a, units, count, p, tw);
    }
  }
}

// The permutation and every stage of a transform of n >= 512 doubles, D
// being the direction of the factors and Conj conjugating the input and the
// results (see radix4_detail.hpp): the first pass (spans 1 and 4), the
// stages from span 16 (l = 32 doubles) depth first, and the last.
template <Direction D, bool Conj>
LINDHARD_FFT_INLINE void split_butterflies(int n, double* a, const double* tw) {
  split_first_pass<D, Conj>(n, a, tw);
  const int l = depth_first_stages<SplitStage<D>>(n, a, 32, n / 4, tw);
  split_last_stage<D, Conj>(a, n, l);
}

// The whole transform of n >= 64 doubles from natural order.
template <Direction D, bool Conj>
LINDHARD_FFT_INLINE void split_transform(int n, double* a, const double* tw) {
  if (n == 64) {
    split_fft_32<D, Conj>(a, tw);
  } else if (n == 128) {
    split_fft_64<D, Conj>(a, tw);
  } else if (n == 256) {
    split_fft_128<D, Conj>(a, tw);
  } else if (n == 512) {
    split_fft_blocks_of_64<4, D, Conj>(a, tw);
  } else if (n == 1024) {
    split_fft_blocks_of_64<8, D, Conj>(a, tw);
  } else if (n == 2048) {
    split_fft_blocks_of_64<16, D, Conj>(a, tw);
  } else {
    split_butterflies<D, Conj>(n, a, tw);
  }
}

// ---- Two dimensions in the split layout

// Column stages in the split layout: a butterfly combines four rows eight
// values at a time, all lanes sharing the factors of the block of rows; the
// stripe stays split in place between its first stage and its last.
template <Direction D, bool In, bool Out>
LINDHARD_FFT_OUT_OF_LINE void split_column_stage(double* const* a, int n1, int span, int j0, int j1,
                                                 const double* tw) {
  column_stage<SplitUnit<In, Out>, D>(a, n1, span, j0, j1, tw);
}

template <bool In>
LINDHARD_FFT_OUT_OF_LINE void split_column_radix2(double* const* a, int span, int j0, int j1) {
  column_radix2<SplitUnit<In, true>>(a, span, j0, j1);
}

// All column stages on the stripe [j0, j1) (n1 >= 2, j1 - j0 a multiple of 16).
template <Direction D>
LINDHARD_FFT_INLINE void split_column_stripe(int n1, double* const* a, int j0, int j1, const double* tw) {
  if (n1 == 2) {
    split_column_radix2<true>(a, 1, j0, j1);
    return;
  }
  // Radix-4 stages while 2 span < n1; the last of them ends the transform
  // when n1 is a power of four, a radix-2 stage otherwise.
  int last = 1;
  while (2 * (4 * last) < n1) last *= 4;
  const bool radix2_last = 4 * last < n1;
  for (int span = 1; span <= last; span *= 4) {
    const bool in = span == 1;
    const bool out = span == last && !radix2_last;
    if (in && out) {
      split_column_stage<D, true, true>(a, n1, span, j0, j1, tw);
    } else if (in) {
      split_column_stage<D, true, false>(a, n1, span, j0, j1, tw);
    } else if (out) {
      split_column_stage<D, false, true>(a, n1, span, j0, j1, tw);
    } else {
      split_column_stage<D, false, false>(a, n1, span, j0, j1, tw);
    }
  }
  if (radix2_last) split_column_radix2<false>(a, 4 * last, j0, j1);
}

// 8 x 8 values in the split layout: register r holds row r, lane c column
// c, the loads doing both permutations (row rev3(r), lanes in the order
// rev3(c)). The row stages need the columns in the register index, so an
// 8 x 8 transpose goes before them and another one after.

LINDHARD_FFT_INLINE void transpose8(Parts<V8>* z) {
  V8 re[8];
  V8 im[8];
  for (int i = 0; i < 8; ++i) {
    re[i] = z[i].re;
    im[i] = z[i].im;
  }
  transpose8(re);
  transpose8(im);
  for (int i = 0; i < 8; ++i) z[i] = {re[i], im[i]};
}

template <Direction D>
LINDHARD_FFT_OUT_OF_LINE void split_fft_8x8(double* const* a, int* offsets, const double* tw) {
  reversal_offsets(16, offsets, 4);
  reversal_offsets(8, offsets, 2);
  Parts<V8> z[8];
  for (int r = 0; r < 8; ++r) {
    const double* const row = a[reverse_3_bits(r)];
    const V8 u = load8(row);
    const V8 v = load8(row + 8);
    z[r] = {__builtin_shufflevector(u, v, 0, 8, 4, 12, 2, 10, 6, 14), __builtin_shufflevector(u, v, 1, 9, 5, 13, 3, 11, 7, 15)};
  }
  const V8 h = splat<4>(tw[2]);
  transpose8(z);
  stages_of_8<D>(z, 1, h);
  transpose8(z);
  stages_of_8<D>(z, 1, h);
  for (int r = 0; r < 8; ++r) interleave8(a[r], z[r]);
}

}  // namespace
}  // namespace lindhard::fft_internal
