// Which kernel runs a transform, on a path of W complex values per register:
// the one-dimensional transform (fft_1d) and the two-dimensional one
// (fft_2d), as each vector unit's entry points call them. The bit-for-bit
// contract and the linkage rule are those of fft_vector_types_detail.hpp.
#pragma once

#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_interleaved_detail.hpp>
#include <lindhard/fft/fft_vector_types_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

namespace lindhard::detail {
namespace {

// The layouts a unit runs: the interleaved one (every unit), and the split
// one beside it (the AVX-512 unit, W = 4), which takes over from 32 values on
// and for 8 x 8. The split layout's three entries are declared here and
// defined in fft_split_detail.hpp, which only the AVX-512 unit includes; no
// other unit instantiates a branch that calls them.
enum class Layouts { interleaved, interleaved_and_split };

template <Direction D, bool Conj>
LINDHARD_FFT_INLINE void split_transform(int n, double* a, const double* tw);
template <Direction D>
LINDHARD_FFT_OUT_OF_LINE void split_fft_8x8(double* const* a, int* offsets, const double* tw);
template <Direction D>
LINDHARD_FFT_INLINE void split_column_stripe(int n1, double* const* a, int j0, int j1, const double* tw);

template <int W, Layouts L = Layouts::interleaved>
LINDHARD_FFT_INLINE void fft_1d(int n, int sign, double* data, int* index_table, const double* tw) {
  static_assert(L == Layouts::interleaved || W == 4, "the split layout has 512-bit registers");
  if (n <= 4) {
    if (n == 4) radix2_at<VecUnit<1>>(data, data + 2);
    return;
  }
  if constexpr (W == 2) {
    if (n == 32) {
      if (sign >= 0) {
        fft_16<false>(data, index_table + 2, tw);
      } else {
        fft_16<true>(data, index_table + 2, tw);
      }
      return;
    }
  }
  if constexpr (L == Layouts::interleaved_and_split) {
    if (n >= 64) {
      // The offsets the permutation would leave in the table.
      reversal_offsets(n, index_table + 2, sign >= 0 ? 4 : 8);
      if (sign >= 0) {
        split_transform<Direction::backward, false>(n, data, tw);
      } else {
        split_transform<Direction::backward, true>(n, data, tw);
      }
      return;
    }
  }
  if (sign >= 0) {
    interleaved_fft_1d<W, false>(n, data, index_table + 2, tw);
  } else {
    interleaved_fft_1d<W, true>(n, data, index_table + 2, tw);
  }
}

// The column stages stripe by stripe: a stripe of all n1 rows is kept to
// about half the L2 cache, so that all its stages run from the cache.
template <int W, Direction D, Layouts L = Layouts::interleaved>
LINDHARD_FFT_INLINE void column_stages(int n1, int n2, double* const* a, const double* tw) {
  if constexpr (W > 1) {
    if (n2 < 2 * W) {
      if constexpr (W == 4) {
        column_stages<2, D>(n1, n2, a, tw);
      } else {
        column_stages<1, D>(n1, n2, a, tw);
      }
      return;
    }
  }
  int stripe = n2;
  while (stripe > 16 * W && static_cast<long long>(stripe) * n1 > chunk_doubles) stripe /= 2;
  if constexpr (L == Layouts::interleaved_and_split) {
    if (n2 >= 16 && n1 >= 2) {
      for (int j0 = 0; j0 < n2; j0 += stripe) split_column_stripe<D>(n1, a, j0, j0 + stripe, tw);
      return;
    }
  }
  for (int j0 = 0; j0 < n2; j0 += stripe) {
    column_stages_on<VecUnit<W>, D>(n1, a, j0, j0 + stripe, tw);
  }
}

template <int W, Layouts L = Layouts::interleaved>
LINDHARD_FFT_INLINE void fft_2d(int n1, int n2, int sign, double* const* a, int* index_table, const double* tw) {
  static_assert(L == Layouts::interleaved || W == 4, "the split layout has 512-bit registers");
  if constexpr (L == Layouts::interleaved_and_split) {
    if (n1 == 8 && n2 == 16) {
      if (sign < 0) {
        split_fft_8x8<Direction::forward>(a, index_table + 2, tw);
      } else {
        split_fft_8x8<Direction::backward>(a, index_table + 2, tw);
      }
      return;
    }
  }
  if constexpr (W > 1) {
    if (n1 == 8 && n2 == 16) {
      if (sign < 0) {
        fft_8x8<Direction::forward>(a, index_table + 2, tw);
      } else {
        fft_8x8<Direction::backward>(a, index_table + 2, tw);
      }
      return;
    }
  }
  if constexpr (L == Layouts::interleaved_and_split) {
    if (n2 >= 64) {
      // Rows in the split layout, each permuted by its first pass: the
      // order of the rows is permuted first (the two permutations commute),
      // and the offsets are left as the two permutations leave them.
      reversal_offsets(n2, index_table + 2, 4);
      if (n1 > 2) bit_reverse_row_order(n1, n2, index_table + 2, a);
      if (sign < 0) {
        for (int r = 0; r < n1; ++r) split_transform<Direction::forward, false>(n2, a[r], tw);
        column_stages<W, Direction::forward, L>(n1, n2, a, tw);
      } else {
        for (int r = 0; r < n1; ++r) split_transform<Direction::backward, false>(n2, a[r], tw);
        column_stages<W, Direction::backward, L>(n1, n2, a, tw);
      }
      return;
    }
  }
  if (n2 > 4) bit_reverse_each_row(n1, n2, index_table + 2, a);
  if (n1 > 2) bit_reverse_row_order(n1, n2, index_table + 2, a);
  if (sign < 0) {
    if (n2 > 2) {
      for (int r = 0; r < n1; ++r) row_stages<W, Direction::forward>(n2, a[r], tw);
    }
    column_stages<W, Direction::forward, L>(n1, n2, a, tw);
  } else {
    if (n2 > 2) {
      for (int r = 0; r < n1; ++r) row_stages<W, Direction::backward>(n2, a[r], tw);
    }
    column_stages<W, Direction::backward, L>(n1, n2, a, tw);
  }
}

}  // namespace
}  // namespace lindhard::detail
