// The continued fraction in multiple precision, and PadeContinuation: one
// front end over double, long double and MultiprecisionReal chosen by a
// precision in bits, for callers that hold their data in double (the Python
// module and the command line stand on it). Part of lindhard::multiprecision.
#pragma once

#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/multiprecision/multiprecision.hpp>

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lindhard {

extern template class PadeFraction<MultiprecisionReal>;

// The fraction through (points[k], values[k]) computed in precision_bits:
// 53 is double, 64 is long double (x87 extended), any other value in
// [min_precision, max_precision] is MultiprecisionReal with that many bits.
// The data are converted exactly. Errors are those of PadeFraction, plus
// std::invalid_argument for a precision out of range; all results are rounded
// to double, except coefficient_text, which gives every digit.
class PadeContinuation {
 public:
  static constexpr int min_precision = 53;
  static constexpr int max_precision = 4096;

  PadeContinuation(std::span<const std::complex<double>> points, std::span<const std::complex<double>> values,
                   int precision_bits = 53);
  ~PadeContinuation();
  PadeContinuation(PadeContinuation&&) noexcept;
  PadeContinuation& operator=(PadeContinuation&&) noexcept;

  [[nodiscard]] int precision() const;
  // Number of points fitted; coefficients() may be shorter (see PadeFraction).
  [[nodiscard]] std::size_t size() const;

  [[nodiscard]] std::vector<std::complex<double>> coefficients() const;
  // Coefficient k as "re im", each in decimal scientific notation with enough
  // digits to give the value back exactly at the working precision.
  [[nodiscard]] std::string coefficient_text(std::size_t k) const;

  // The fraction at w, evaluated in the working precision, rounded to double.
  [[nodiscard]] std::complex<double> operator()(std::complex<double> w) const;
  // The same at every w[i] into out[i]; std::invalid_argument if the sizes differ.
  void evaluate(std::span<const std::complex<double>> w, std::span<std::complex<double>> out) const;

  // Poles and the residues there (see PadeFraction::poles), computed in the
  // working precision.
  [[nodiscard]] std::vector<std::complex<double>> poles() const;
  [[nodiscard]] std::vector<std::complex<double>> residues() const;

  struct Model;  // the fraction in its number type; defined in the source only

 private:
  std::unique_ptr<Model> model_;
};

}  // namespace lindhard
