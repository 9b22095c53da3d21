// The checked FFT: complex_fft and complex_fft_2d (fft/fft.hpp, fft/fft_2d.hpp)
// behind a plan that owns their work tables, takes spans with their extents,
// and refuses what a raw pointer cannot show to be outside their contract.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include <lindhard/fft/direction.hpp>

namespace lindhard {

// A plan holds the FFT's twiddle and index tables, sized for the longest
// transform asked of it so far; they grow when a longer one comes and are
// kept for later calls (a table built for a longer transform serves every
// shorter one unchanged, so results never depend on the plan's history).
// One plan serves one transform at a time: give each thread its own.
//
// Results are bit for bit those of complex_fft / complex_fft_2d in the same
// direction (fft/direction.hpp): forward is exp(-2 pi i jk/N) and neither
// direction is normalised, so forward then backward returns N times the input.
//
// Lengths are counted in complex values and must be powers of two from 1 to
// max_length; anything else throws std::invalid_argument naming the function
// and the value, before any data is touched. Growing the tables may throw
// std::bad_alloc; nothing ends the process or writes to any stream.
class FftPlan {
 public:
  // The longest 1D length, and the largest 2D extent, a plan accepts: the
  // engine's limit of 2^30 doubles.
  static constexpr std::size_t max_length = std::size_t{1} << 29;

  // A plan with no tables yet; the first transform builds them.
  FftPlan() = default;
  // A plan whose tables already serve 1D transforms of up to `length` values
  // and 2D transforms whose extents are at most `length`, so that no later
  // call of those sizes allocates.
  explicit FftPlan(std::size_t length);

  // X_k = sum_j x_j exp(-+2 pi i jk/N), k = 0..N-1, N = values.size(), in
  // place, in natural order.
  void transform(std::span<std::complex<double>> values, Direction direction);

  // X[k1][k2] = sum_{j1,j2} x[j1][j2] exp(-+2 pi i (j1 k1/rows + j2 k2/columns)),
  // in place, on a row-major array: x[j1][j2] = values[j1 * columns + j2].
  // values.size() must equal rows * columns.
  void transform_2d(std::span<std::complex<double>> values, std::size_t rows, std::size_t columns,
                    Direction direction);

 private:
  void reserve(std::size_t doubles);

  std::vector<int> index_table_;
  std::vector<double> twiddle_table_;
  std::vector<double*> rows_;
};

}  // namespace lindhard
