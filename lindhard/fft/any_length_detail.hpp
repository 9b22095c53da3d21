// The one-dimensional engine under FftPlan (fft/fft_plan.hpp) for any length:
// the power-of-two engine (fft/fft.hpp) where the length is a power of two,
// mixed-radix passes for lengths whose prime factors are small, and
// Bluestein's chirp convolution, over a power-of-two transform, for the rest.
//
// Tables are built once, at construction; execution only reads them and puts
// its scratch in a Workspace the caller owns, so one Line serves any number of
// threads at once, each with a workspace of its own.
//
// Everything here is plain scalar C++ with -ffp-contract=off, and the
// power-of-two engine gives the bits of its scalar form on every path, so a
// length gives the same bits on every processor.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include <lindhard/fft/direction.hpp>

namespace lindhard::fft_internal {

using complex = std::complex<double>;

// exp(2 pi i k/n), k reduced modulo n first. The angle is folded into the
// first octant by exact integer steps before cos and sin are taken, so each
// part is within an ulp or two of the true value for every k and n.
[[nodiscard]] complex unit_root(std::size_t k, std::size_t n);

// Per-call scratch of a Line (and of the passes above it). Grows on demand;
// a workspace serves one execution at a time.
struct Workspace {
  std::vector<complex> buffer;      // mixed radix: the other half of the ping-pong; Bluestein: the padded line
  std::vector<int> index;           // the power-of-two engine's index table (its header and scratch offsets)
  std::vector<complex> line;        // a strided line gathered (used by the passes over many lines)
};

// How a line is transformed; fixed at construction.
enum class Method { power_of_two, mixed_radix, bluestein };

// One pass of the mixed-radix (Stockham) transform: radix p, after passes
// whose radices multiply to `span` (the length of the sub-transforms read).
struct Stage {
  std::size_t radix;
  std::size_t span;
  std::size_t twiddle_offset;   // into Line::twiddles_: span * (radix - 1) factors exp(-2 pi i r k/(span*radix))
  std::size_t constant_offset;  // odd radix: into Line::roots_, exp(-2 pi i q/radix) for q < radix
};

class Line {
 public:
  // Largest length with a prime factor beyond the mixed-radix passes: its
  // Bluestein transform has length at most 2^29, the power-of-two engine's limit.
  static constexpr std::size_t max_bluestein_length = std::size_t{1} << 28;
  // Prime factors up to this are mixed-radix passes; a larger one sends the
  // whole length to Bluestein.
  static constexpr std::size_t max_radix = 61;

  // n >= 1; a length that needs Bluestein beyond max_bluestein_length, or a
  // power of two beyond 2^29, throws std::invalid_argument.
  explicit Line(std::size_t n);

  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] Method method() const { return method_; }

  // X_k = sum_j x_j exp(-+2 pi i jk/n) on n contiguous values, in place,
  // natural order, unnormalised.
  void execute(complex* data, Direction direction, Workspace& work) const;

 private:
  void power_of_two(complex* data, Direction direction, Workspace& work) const;
  void mixed_radix(complex* data, Workspace& work) const;
  void bluestein(complex* data, Workspace& work) const;

  std::size_t n_;
  Method method_;
  // power of two: the engine's twiddle table for 2n doubles and its nw
  std::vector<double> table_;
  int nw_ = 0;
  std::size_t index_size_ = 0;
  // mixed radix
  std::vector<Stage> stages_;
  std::vector<complex> twiddles_;
  std::vector<complex> roots_;
  // Bluestein: the chirp exp(-i pi k^2/n), the transformed kernel scaled by 1/m, and the inner power of two
  std::vector<complex> chirp_;
  std::vector<complex> kernel_;
  std::unique_ptr<Line> inner_;
};

}  // namespace lindhard::fft_internal
