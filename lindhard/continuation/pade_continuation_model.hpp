// FittedPade<Real, Scope>: PadeContinuation's model over one number type,
// written once for the built-in types (continuation/pade_continuation.cpp)
// and for a library that adds one (lindhard::multiprecision, for
// MultiprecisionReal). Real behaves like a floating-point type (as
// PadeFraction<Real> asks); a class type also has x.to_string() giving every
// digit. Scope is constructed from the precision in bits around every step
// that makes numbers (data, w, constants), so that a type whose precision is
// a thread's setting makes them at the fraction's: lindhard::WorkingPrecision
// for MultiprecisionReal, NoPrecisionScope for the built-in types.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <lindhard/continuation/pade_continuation.hpp>
#include <lindhard/continuation/pade_fraction.hpp>

namespace lindhard {

struct NoPrecisionScope {
  explicit NoPrecisionScope(int) {}
};

template <class Real, class Scope = NoPrecisionScope>
class FittedPade final : public PadeContinuation::Model {
 public:
  using complex = std::complex<Real>;
  FittedPade(std::span<const std::complex<double>> points, std::span<const std::complex<double>> values, int bits)
      : bits_(bits), fraction_(make(points, values, bits)) {}

  int precision() const override { return bits_; }
  std::size_t size() const override { return fraction_.points().size(); }

  std::vector<std::complex<double>> coefficients() const override {
    std::vector<std::complex<double>> out;
    for (const complex& a : fraction_.coefficients()) out.push_back(to_double(a));
    return out;
  }

  std::string coefficient_text(std::size_t k) const override {
    const auto a = fraction_.coefficients();
    if (k >= a.size()) {
      throw std::invalid_argument("lindhard::PadeContinuation::coefficient_text: index " + std::to_string(k) +
                                  " is not below the coefficient count " + std::to_string(a.size()));
    }
    return text(a[k].real()) + " " + text(a[k].imag());
  }

  std::complex<double> at(std::complex<double> w) const override {
    const Scope scope(bits_);
    return to_double(fraction_(complex(Real(w.real()), Real(w.imag()))));
  }

  std::vector<std::complex<double>> poles() const override {
    const Scope scope(bits_);
    std::vector<std::complex<double>> out;
    for (const complex& p : fraction_.poles()) out.push_back(to_double(p));
    return out;
  }

  std::vector<std::complex<double>> residues() const override {
    const Scope scope(bits_);
    const auto poles = fraction_.poles();
    std::vector<std::complex<double>> out;
    for (const complex& r : fraction_.residues(poles)) out.push_back(to_double(r));
    return out;
  }

 private:
  static std::complex<double> to_double(const complex& v) {
    return {static_cast<double>(v.real()), static_cast<double>(v.imag())};
  }

  static std::string text(const Real& x) {
    if constexpr (std::is_same_v<Real, double>) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", x);
      return buffer;
    } else if constexpr (std::is_same_v<Real, long double>) {
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "%.21Lg", x);
      return buffer;
    } else {
      return x.to_string();
    }
  }

  static PadeFraction<Real> make(std::span<const std::complex<double>> points,
                                 std::span<const std::complex<double>> values, int bits) {
    const Scope scope(bits);
    std::vector<complex> z, u;
    for (const auto& p : points) z.emplace_back(Real(p.real()), Real(p.imag()));
    for (const auto& v : values) u.emplace_back(Real(v.real()), Real(v.imag()));
    return PadeFraction<Real>(z, u);
  }

  int bits_;
  PadeFraction<Real> fraction_;
};

}  // namespace lindhard
