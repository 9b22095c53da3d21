// Pieces shared by the plain one- and two-dimensional transforms: the offset
// list of the bit-reversal permutation, the permutation it drives, and the
// sums and differences that open every radix-4 butterfly. Internal.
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

}  // namespace lindhard::detail
