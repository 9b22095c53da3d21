// A real number of run-time precision in bits, over MPFR, for the templates
// that are written once over the number type (the continued fraction, the
// lattice sum). Part of the separate target lindhard::multiprecision, which
// needs MPFR; the core library does not.
//
// Why MPFR directly rather than Boost.Multiprecision: Boost 1.74's cpp_bin_float
// fixes the precision at compile time, and its mpfr_float sets the precision
// in decimal digits (so 256 bits cannot be asked for exactly) and does not mix
// with std::complex without casts. This wrapper is thin enough to be as fast
// or faster (measured in docs/continuation.md) and gives exact bit counts.
//
// Precision: every value carries its own. A value made from nothing, an int or
// a double takes the thread's working precision (set by WorkingPrecision, 53
// bits by default, so a double converts exactly); the result of an operation
// takes the larger precision of its operands; assignment takes the source's
// value and precision. Every operation rounds to nearest, as MPFR does.
#pragma once

#include <mpfr.h>

#include <string>
#include <utility>

namespace lindhard {

class MultiprecisionReal {
 public:
  // The range of precisions in bits this library accepts.
  static constexpr int min_precision = 2;
  static constexpr int max_precision = 1 << 16;

  MultiprecisionReal() : MultiprecisionReal(0.0) {}
  MultiprecisionReal(double x);  // NOLINT: implicit, like a built-in floating type
  MultiprecisionReal(int x) : MultiprecisionReal(static_cast<double>(x)) {}
  MultiprecisionReal(long double x);
  MultiprecisionReal(const MultiprecisionReal& other);
  MultiprecisionReal(MultiprecisionReal&& other) noexcept;
  MultiprecisionReal& operator=(const MultiprecisionReal& other);
  MultiprecisionReal& operator=(MultiprecisionReal&& other) noexcept;
  ~MultiprecisionReal();

  [[nodiscard]] int precision() const { return static_cast<int>(mpfr_get_prec(value_)); }
  // Rounded to nearest.
  [[nodiscard]] double to_double() const { return mpfr_get_d(value_, MPFR_RNDN); }
  [[nodiscard]] long double to_long_double() const { return mpfr_get_ld(value_, MPFR_RNDN); }
  explicit operator double() const { return to_double(); }
  explicit operator long double() const { return to_long_double(); }
  // Decimal scientific notation with enough digits to give the value back
  // exactly at its precision ("nan", "inf", "-inf" for those).
  [[nodiscard]] std::string to_string() const;

  MultiprecisionReal& operator+=(const MultiprecisionReal& b);
  MultiprecisionReal& operator-=(const MultiprecisionReal& b);
  MultiprecisionReal& operator*=(const MultiprecisionReal& b);
  MultiprecisionReal& operator/=(const MultiprecisionReal& b);

  friend MultiprecisionReal operator+(const MultiprecisionReal& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator-(const MultiprecisionReal& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator*(const MultiprecisionReal& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator/(const MultiprecisionReal& a, const MultiprecisionReal& b);
  // Temporaries lend their limbs to the result: a chain of operations
  // allocates once, not once per step.
  friend MultiprecisionReal operator+(MultiprecisionReal&& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator-(MultiprecisionReal&& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator*(MultiprecisionReal&& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator/(MultiprecisionReal&& a, const MultiprecisionReal& b);
  friend MultiprecisionReal operator+(const MultiprecisionReal& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator-(const MultiprecisionReal& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator*(const MultiprecisionReal& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator/(const MultiprecisionReal& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator+(MultiprecisionReal&& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator-(MultiprecisionReal&& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator*(MultiprecisionReal&& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator/(MultiprecisionReal&& a, MultiprecisionReal&& b);
  friend MultiprecisionReal operator-(const MultiprecisionReal& a);
  friend MultiprecisionReal operator-(MultiprecisionReal&& a);
  friend MultiprecisionReal operator+(const MultiprecisionReal& a) { return a; }

  friend bool operator==(const MultiprecisionReal& a, const MultiprecisionReal& b) {
    return mpfr_equal_p(a.value_, b.value_) != 0;
  }
  friend bool operator!=(const MultiprecisionReal& a, const MultiprecisionReal& b) { return !(a == b); }
  friend bool operator<(const MultiprecisionReal& a, const MultiprecisionReal& b) {
    return mpfr_less_p(a.value_, b.value_) != 0;
  }
  friend bool operator>(const MultiprecisionReal& a, const MultiprecisionReal& b) { return b < a; }
  friend bool operator<=(const MultiprecisionReal& a, const MultiprecisionReal& b) {
    return mpfr_lessequal_p(a.value_, b.value_) != 0;
  }
  friend bool operator>=(const MultiprecisionReal& a, const MultiprecisionReal& b) { return b <= a; }

  // Found by argument-dependent lookup from the generic code.
  friend MultiprecisionReal abs(const MultiprecisionReal& a);
  friend MultiprecisionReal sqrt(const MultiprecisionReal& a);
  friend MultiprecisionReal exp(const MultiprecisionReal& a);
  friend MultiprecisionReal cos(const MultiprecisionReal& a);
  friend MultiprecisionReal sin(const MultiprecisionReal& a);
  friend MultiprecisionReal atan2(const MultiprecisionReal& y, const MultiprecisionReal& x);
  friend MultiprecisionReal hypot(const MultiprecisionReal& a, const MultiprecisionReal& b);
  friend MultiprecisionReal ldexp(const MultiprecisionReal& a, int e);
  friend bool isfinite(const MultiprecisionReal& a) { return mpfr_number_p(a.value_) != 0; }
  friend bool isnan(const MultiprecisionReal& a) { return mpfr_nan_p(a.value_) != 0; }
  friend bool signbit(const MultiprecisionReal& a) { return mpfr_signbit(a.value_) != 0; }

  // 2^(1 - precision of x): the precision's epsilon, for generic code.
  friend MultiprecisionReal epsilon_like(const MultiprecisionReal& x);

  // pi at the working precision.
  [[nodiscard]] static MultiprecisionReal pi();
  // 2^(1 - precision): the spacing of values just above 1, the precision's epsilon.
  [[nodiscard]] static MultiprecisionReal epsilon();

  // The working precision of the calling thread, in bits.
  [[nodiscard]] static int working_precision();

  [[nodiscard]] mpfr_srcptr get() const { return value_; }

 private:
  struct Uninitialised {};
  MultiprecisionReal(Uninitialised, mpfr_prec_t precision);
  static mpfr_prec_t result_precision(const MultiprecisionReal& a, const MultiprecisionReal& b) {
    return mpfr_get_prec(a.value_) > mpfr_get_prec(b.value_) ? mpfr_get_prec(a.value_) : mpfr_get_prec(b.value_);
  }
  friend class WorkingPrecision;

  mpfr_t value_;
};

// Sets the calling thread's working precision for its lifetime and restores
// the previous one on exit. std::invalid_argument for bits outside
// [MultiprecisionReal::min_precision, MultiprecisionReal::max_precision].
class WorkingPrecision {
 public:
  explicit WorkingPrecision(int bits);
  ~WorkingPrecision();
  WorkingPrecision(const WorkingPrecision&) = delete;
  WorkingPrecision& operator=(const WorkingPrecision&) = delete;

 private:
  int previous_;
};

}  // namespace lindhard
