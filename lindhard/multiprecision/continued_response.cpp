/*
 * Routes continued_chi0 and nevanlinna_chi0 by a precision given in bits at run time. 53 and 64 go
 * to the _builtin routines, and any other checked precision goes to the MultiprecisionReal
 * instances of the templates, run inside a WorkingPrecision scope. The explicit instantiations
 * build those template instances in this file. The overloads without a progress argument pass an
 * empty ContinuationProgress{}.
 */
#include <lindhard/multiprecision/continued_response.hpp>

#include <lindhard/multiprecision/multiprecision.hpp>
#include <lindhard/multiprecision/nevanlinna.hpp>
#include <lindhard/studies/continued_response_definition.hpp>

namespace lindhard {

// Explicit instantiations: the MultiprecisionReal versions of both templates, with and without
// progress, are built here, so callers need only their declarations.
template ContinuedResponse continued_chi0<MultiprecisionReal>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);
template ContinuedResponse nevanlinna_chi0<MultiprecisionReal>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);

template ContinuedResponse continued_chi0<MultiprecisionReal>(const ModelParameters&, double, double, int,
                                                              std::span<const std::complex<double>>, const ContinuationProgress&);
template ContinuedResponse nevanlinna_chi0<MultiprecisionReal>(const ModelParameters&, double, double, int,
                                                               std::span<const std::complex<double>>, const ContinuationProgress&);

ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  int precision_bits, std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  // check_continuation_precision runs before either branch, ahead of any scope or conversion.
  check_continuation_precision("lindhard::nevanlinna_chi0", precision_bits);
  if (precision_bits == 53 || precision_bits == 64) {
    return nevanlinna_chi0_builtin(parameters, qx, qy, n_points, precision_bits, w, progress);
  }
  // Sets this thread's working precision to precision_bits until return or exception. Every
  // MultiprecisionReal made from a double inside the template, and pi and epsilon, then take that
  // many bits.
  const WorkingPrecision scope(precision_bits);
  return nevanlinna_chi0<MultiprecisionReal>(parameters, qx, qy, n_points, w, progress);
}

ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                 int precision_bits, std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  check_continuation_precision("lindhard::continued_chi0", precision_bits);
  if (precision_bits == 53 || precision_bits == 64) {
    return continued_chi0_builtin(parameters, qx, qy, n_points, precision_bits, w, progress);
  }
  const WorkingPrecision scope(precision_bits);
  return continued_chi0<MultiprecisionReal>(parameters, qx, qy, n_points, w, progress);
}

ContinuedResponse continued_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  int precision_bits, std::span<const std::complex<double>> w) {
  return continued_chi0(parameters, qx, qy, n_points, precision_bits, w, ContinuationProgress{});
}

ContinuedResponse nevanlinna_chi0(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  int precision_bits, std::span<const std::complex<double>> w) {
  return nevanlinna_chi0(parameters, qx, qy, n_points, precision_bits, w, ContinuationProgress{});
}

}  // namespace lindhard
