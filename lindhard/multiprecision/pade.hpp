// The continued fraction in multiple precision: PadeFraction over
// MultiprecisionReal, and pade_continuation(), which makes a PadeContinuation
// (continuation/pade_continuation.hpp) in any precision it takes: 53 and 64
// bits as the built-in types, every other as MultiprecisionReal. Part of
// lindhard::multiprecision.
#pragma once

#include <lindhard/continuation/pade_continuation.hpp>
#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>

#include <complex>
#include <span>

namespace lindhard {

extern template class PadeFraction<MultiprecisionReal>;

// The fraction through (points[k], values[k]) in precision_bits, from
// PadeContinuation::min_precision to max_precision: 53 is double, 64 long
// double, any other MultiprecisionReal with that many bits. Errors are those
// of PadeContinuation, std::invalid_argument for a precision out of range.
[[nodiscard]] PadeContinuation pade_continuation(std::span<const std::complex<double>> points,
                                                 std::span<const std::complex<double>> values,
                                                 int precision_bits = 53);

}  // namespace lindhard
