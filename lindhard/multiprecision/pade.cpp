/*
 * Builds a PadeContinuation: 53, 64 and out-of-range precisions go to its precision constructor,
 * and any other precision is wrapped in a FittedPade over MultiprecisionReal with WorkingPrecision
 * as its scope. The explicit instantiation builds PadeFraction for MultiprecisionReal here.
 */
#include <lindhard/multiprecision/pade.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include <lindhard/continuation/pade_continuation_model.hpp>

namespace lindhard {

template class PadeFraction<MultiprecisionReal>;

PadeContinuation pade_continuation(std::span<const std::complex<double>> points,
                                   std::span<const std::complex<double>> values, int precision_bits) {
  if (precision_bits == 53 || precision_bits == 64 || precision_bits < PadeContinuation::min_precision ||
      precision_bits > PadeContinuation::max_precision) {
    return PadeContinuation(points, values, precision_bits);
  }
  return PadeContinuation(
      std::make_unique<FittedPade<MultiprecisionReal, WorkingPrecision>>(points, values, precision_bits));
}

}  // namespace lindhard
