/*
 * Converts values between imaginary time and Matsubara frequency through a Dlr basis. Each
 * direction first fits the basis coefficients c to its input, then evaluates them on the other
 * grid. check refuses a bad beta, or an input whose length is not the basis rank, before anything
 * is computed.
 */
#include <lindhard/transforms/imaginary_time.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace lindhard {

namespace {

using complex = std::complex<double>;

void check(const char* function, const Dlr& basis, std::size_t values, double beta) {
  // A NaN beta fails beta > 0.0, since every comparison with NaN is false, and an infinite beta is
  // caught by isfinite.
  if (!(beta > 0.0) || !std::isfinite(beta))
    throw std::invalid_argument(std::string("lindhard::") + function + ": beta " + std::to_string(beta) +
                                " is not positive and finite");
  // Only the input length is tied to the rank; the output may have any length.
  if (values != basis.rank())
    throw std::invalid_argument(std::string("lindhard::") + function + ": " + std::to_string(values) +
                                " values for a basis of rank " + std::to_string(basis.rank()));
}

}  // namespace

void dlr_tau_to_freq(const Dlr& basis, std::span<const complex> tau_values, std::span<complex> freq_values,
                     double beta, Statistics statistics) {
  check("dlr_tau_to_freq", basis, tau_values.size(), beta);
  std::vector<complex> c(basis.rank());
  basis.fit_times(tau_values, c);
  // The basis's times are tau/beta, so integral_0^beta dtau carries beta.
  const long long half = (long long)(freq_values.size() / 2);
  // Frequency indices run from -half to size - 1 - half: 5 outputs give -2..2, and 4 give -2..1.
  for (std::size_t j = 0; j < freq_values.size(); ++j)
    freq_values[j] = beta * basis.evaluate_matsubara(statistics, c, (long long)j - half);
}

void dlr_freq_to_tau(const Dlr& basis, std::span<const complex> freq_values, std::span<complex> tau_values,
                     double beta, Statistics statistics) {
  check("dlr_freq_to_tau", basis, freq_values.size(), beta);
  std::vector<complex> scaled(freq_values.begin(), freq_values.end()), c(basis.rank());
  for (complex& v : scaled) v /= beta;
  // The input is taken to lie at the basis's own Matsubara nodes, in their order; only its length
  // is checked.
  basis.fit_matsubara(statistics, basis.matsubara_nodes(statistics), scaled, c);
  const std::size_t n = tau_values.size();
  // Times are the uniform fractions l/n of [0, 1), so beta itself is never reached; an empty
  // output writes nothing.
  for (std::size_t l = 0; l < n; ++l) tau_values[l] = basis.evaluate_time(c, double(l) / double(n));
}

}  // namespace lindhard
