// Work tables of the complex FFT: the twiddle table and the bit-reversal
// permutation that both orders it and prepares the data of a transform.
#include "fft/fft.hpp"

#include <cmath>

namespace lindhard {

void make_twiddle_table(int nw, int* index_table, double* twiddle_table) {
  index_table[0] = nw;
  index_table[1] = 1;
  if (nw <= 2) return;

  double* w = twiddle_table;
  const int nwh = nw >> 1;
  // Entry j (j even) belongs to the angle j*delta = j*pi/(2*nw), so pair p
  // holds the angle p*pi/nw until the final permutation.
  const double delta = std::atan(1.0) / nwh;
  w[0] = 1.0;
  w[1] = 0.0;
  // pi/4: cosine and sine coincide, so one evaluation fills the pair.
  w[nwh] = std::cos(delta * nwh);
  w[nwh + 1] = w[nwh];
  // Angles below pi/4 are evaluated; their complements pi/2 - theta above
  // pi/4 reuse them, since cos(pi/2 - theta) = sin(theta).
  for (int j = 2; j <= nwh - 2; j += 2) {
    const double x = std::cos(delta * j);
    const double y = std::sin(delta * j);
    w[j] = x;
    w[j + 1] = y;
    w[nw - j] = y;
    w[nw - j + 1] = x;
  }
  // Bit-reversed order puts the table of every shorter length at the front
  // and lets each butterfly block read neighbouring pairs.
  bit_reverse(nw, index_table + 2, twiddle_table);
}

// The index of a value is split into a high part and a low part of log2 m
// bits each, with one middle bit between them when log2 N is odd. offsets[k]
// is the position of the value whose high part is rev(k) and the rest zero, so
// offsets[k] + 2*j addresses high part rev(k), low part j, and exchanging it
// with offsets[j] + 2*k swaps each pair of mutually reversed indices once.
void bit_reverse(int n, int* offsets, double* data) {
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

}  // namespace lindhard
