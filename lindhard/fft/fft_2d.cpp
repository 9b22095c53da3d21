// Two-dimensional radix-4 FFT: both axes are put into bit-reversed order, then
// decimation-in-frequency stages of growing span run inside every row and then
// across the rows, which leaves the result in natural order.
//
// Every butterfly performs the same operations, on the same twiddle factors,
// as the one-dimensional transform does on the same values, so the result is
// bit for bit that of complex_fft on every row and then on every column. The
// negative direction has butterflies of its own: each stores exactly the
// conjugate of what the positive one stores for conjugated inputs, which is
// what complex_fft obtains by conjugating on the way in and out. (Only an
// exact zero can tell the two apart: a difference of equal values is +0 here
// where the conjugated route gives -0.)

#include <lindhard/fft/fft_2d.hpp>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_vector_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

#include <utility>

namespace lindhard::fft_internal {

namespace {

inline void swap_rows(int n2, double* r, double* s) {
  for (int t = 0; t < n2; t += 2) {
    std::swap(r[t], s[t]);
    std::swap(r[t + 1], s[t + 1]);
  }
}

// One radix-4 stage of a row, out of line: inlined into the loop over the
// rows and stages, the stages ran 15-25 % slower.
template <Direction D>
__attribute__((noinline)) void row_stage(double* row, int l, int blocks, const double* twiddle_table) {
  radix4_blocks<ScalarUnit, D>(row, l, 0, blocks, twiddle_table);
}

// Spans in doubles (l = 2 * span); all stages of one row are done before the
// next row is touched, so a row stays in cache through its whole transform.
// N2, when not 0, is n2 known when compiled: a short row's stages then unroll
// into straight code, where the loops cost more than the butterflies.
template <Direction D, int N2 = 0>
void row_butterflies(int n1, int n2, double* const* a, const double* twiddle_table) {
  if constexpr (N2 != 0) n2 = N2;
  for (int r = 0; r < n1; ++r) {
    double* const row = a[r];
    int l = 2;
    for (; 2 * l < n2; l *= 4) {
      if constexpr (N2 != 0) {
        radix4_blocks<ScalarUnit, D>(row, l, 0, n2 / (4 * l), twiddle_table);
      } else {
        row_stage<D>(row, l, n2 / (4 * l), twiddle_table);
      }
    }
    if (l < n2) last_stage<ScalarUnit, D, false>(n2, row, l);
  }
}

// Rows of eight values (the library's own 8 x 8 lattice) in registers
// through both stages, the same butterflies as the stages over memory: twice
// as fast as through them.
template <Direction D>
void rows_of_8(int n1, double* const* a, const double* twiddle_table) {
  const double h = twiddle_table[2];
  for (int r = 0; r < n1; ++r) {
    double* const row = a[r];
    Parts<double> z[8];
    for (int k = 0; k < 8; ++k) z[k] = ScalarUnit::load(row + 2 * k);
    stages_of_8<D>(z, 1, h);
    for (int k = 0; k < 8; ++k) ScalarUnit::store(row + 2 * k, z[k]);
  }
}

template <Direction D>
void rows(int n1, int n2, double* const* a, const double* twiddle_table) {
  switch (n2) {
    case 16:
      rows_of_8<D>(n1, a, twiddle_table);
      return;
    case 32:
      row_butterflies<D, 32>(n1, n2, a, twiddle_table);
      return;
    case 64:
      row_butterflies<D, 64>(n1, n2, a, twiddle_table);
      return;
    default:
      row_butterflies<D>(n1, n2, a, twiddle_table);
  }
}

// Spans in rows. Each butterfly runs over four whole rows with unit stride, so
// no column is ever gathered; the position j along the rows is innermost.
template <Direction D>
void column_butterflies(int n1, int n2, double* const* a, const double* twiddle_table) {
  column_stages_on<ScalarUnit, D>(n1, a, 0, n2, twiddle_table);
}

}  // namespace

// bit_reverse's permutation inside every row, with one offset list for all.
void bit_reverse_each_row(int n1, int n2, int* offsets, double* const* a) {
  const int l = reversal_offsets(n2, offsets, 4);
  for (int r = 0; r < n1; ++r) permute_by_offsets(n2, l, offsets, a[r]);
}

// The same scheme with whole rows as the units; rows trade contents, never
// pointers, so the caller's row pointers stay valid and in order.
void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a) {
  const int l = reversal_offsets(n1, offsets, 2);
  const int m = n1 / l;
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

void row_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table) {
  rows<Direction::backward>(n1, n2, a, twiddle_table);
}

void row_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table) {
  rows<Direction::forward>(n1, n2, a, twiddle_table);
}

void column_butterflies_positive(int n1, int n2, double* const* a, const double* twiddle_table) {
  column_butterflies<Direction::backward>(n1, n2, a, twiddle_table);
}

void column_butterflies_negative(int n1, int n2, double* const* a, const double* twiddle_table) {
  column_butterflies<Direction::forward>(n1, n2, a, twiddle_table);
}

}  // namespace lindhard::fft_internal

namespace lindhard {

void complex_fft_2d(int n1, int n2, Direction direction, double* const* a, int* index_table,
                    double* twiddle_table) {
  fft_internal::complex_fft_2d_via(fft_internal::active_fft_path(), n1, n2, fft_sign(direction), a, index_table,
                                   twiddle_table);
}

namespace fft_internal {

void complex_fft_2d_via(FftPath path, int n1, int n2, int sign, double* const* a, int* index_table,
                        double* twiddle_table) {
  // Twice a power of two is a power of two from 2 on. The sizes of the tables,
  // max(2 n1, n2), stay within 2^30 as for complex_fft.
  if ((bad_length(n1, 1u, 29) | bad_length(n2, 2u, 30)) != 0u) {
    if (bad_length(n1, 1u, 29) != 0u) {
      throw_bad_length("complex_fft_2d", "n1", n1, "a power of two from 1 to 2^29");
    }
    throw_bad_length("complex_fft_2d", "n2", n2, "a power of two from 2 to 2^30");
  }
  // The tables are sized by the longer axis read as a packed complex array.
  int n = 2 * n1;
  if (n < n2) n = n2;
  if (n > 4 * index_table[0]) make_twiddle_table(n >> 2, index_table, twiddle_table);
  switch (path) {
    case FftPath::sse2:
      fft_2d_sse2(n1, n2, sign, a, index_table, twiddle_table);
      return;
    case FftPath::avx2:
      fft_2d_avx2(n1, n2, sign, a, index_table, twiddle_table);
      return;
    case FftPath::avx512:
      fft_2d_avx512(n1, n2, sign, a, index_table, twiddle_table);
      return;
    case FftPath::plain:
      break;
  }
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

}  // namespace fft_internal
}  // namespace lindhard
