// Nevanlinna-Pick interpolation in multiple precision, and
// NevanlinnaContinuation: one front end over double, long double and
// MultiprecisionReal chosen by a precision in bits, for callers that hold their
// data in double (the Python module and the command line stand on it). Part of
// lindhard::multiprecision.
#pragma once

#include <lindhard/continuation/nevanlinna.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace lindhard {

extern template class NevanlinnaInterpolation<MultiprecisionReal>;

// NevanlinnaInterpolation of data given in double, computed in precision_bits:
// 53 is double, 64 long double, any other value up to max_precision
// MultiprecisionReal with that many bits. errors: absolute bounds on the
// values' errors; empty means the values are exact but for their rounding to
// double, 2^-53 |value| each (the half ulp of rounding to nearest). The data
// convert exactly. Errors are those of NevanlinnaInterpolation, plus
// std::invalid_argument for a precision out of range.
class NevanlinnaContinuation {
 public:
  static constexpr int min_precision = 53;
  static constexpr int max_precision = 4096;

  NevanlinnaContinuation(std::span<const std::complex<double>> points, std::span<const std::complex<double>> values,
                         NevanlinnaStatistics statistics, int precision_bits = 128,
                         std::span<const double> errors = {});
  ~NevanlinnaContinuation();
  NevanlinnaContinuation(NevanlinnaContinuation&&) noexcept;
  NevanlinnaContinuation& operator=(NevanlinnaContinuation&&) noexcept;

  [[nodiscard]] int precision() const;
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::size_t levels() const;

  // At every w[i] (Im >= 0): the theta = 0 interpolant, the Weyl disk's centre
  // and its radius, rounded to double; the radius is rounded up and includes
  // the rounding of the centre to double, so the disk of the doubles holds
  // the disk of the working precision. std::invalid_argument if the sizes
  // differ or a w is not finite or below the real axis.
  void evaluate(std::span<const std::complex<double>> w, std::span<std::complex<double>> value,
                std::span<std::complex<double>> centre, std::span<double> radius) const;

  struct Model;  // the interpolation in its number type; defined in the source only

 private:
  std::unique_ptr<Model> model_;
};

}  // namespace lindhard
