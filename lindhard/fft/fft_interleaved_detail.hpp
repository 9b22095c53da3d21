// The interleaved layout of the vector paths (SSE2, AVX2, and the AVX-512
// path below 32 values): a register holds W complex values as (re, im)
// pairs. Its complex arithmetic (InterleavedOps), the span-1 stage with the
// values of W blocks transposed into registers, the depth-first stage loop
// (which the split layout runs too), the permutations on 128-bit registers,
// and the kernels of 16 values and of 8 x 8 in registers. The bit-for-bit
// contract and the linkage rule are those of fft_vector_types_detail.hpp.
#pragma once

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <lindhard/fft/fft_vector_types_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

namespace lindhard::detail {
namespace {

// A factor w ready for d*w (backward) or d*conj(w) (forward):
//   d*w       = d*(w.re, w.re) + (d.im, d.re)*(-w.im,  w.im)
//   d*conj(w) = d*(w.re, w.re) + (d.im, d.re)*( w.im, -w.im)
template <int W>
struct Factor {
  Vec<W> re;
  Vec<W> im;
};

template <int W, Direction D>
LINDHARD_FFT_INLINE Factor<W> factor(double wr, double wi) {
  if constexpr (D == Direction::forward) {
    return {splat<W>(wr), negate<W, false, true>(splat<W>(wi))};
  } else {
    return {splat<W>(wr), negate<W, true, false>(splat<W>(wi))};
  }
}

template <int W>
LINDHARD_FFT_INLINE Vec<W> multiply(const Vec<W>& d, const Factor<W>& w) {
  return d * w.re + swap_parts<W>(d) * w.im;
}

// The factors of a general block as the scalar form derives them
// (block_factors), each spread over a register.
template <int W, Direction D>
struct VecFactors {
  Factor<W> w1, w2, w3;
};

template <int W, Direction D>
LINDHARD_FFT_INLINE VecFactors<W, D> block_factors_for(int b, const double* tw) {
  const BlockFactors<double> f = block_factors(b, tw);
  return {factor<W, D>(f.w1r, f.w1i), factor<W, D>(f.w2r, f.w2i), factor<W, D>(f.w3r, f.w3i)};
}

// The interleaved paths' complex arithmetic (see ComplexOps in
// radix4_detail.hpp): a register holds (re, im) pairs, and each operation
// forms, lane by lane, the parts that the scalar form computes apart.
template <int W>
struct InterleavedOps {
  using C = Vec<W>;
  using Value = C;
  static constexpr int step = 2 * W;
  static LINDHARD_FFT_INLINE C load(const double* p) { return detail::load<W>(p); }
  static LINDHARD_FFT_INLINE void store(double* p, const C& z) { detail::store<W>(p, z); }
  static LINDHARD_FFT_INLINE C conj(const C& z) { return negate<W, false, true>(z); }
  // x1 + i*x3 = (x1.re - x3.im, x1.im + x3.re) and
  // x1 - i*x3 = (x1.re + x3.im, x1.im - x3.re), taken lane by lane from the
  // sum and the difference of x1 and (x3.im, x3.re).
  static LINDHARD_FFT_INLINE Rotations<C> rotations(const C& x1, const C& x3) {
    const C s = swap_parts<W>(x3);
    const C sum = x1 + s;
    const C difference = x1 - s;
    return {real_of_a_imag_of_b<W>(difference, sum), real_of_a_imag_of_b<W>(sum, difference)};
  }
  template <Direction D, int K>
  static LINDHARD_FFT_INLINE C times(const C& d, const VecFactors<W, D>& w) {
    if constexpr (K == 1) {
      return multiply<W>(d, w.w1);
    } else if constexpr (K == 2) {
      return multiply<W>(d, w.w2);
    } else {
      return multiply<W>(d, w.w3);
    }
  }
  // (x2.im - x0.im, x0.re - x2.re), or (x0.im - x2.im, x2.re - x0.re).
  template <Direction D>
  static LINDHARD_FFT_INLINE C quarter_turn(const C& x0, const C& x2) {
    const C d = x0 - x2;
    const C e = x2 - x0;
    return D == Direction::backward ? imag_real<W>(e, d) : imag_real<W>(d, e);
  }
  template <Direction D>
  static LINDHARD_FFT_INLINE C eighth_turn(const C& y, const C& h) {
    const C yr = real_twice<W>(y);
    const C yi = imag_twice<W>(y);
    if constexpr (D == Direction::backward) {
      return h * real_of_a_imag_of_b<W>(yr - yi, yr + yi);
    } else {
      return h * real_of_a_imag_of_b<W>(yr + yi, yi - yr);
    }
  }
  template <Direction D>
  static LINDHARD_FFT_INLINE C three_eighths(const C& x1, const C& x3, const C& plus, const C& h) {
    if constexpr (D == Direction::backward) {
      // (u, v) = (x1.re + x3.im, x3.re - x1.im) from (x1.re, x3.re) and
      // (x3.im, x1.im).
      const C x1r_x3r = real_real<W>(x1, x3);
      const C x3i_x1i = imag_imag<W>(x3, x1);
      const C uv = real_of_a_imag_of_b<W>(x1r_x3r + x3i_x1i, x1r_x3r - x3i_x1i);
      const C u = real_twice<W>(uv);
      const C v = imag_twice<W>(uv);
      return h * real_of_a_imag_of_b<W>(v - u, v + u);
    } else {
      // (z.im - z.re, -z.re - z.im) as (z.im, -z.re) - z; the plain form
      // negates z.re too.
      return h * (negate<W, false, true>(swap_parts<W>(plus)) - plus);
    }
  }
  template <Direction D>
  static LINDHARD_FFT_INLINE VecFactors<W, D> factors(int b, const double* tw) {
    return block_factors_for<W, D>(b, tw);
  }
  static LINDHARD_FFT_INLINE C half(const double* tw) { return splat<W>(tw[2]); }
};

// Each register width is a complex type of its own.
template <>
struct ComplexOps<Vec<1>> : InterleavedOps<1> {};
template <>
struct ComplexOps<Vec<2>> : InterleavedOps<2> {};
template <>
struct ComplexOps<Vec<4>> : InterleavedOps<4> {};

template <int W>
using VecUnit = ComplexOps<Vec<W>>;

// ---- Along a contiguous axis (complex_fft, and every row of complex_fft_2d)

// The span-1 stage has one butterfly per block, each with factors of its
// own, so a register takes the same value of W neighbouring blocks instead:
// the 4W values of W blocks are transposed in registers, the factors of the W
// blocks are loaded side by side (pairs b ... b+W-1 of the table are
// neighbours, and so are the exp(2i theta) of an even and an odd block: pair
// b/2 and i times it), and the results are transposed back.
template <int W>
LINDHARD_FFT_INLINE void transpose(Vec<W>& r0, Vec<W>& r1, Vec<W>& r2, Vec<W>& r3) {
  if constexpr (W == 2) {
    // r0, r1 hold block b and r2, r3 block b+1 (z0 z1 | z2 z3).
    const Vec<W> z0 = __builtin_shufflevector(r0, r2, 0, 1, 4, 5);
    const Vec<W> z1 = __builtin_shufflevector(r0, r2, 2, 3, 6, 7);
    const Vec<W> z2 = __builtin_shufflevector(r1, r3, 0, 1, 4, 5);
    const Vec<W> z3 = __builtin_shufflevector(r1, r3, 2, 3, 6, 7);
    r0 = z0;
    r1 = z1;
    r2 = z2;
    r3 = z3;
  } else {
    // rk holds block b+k (z0 z1 z2 z3); a 4 x 4 transpose of complex values.
    const Vec<W> t0 = __builtin_shufflevector(r0, r1, 0, 1, 8, 9, 4, 5, 12, 13);
    const Vec<W> t1 = __builtin_shufflevector(r0, r1, 2, 3, 10, 11, 6, 7, 14, 15);
    const Vec<W> t2 = __builtin_shufflevector(r2, r3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Vec<W> t3 = __builtin_shufflevector(r2, r3, 2, 3, 10, 11, 6, 7, 14, 15);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 2, 3, 8, 9, 10, 11);
    r1 = __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 8, 9, 10, 11);
    r2 = __builtin_shufflevector(t0, t2, 4, 5, 6, 7, 12, 13, 14, 15);
    r3 = __builtin_shufflevector(t1, t3, 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Inverse of transpose (for W = 4 it is its own inverse).
template <int W>
LINDHARD_FFT_INLINE void untranspose(Vec<W>& y0, Vec<W>& y1, Vec<W>& y2, Vec<W>& y3) {
  if constexpr (W == 2) {
    const Vec<W> r0 = __builtin_shufflevector(y0, y1, 0, 1, 4, 5);
    const Vec<W> r2 = __builtin_shufflevector(y0, y1, 2, 3, 6, 7);
    const Vec<W> r1 = __builtin_shufflevector(y2, y3, 0, 1, 4, 5);
    const Vec<W> r3 = __builtin_shufflevector(y2, y3, 2, 3, 6, 7);
    y0 = r0;
    y1 = r1;
    y2 = r2;
    y3 = r3;
  } else {
    transpose<W>(y0, y1, y2, y3);
  }
}

// Negates the real part of every second complex value (odd k).
template <int W>
LINDHARD_FFT_INLINE Vec<W> negate_odd_real(const Vec<W>& v) {
  constexpr std::int64_t sign = std::numeric_limits<std::int64_t>::min();
  IVec<W> mask;
  for (int i = 0; i < 2 * W; ++i) mask[i] = (i % 4 == 2) ? sign : 0;
  return reinterpret_bits<Vec<W>>(reinterpret_bits<IVec<W>>(v) ^ mask);
}

// A factor from lane-wise (re, re) and (im, im) registers.
template <int W, Direction D>
LINDHARD_FFT_INLINE Factor<W> factor_from(const Vec<W>& re, const Vec<W>& im) {
  if constexpr (D == Direction::forward) {
    return {re, negate<W, false, true>(im)};
  } else {
    return {re, negate<W, true, false>(im)};
  }
}

// W general blocks b ... b+W-1 (b >= 2, b a multiple of W) of the span-1 stage.
// z0 ... z3 hold the 4W values of the blocks in memory order, before and after.
template <int W, Direction D>
LINDHARD_FFT_INLINE void span1_in_registers(Vec<W>& z0, Vec<W>& z1, Vec<W>& z2, Vec<W>& z3, int b,
                                            const double* tw) {
  transpose<W>(z0, z1, z2, z3);

  // w1: pairs b ... b+W-1; w2: pair b/2 + k and i times it, alternately,
  // i*(re, im) being (-im, re).
  const Vec<W> w1 = load<W>(tw + 2 * b);
  Vec<W> w2;
  if constexpr (W == 2) {
    const Vec<1> q = load<1>(tw + b);
    w2 = __builtin_shufflevector(q, q, 0, 1, 1, 0);
  } else {
    const Vec<2> q = load<2>(tw + b);
    w2 = __builtin_shufflevector(q, q, 0, 1, 1, 0, 2, 3, 3, 2);
  }
  w2 = negate_odd_real<W>(w2);
  const Vec<W> w1r = real_twice<W>(w1);
  const Vec<W> w1i = imag_twice<W>(w1);
  const Vec<W> w2r = real_twice<W>(w2);
  const Vec<W> w2i = imag_twice<W>(w2);
  const Vec<W> two = splat<W>(2.0);
  const Vec<W> w3r = w1r - two * w2i * w1i;
  const Vec<W> w3i = two * w2i * w1r - w1i;
  const VecFactors<W, D> w{factor_from<W, D>(w1r, w1i), factor_from<W, D>(w2r, w2i),
                               factor_from<W, D>(w3r, w3i)};

  general<D>(z0, z1, z2, z3, w);
  untranspose<W>(z0, z1, z2, z3);
}

template <int W, Direction D>
LINDHARD_FFT_INLINE void span1_blocks(double* p, int b, const double* tw) {
  Vec<W> z0 = load<W>(p);
  Vec<W> z1 = load<W>(p + 2 * W);
  Vec<W> z2 = load<W>(p + 4 * W);
  Vec<W> z3 = load<W>(p + 6 * W);
  span1_in_registers<W, D>(z0, z1, z2, z3, b, tw);
  store<W>(p, z0);
  store<W>(p + 2 * W, z1);
  store<W>(p + 4 * W, z2);
  store<W>(p + 6 * W, z3);
}

template <int W, Direction D>
LINDHARD_FFT_INLINE void span1_stage(double* a, int b_begin, int b_end, const double* tw) {
  int b = b_begin;
  const int head = b_end < W ? b_end : W;  // blocks 0 and 1 and the first few general ones
  for (; b < head; ++b) radix4_blocks<VecUnit<1>, D>(a, 2, b, b + 1, tw);
  for (; b + W <= b_end; b += W) span1_blocks<W, D>(a + 8 * b, b, tw);
  if (b < b_end) radix4_blocks<VecUnit<1>, D>(a, 2, b, b_end, tw);
}

// A register of W values serves spans of at least W values (l >= 2W).
template <int W, Direction D>
LINDHARD_FFT_INLINE void stage(double* a, int l, int b_begin, int b_end, const double* tw) {
  if constexpr (W > 1) {
    if (l == 2) {
      span1_stage<W, D>(a, b_begin, b_end, tw);
      return;
    }
    if (l < 2 * W) {
      radix4_blocks<VecUnit<1>, D>(a, l, b_begin, b_end, tw);
      return;
    }
  }
  radix4_blocks<VecUnit<W>, D>(a, l, b_begin, b_end, tw);
}

// Stages of span l = l_begin, 4 l_begin, ... below l_end over n doubles,
// depth first in two levels: the stages whose blocks fit in an L1-sized
// chunk run chunk by chunk inside each L2-sized chunk, then the stages whose
// blocks fit in the L2-sized chunk run on it, and only the rest make passes
// over the whole array. Stage::run(a, l, b_begin, b_end, tw) runs blocks
// [b_begin, b_end) of the stage of span l, in whichever layout. Returns the
// span of the first stage not done (the last stage's).
constexpr int l1_chunk_doubles = 1 << 11;  // 16 KiB
constexpr int chunk_doubles = 1 << 16;     // 512 KiB

template <class Stage>
LINDHARD_FFT_INLINE int depth_first_stages(int n, double* a, int l_begin, int l_end, const double* tw) {
  const int chunk = n < chunk_doubles ? n : chunk_doubles;
  const int chunk1 = chunk < l1_chunk_doubles ? chunk : l1_chunk_doubles;
  int l_fit1 = l_begin;
  while (l_fit1 < l_end && 4 * l_fit1 <= chunk1) l_fit1 *= 4;
  int l_fit = l_fit1;
  while (l_fit < l_end && 4 * l_fit <= chunk) l_fit *= 4;
  for (int c = 0; c < n; c += chunk) {
    for (int c1 = c; c1 < c + chunk; c1 += chunk1) {
      for (int l = l_begin; l < l_fit1; l *= 4) Stage::run(a, l, c1 / (4 * l), (c1 + chunk1) / (4 * l), tw);
    }
    for (int l = l_fit1; l < l_fit; l *= 4) Stage::run(a, l, c / (4 * l), (c + chunk) / (4 * l), tw);
  }
  int l = l_fit;
  for (; l < l_end; l *= 4) Stage::run(a, l, 0, n / (4 * l), tw);
  return l;
}

template <int W, Direction D>
struct InterleavedStage {
  static LINDHARD_FFT_INLINE void run(double* a, int l, int b_begin, int b_end, const double* tw) {
    stage<W, D>(a, l, b_begin, b_end, tw);
  }
};

// Every stage from span 1 (l = 2 doubles) on.
template <int W, Direction D>
LINDHARD_FFT_INLINE int stages_up_to(int n, double* a, int l_end, const double* tw) {
  return depth_first_stages<InterleavedStage<W, D>>(n, a, 2, l_end, tw);
}

// butterfly_pass (Conj false) and conj_butterfly_pass (Conj true), n >= 8.
template <int W, bool Conj>
LINDHARD_FFT_INLINE void butterflies_1d(int n, double* a, const double* tw) {
  const int l = stages_up_to<W, Direction::backward>(n, a, n / 4, tw);
  if (W > 1 && l < 2 * W) {
    last_stage<VecUnit<1>, Direction::backward, Conj>(n, a, l);
  } else {
    last_stage<VecUnit<W>, Direction::backward, Conj>(n, a, l);
  }
}

// ---- Bit-reversal permutations: those of radix4_detail.hpp, on 128-bit
// registers, each exchange moving a complex value in one load and one store.
struct VectorExchange {
  static LINDHARD_FFT_INLINE void exchange(double* data, int p, int q) {
    const Vec<1> u = load<1>(data + p);
    const Vec<1> v = load<1>(data + q);
    store<1>(data + p, v);
    store<1>(data + q, u);
  }
  static LINDHARD_FFT_INLINE void exchange_conj(double* data, int p, int q) {
    const Vec<1> u = load<1>(data + p);
    const Vec<1> v = load<1>(data + q);
    store<1>(data + p, negate<1, false, true>(v));
    store<1>(data + q, negate<1, false, true>(u));
  }
  static LINDHARD_FFT_INLINE void conj(double* data, int p) {
    store<1>(data + p, negate<1, false, true>(load<1>(data + p)));
  }
};

LINDHARD_FFT_INLINE void bit_reverse_tiled(int n, int* offsets, double* data) {
  const int l = reversal_offsets(n, offsets, 4);
  permute_pairs<VectorExchange>(l, n / l, offsets, data);
}

LINDHARD_FFT_INLINE void conj_bit_reverse_tiled(int n, int* offsets, double* data) {
  conj_permute<VectorExchange>(n, offsets, data);
}

// N = 16 (n = 32 doubles) in registers of two values, with no store between
// permutation and butterflies (the AVX2 unit's; the AVX-512 path hands this
// size to it, see complex_fft_via). The exchanges of the permutation amount to
// loading value k from position reverse(k) (conjugated for Conj, a flip of
// the sign bit as in exchange_conj); the offsets are written as the
// permutation writes them. Then the span-1 stage (blocks 0 and 1 one value
// at a time, as span1_stage does them) and the last stage, block 0 of span 4.
constexpr int reverse_2_bits(int k) { return ((k & 1) << 1) | ((k & 2) >> 1); }
constexpr int reverse_3_bits(int k) { return ((k & 1) << 2) | (k & 2) | ((k & 4) >> 2); }
constexpr int reverse_4_bits(int k) { return ((k & 1) << 3) | ((k & 2) << 1) | ((k & 4) >> 1) | ((k & 8) >> 3); }

template <bool Conj>
LINDHARD_FFT_INLINE void fft_16(double* data, int* offsets, const double* tw) {
  reversal_offsets(32, offsets, Conj ? 8 : 4);
  Vec<1> v[16];
  for (int k = 0; k < 16; ++k) {
    v[k] = load<1>(data + 2 * reverse_4_bits(k));
    if constexpr (Conj) v[k] = negate<1, false, true>(v[k]);
  }
  block0<Direction::backward>(v[0], v[1], v[2], v[3]);
  block1<Direction::backward>(v[4], v[5], v[6], v[7], splat<1>(tw[2]));
  Vec<2> r[8];
  for (int i = 0; i < 8; ++i) r[i] = __builtin_shufflevector(v[2 * i], v[2 * i + 1], 0, 1, 2, 3);
  span1_in_registers<2, Direction::backward>(r[4], r[5], r[6], r[7], 2, tw);
  for (int j = 0; j < 2; ++j) block0<Direction::backward, Conj>(r[j], r[j + 2], r[j + 4], r[j + 6]);
  for (int i = 0; i < 8; ++i) store<2>(data + 4 * i, r[i]);
}

// The permutation (conjugating with Conj) and the stages in interleaved
// registers, out of line: the small transforms keep their code apart from
// the dispatch and the other kernels.
template <int W, bool Conj>
LINDHARD_FFT_OUT_OF_LINE void interleaved_fft_1d(int n, double* data, int* offsets, const double* tw) {
  if constexpr (Conj) {
    conj_bit_reverse_tiled(n, offsets, data);
  } else {
    bit_reverse_tiled(n, offsets, data);
  }
  butterflies_1d<W, Conj>(n, data, tw);
}

// ---- Two dimensions

template <int W, Direction D>
LINDHARD_FFT_INLINE void row_stages(int n2, double* row, const double* tw) {
  // Radix-4 stages while 2l < n2 (the last of them has block 0 only when N2
  // is a power of four), then radix-2 if a factor of two is left.
  const int l = stages_up_to<W, D>(n2, row, n2 / 2, tw);
  if (l < n2) {
    if (W > 1 && l < 2 * W) {
      last_stage<VecUnit<1>, D, false>(n2, row, l);
    } else {
      last_stage<VecUnit<W>, D, false>(n2, row, l);
    }
  }
}

// 8 x 8 values (n1 = 8, n2 = 16, the library's own lattice) in registers of
// two values, with no store between permutation and butterflies. Both
// permutations together amount to loading value (r, c) from (rev(r), rev(c)),
// rev reversing three bits; the offsets are written as the permutations write
// them. For the row stages a register holds rows 2p and 2p + 1 of one column,
// so that a butterfly along the rows is one across registers; 2 x 2
// transposes then give registers of two neighbouring columns of one row for
// the column stages.
template <Direction D>
LINDHARD_FFT_INLINE void fft_8x8(double* const* a, int* offsets, const double* tw) {
  reversal_offsets(16, offsets, 4);
  reversal_offsets(8, offsets, 2);
  const Vec<2> h = splat<2>(tw[2]);
  // rows[p][c]: rows 2p, 2p + 1 of column c.
  Vec<2> rows[4][8];
  for (int p = 0; p < 4; ++p) {
    const double* r0 = a[reverse_3_bits(2 * p)];
    const double* r1 = a[reverse_3_bits(2 * p + 1)];
    for (int c = 0; c < 8; ++c) {
      const int at = 2 * reverse_3_bits(c);
      rows[p][c] = __builtin_shufflevector(load<1>(r0 + at), load<1>(r1 + at), 0, 1, 2, 3);
    }
  }
  for (int p = 0; p < 4; ++p) stages_of_8<D>(rows[p], 1, h);
  // columns[r][q]: columns 2q, 2q + 1 of row r.
  Vec<2> columns[8][4];
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < 4; ++q) {
      columns[2 * p][q] = __builtin_shufflevector(rows[p][2 * q], rows[p][2 * q + 1], 0, 1, 4, 5);
      columns[2 * p + 1][q] = __builtin_shufflevector(rows[p][2 * q], rows[p][2 * q + 1], 2, 3, 6, 7);
    }
  }
  for (int q = 0; q < 4; ++q) stages_of_8<D>(&columns[0][q], 4, h);
  for (int r = 0; r < 8; ++r) {
    for (int q = 0; q < 4; ++q) store<2>(a[r] + 4 * q, columns[r][q]);
  }
}

}  // namespace
}  // namespace lindhard::detail
