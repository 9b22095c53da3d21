// The checked FFT of any length, in any number of dimensions, complex or
// real: a plan built once for a shape, then executed on spans, from as many
// threads as like, with per-call scratch only.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include <lindhard/fft/direction.hpp>

namespace lindhard {

namespace fft_internal {
struct PlanTables;
}

// What a plan transforms: complex data both ways, or real data (forward) into
// numpy's half spectrum and back (backward).
enum class FftKind { complex, real };

// A multidimensional discrete Fourier transform of a row-major array:
//   X[k] = sum_j x[j] exp(s 2 pi i sum_a j_a k_a / N_a),
// the sum over the transformed axes a only, s = -1 for Direction::forward and
// +1 for Direction::backward (fft/direction.hpp). Neither direction is
// normalised: forward then backward returns prod_a N_a times the input.
//
// Every length N >= 1 is taken: powers of two by the power-of-two engine
// (fft/fft.hpp; a 1D transform, or one along the last two axes of a 2D array
// or of a batch of them, gives exactly the bits of complex_fft /
// complex_fft_2d), lengths whose prime factors are at most 61 by mixed-radix
// passes, and any other by Bluestein's chirp convolution over a power of two.
// Results are the same bits on every processor and for every thread count.
//
// Real plans use numpy's half-spectrum layout: the last axis named in `axes`
// (the last axis when `axes` is empty), of length n in the real array, holds
// n/2 + 1 values in the spectrum; the other extents are the same. Forward
// (r2c) transforms that axis first, then the others; backward (c2r) the others
// first, then that axis, and ignores the imaginary parts that a Hermitian
// spectrum cannot have (those of X[0] and, for even n, X[n/2] along it).
//
// A plan is immutable: its execution is const, keeps no state between calls
// and may run from several threads at once on different data. A plan may be
// copied; copies share their tables. Wrong sizes throw std::invalid_argument
// naming the function and the values, before any data is written.
class FftPlan {
 public:
  // The largest extent along a transformed axis (the power-of-two engine's
  // limit; a length with a prime factor above 61 must be at most 2^28).
  static constexpr std::size_t max_length = std::size_t{1} << 29;

  // shape: the extents, row-major (last axis fastest), each >= 1, at least
  // one axis. axes: the axes transformed, each < shape.size(), no repeats, in
  // any order; empty means all. threads: the threads that share a call's work
  // on large transforms (0 = std::thread::hardware_concurrency()); the bits do
  // not depend on it. Throws std::invalid_argument on any other value.
  explicit FftPlan(std::vector<std::size_t> shape, FftKind kind = FftKind::complex,
                   std::vector<std::size_t> axes = {}, int threads = 1);

  // Complex plans. In place on size() values, or from in to out (both of
  // size() values; they may be the same memory, in is then overwritten).
  void execute(std::span<std::complex<double>> data, Direction direction) const;
  void execute(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
               Direction direction) const;

  // Real plans. forward: size() reals into spectrum_size() complex values;
  // backward: spectrum_size() values into size() reals, the input untouched.
  void forward(std::span<const double> in, std::span<std::complex<double>> out) const;
  void backward(std::span<const std::complex<double>> in, std::span<double> out) const;

  [[nodiscard]] const std::vector<std::size_t>& shape() const { return shape_; }
  // The transformed axes as given (all of them, in order, when none were).
  [[nodiscard]] const std::vector<std::size_t>& axes() const { return axes_; }
  [[nodiscard]] FftKind kind() const { return kind_; }
  [[nodiscard]] int threads() const { return threads_; }
  // The extents of the spectrum: the shape, with the real axis at n/2 + 1 for
  // real plans.
  [[nodiscard]] const std::vector<std::size_t>& spectrum_shape() const { return spectrum_shape_; }
  // Values in the array of `shape` (reals for a real plan) and in the spectrum.
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t spectrum_size() const { return spectrum_size_; }
  // Element counts of the forward direction's input and output.
  [[nodiscard]] std::size_t input_size() const { return size_; }
  [[nodiscard]] std::size_t output_size() const { return spectrum_size_; }

 private:
  std::vector<std::size_t> shape_, axes_, spectrum_shape_;
  FftKind kind_;
  int threads_;
  std::size_t size_ = 1, spectrum_size_ = 1;
  std::shared_ptr<const fft_internal::PlanTables> tables_;
};

}  // namespace lindhard
