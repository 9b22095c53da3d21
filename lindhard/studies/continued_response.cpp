/*
 * Compiles the double and long double instances of continued_chi0 and nevanlinna_chi0 from the
 * definition header, the ones continued_response.hpp declares as extern templates, so other
 * translation units link against these. The _builtin entry points take a precision in bits, check
 * it against the common range and choose the instance: 53 bits is double, 64 is long double. Any
 * other precision in range is refused with a message pointing to the MPFR build, since only these
 * two types are compiled here. The overloads without progress forward an empty
 * ContinuationProgress, which the definitions test before each call.
 */
#include <lindhard/studies/continued_response.hpp>

#include <stdexcept>
#include <string>

#include <lindhard/studies/continued_response_definition.hpp>

namespace lindhard {

// Each of the eight extern template declarations in the header needs one of these explicit
// instantiations, since callers that see the extern declaration do not instantiate the template
// themselves.
template ContinuedResponse continued_chi0<double>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);
template ContinuedResponse continued_chi0<long double>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);
template ContinuedResponse nevanlinna_chi0<double>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);
template ContinuedResponse nevanlinna_chi0<long double>(const ModelParameters&, double, double, int,
                                   std::span<const std::complex<double>>);

// The overloads that take progress are separate function templates, so they need their own
// instances alongside the four above.
template ContinuedResponse continued_chi0<double>(const ModelParameters&, double, double, int,
                                                  std::span<const std::complex<double>>, const ContinuationProgress&);
template ContinuedResponse continued_chi0<long double>(const ModelParameters&, double, double, int,
                                                       std::span<const std::complex<double>>, const ContinuationProgress&);

template ContinuedResponse nevanlinna_chi0<double>(const ModelParameters&, double, double, int,
                                                   std::span<const std::complex<double>>, const ContinuationProgress&);
template ContinuedResponse nevanlinna_chi0<long double>(const ModelParameters&, double, double, int,
                                                        std::span<const std::complex<double>>, const ContinuationProgress&);

void check_continuation_precision(const char* where, int bits) {
  // Inclusive on both ends: 53 and 4096 pass, 52 and 4097 throw.
  if (bits < CONTINUATION_MIN_PRECISION || bits > CONTINUATION_MAX_PRECISION) {
    throw std::invalid_argument(std::string(where) + ": precision_bits = " + std::to_string(bits) +
                                " is outside " + std::to_string(CONTINUATION_MIN_PRECISION) + " .. " +
                                std::to_string(CONTINUATION_MAX_PRECISION));
  }
}

ContinuedResponse continued_chi0_builtin(const ModelParameters& parameters, double qx, double qy, int n_points,
                                         int precision_bits, std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  const char* where = "lindhard::continued_chi0";
  // The range check comes first, so 5000 is reported as outside 53 .. 4096 rather than as needing
  // MPFR.
  check_continuation_precision(where, precision_bits);
  // On a platform where long double is double, 64 still selects long double, and
  // result.precision_bits then reports 53, because it is taken from the type's own digits.
  if (precision_bits == 53) return continued_chi0<double>(parameters, qx, qy, n_points, w, progress);
  if (precision_bits == 64) return continued_chi0<long double>(parameters, qx, qy, n_points, w, progress);
  // Reached only by an in-range precision other than 53 and 64; for example 128 passes the range
  // check and ends here.
  throw std::invalid_argument(std::string(where) + ": precision_bits = " + std::to_string(precision_bits) +
                              " needs MPFR, which is not built in here: without it the precision is 53 (double) "
                              "or 64 (long double); lindhard::multiprecision's continued_chi0 takes up to " +
                              std::to_string(CONTINUATION_MAX_PRECISION) +
                              " (install MPFR, Debian: libmpfr-dev, and configure with -DLINDHARD_MULTIPRECISION=ON)");
}

ContinuedResponse nevanlinna_chi0_builtin(const ModelParameters& parameters, double qx, double qy, int n_points,
                                          int precision_bits, std::span<const std::complex<double>> w, const ContinuationProgress& progress) {
  const char* where = "lindhard::nevanlinna_chi0";
  // Same order as continued_chi0_builtin: range first, then the two built-in types, then the MPFR
  // message.
  check_continuation_precision(where, precision_bits);
  if (precision_bits == 53) return nevanlinna_chi0<double>(parameters, qx, qy, n_points, w, progress);
  if (precision_bits == 64) return nevanlinna_chi0<long double>(parameters, qx, qy, n_points, w, progress);
  throw std::invalid_argument(std::string(where) + ": precision_bits = " + std::to_string(precision_bits) +
                              " needs MPFR, which is not built in here: without it the precision is 53 (double) "
                              "or 64 (long double); lindhard::multiprecision's nevanlinna_chi0 takes up to " +
                              std::to_string(CONTINUATION_MAX_PRECISION));
}

ContinuedResponse continued_chi0_builtin(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  int precision_bits, std::span<const std::complex<double>> w) {
  // An empty std::function fails the definitions' if (progress) test, so no callback is made and
  // no work is abandoned.
  return continued_chi0_builtin(parameters, qx, qy, n_points, precision_bits, w, ContinuationProgress{});
}

ContinuedResponse nevanlinna_chi0_builtin(const ModelParameters& parameters, double qx, double qy, int n_points,
                                  int precision_bits, std::span<const std::complex<double>> w) {
  // Forwards like continued_chi0_builtin above, so both paths keep the same checks and error
  // messages.
  return nevanlinna_chi0_builtin(parameters, qx, qy, n_points, precision_bits, w, ContinuationProgress{});
}

}  // namespace lindhard
