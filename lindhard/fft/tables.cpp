// Work tables of the complex FFT: the twiddle table and the bit-reversal
// permutation that both orders it and prepares the data of a transform.
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <lindhard/fft/radix4_detail.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace lindhard {

namespace fft_internal {

void throw_bad_length(const char* function, const char* name, int value, const char* what) {
  throw std::invalid_argument(std::string(function) + ": " + name + " = " + std::to_string(value) + " is not " + what);
}

}  // namespace fft_internal

void make_twiddle_table(int nw, int* index_table, double* twiddle_table) {
  if (fft_internal::bad_length(nw, 0u, 31) != 0u) {
    fft_internal::throw_bad_length("make_twiddle_table", "nw", nw, "0 or a power of two from 1 to 2^30");
  }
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

void bit_reverse(int n, int* offsets, double* data) {
  if (fft_internal::bad_length(n, 2u, 30) != 0u) {
    fft_internal::throw_bad_length("bit_reverse", "n", n, "a power of two from 2 to 2^30");
  }
  fft_internal::permute_by_offsets(n, fft_internal::reversal_offsets(n, offsets, 4), offsets, data);
}

}  // namespace lindhard
