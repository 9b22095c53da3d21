// PadeContinuation: one front end over the continued fraction in a number
// type chosen by a precision in bits, for callers that hold their data in
// double (the Python module and the command line stand on it). Built in: 53
// bits (double) and 64 (long double, x87 extended on x86). Every other
// precision up to max_precision is MultiprecisionReal, which
// lindhard::multiprecision (MPFR) adds through pade_continuation()
// (<lindhard/multiprecision/pade.hpp>): the same class, more precisions.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lindhard {

// The fraction through (points[k], values[k]) computed in a number type of
// precision() bits. The data are converted exactly. Errors are those of
// PadeFraction (continuation/pade_fraction.hpp); all results are rounded to
// double, except coefficient_text, which gives every digit.
class PadeContinuation {
 public:
  static constexpr int min_precision = 53;
  static constexpr int max_precision = 4096;

  // In precision_bits = 53 (double) or 64 (long double). Any other precision
  // throws std::invalid_argument: outside [min_precision, max_precision] as
  // out of range; inside, naming MPFR and how to build with it (without MPFR
  // the library has no such number type; with it, pade_continuation() of
  // <lindhard/multiprecision/pade.hpp> takes every precision).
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

  // The fraction in its number type, behind the class (FittedPade in
  // continuation/pade_continuation_model.hpp is the one implementation);
  // a library that adds a number type makes its model and hands it in.
  struct Model {
    virtual ~Model() = default;
    virtual int precision() const = 0;
    virtual std::size_t size() const = 0;
    virtual std::vector<std::complex<double>> coefficients() const = 0;
    virtual std::string coefficient_text(std::size_t k) const = 0;
    virtual std::complex<double> at(std::complex<double> w) const = 0;
    virtual std::vector<std::complex<double>> poles() const = 0;
    virtual std::vector<std::complex<double>> residues() const = 0;
  };
  explicit PadeContinuation(std::unique_ptr<Model> model);

 private:
  std::unique_ptr<Model> model_;
};

}  // namespace lindhard
