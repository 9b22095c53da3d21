// One-dimensional complex FFT: bit-reversal permutation followed by radix-4
// stages of growing span (decimation in frequency laid out for bit-reversed
// input), with a final radix-2 stage when N is an odd power of two.
//
// This is the plain scalar form of the transform. Its butterflies, shared with
// the two-dimensional transform, are written out in radix4_detail.hpp with
// their operation order fixed, so that the results are reproducible bit for
// bit; the vector paths (fft_interleaved_detail.hpp, fft_split_detail.hpp)
// repeat these very operations, and the tests hold every path to these
// results (operation_order_test.cpp pins them).
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

namespace lindhard {
namespace detail {
namespace {

// Stages of span l doubles run block by block; the butterflies and their
// factors are those of radix4_detail.hpp, positive direction. The negative
// direction conjugates on the way in (the permutation) and out (the last
// stage), so it shares every stage but the last.
constexpr Direction positive = Direction::backward;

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
  radix4_blocks<ScalarUnit, positive>(a, 2, 0, n / 8, w);
}

void radix4_middle_stage(int n, int l, double* a, const double* w) {
  radix4_blocks<ScalarUnit, positive>(a, l, 0, n / (4 * l), w);
}

namespace {

// All stages; the last is radix-4 block 0 when 4*l = n, radix-2 when 2*l = n.
template <bool Conj>
void all_stages(int n, double* a, const double* w) {
  last_stage<ScalarUnit, positive, Conj>(n, a, stages_before_last(n, a, w));
}

}  // namespace

void butterfly_pass(int n, double* a, const double* w) { all_stages<false>(n, a, w); }

void conj_butterfly_pass(int n, double* a, const double* w) { all_stages<true>(n, a, w); }

void conj_bit_reverse(int n, int* offsets, double* data) { conj_permute<ScalarExchange>(n, offsets, data); }

}  // namespace detail

// The paths below take the sign of the original interface: -1 forward, +1
// backward.
void complex_fft(int n, Direction direction, double* data, int* index_table, double* twiddle_table) {
  detail::complex_fft_via(detail::active_fft_path(), n, fft_sign(direction), data, index_table, twiddle_table);
}

namespace detail {

void complex_fft_via(FftPath path, int n, int sign, double* data, int* index_table, double* twiddle_table) {
  if (bad_length(n, 1u, 30) != 0u) {
    throw_bad_length("complex_fft", "n", n, "a power of two from 1 to 2^30");
  }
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
      // Eight and sixteen values are latency-bound chains of a few registers,
      // which the AVX2 unit runs in 19 and 25 ns against 24 and 33 ns here
      // (every AVX-512F processor has AVX2; the bits are the same).
      if ((n == 16 || n == 32) && fft_path_available(FftPath::avx2)) {
        fft_1d_avx2(n, sign, data, index_table, twiddle_table);
      } else {
        fft_1d_avx512(n, sign, data, index_table, twiddle_table);
      }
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
