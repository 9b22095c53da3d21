// continued_chi0 (studies/continued_response.hpp) in any precision from 53 to
// CONTINUATION_MAX_PRECISION bits: double at 53, long double at 64,
// lindhard::MultiprecisionReal with that many bits otherwise. Part of
// lindhard::multiprecision, which holds the MultiprecisionReal instance of
// continued_chi0<Real> (called with the working precision set by
// lindhard::WorkingPrecision); this header needs no MPFR header of its own.
#pragma once

#include <complex>
#include <span>

#include <lindhard/model/parametric.hpp>
#include <lindhard/studies/continued_response.hpp>

namespace lindhard {

// continued_chi0<Real> with Real chosen by precision_bits as above, the data
// and the fit in that precision. std::invalid_argument as continued_chi0<Real>,
// and for a precision outside CONTINUATION_MIN_PRECISION ..
// CONTINUATION_MAX_PRECISION; PadeBreakdown when the recursion breaks down in
// that precision.
[[nodiscard]] ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, int precision_bits,
                                               std::span<const std::complex<double>> w);
[[nodiscard]] ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, int precision_bits,
                                               std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);

// nevanlinna_chi0<Real> the same way.
[[nodiscard]] ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy,
                                               int n_points, int precision_bits,
                                               std::span<const std::complex<double>> w);
[[nodiscard]] ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy,
                                                int n_points, int precision_bits,
                                                std::span<const std::complex<double>> w,
                                               const ContinuationProgress& progress);

}  // namespace lindhard
