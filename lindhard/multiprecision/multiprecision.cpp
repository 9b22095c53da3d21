/*
 * Implements MultiprecisionReal over an MPFR mpfr_t, with a thread-local working precision that
 * WorkingPrecision sets and restores. Values made from numbers, pi and epsilon take the working
 * precision, and copies and unary functions keep their operand's. Binary operations, atan2 and
 * hypot take the larger of the two. A move leaves a null limb pointer, which the destructor and
 * copy assignment check before touching the value.
 */
#include <lindhard/multiprecision/multiprecision.hpp>

#include <cstdlib>
#include <stdexcept>

namespace lindhard {

namespace {

// Thread-local, so a WorkingPrecision on one thread never changes another's. The default of 53
// matches double's significand, so a double converts without rounding.
thread_local int working_bits = 53;

// A moved-from value owns no limbs; it may only be destroyed or assigned to.
bool owns_limbs(const __mpfr_struct* v) { return v->_mpfr_d != nullptr; }

}  // namespace

// Every allocating constructor funnels here; mpfr_init2 allocates limbs for exactly this many bits
// and leaves the value NaN until it is set.
MultiprecisionReal::MultiprecisionReal(Uninitialised, mpfr_prec_t precision) { mpfr_init2(value_, precision); }

// Takes the working precision rather than 53. Under a 64-bit scope a double still converts
// exactly, but under a 20-bit scope it rounds to nearest.
MultiprecisionReal::MultiprecisionReal(double x) : MultiprecisionReal(Uninitialised{}, working_bits) {
  mpfr_set_d(value_, x, MPFR_RNDN);
}

MultiprecisionReal::MultiprecisionReal(long double x) : MultiprecisionReal(Uninitialised{}, working_bits) {
  mpfr_set_ld(value_, x, MPFR_RNDN);
}

MultiprecisionReal::MultiprecisionReal(const MultiprecisionReal& other)
    : MultiprecisionReal(Uninitialised{}, mpfr_get_prec(other.value_)) {
  mpfr_set(value_, other.value_, MPFR_RNDN);
}

// Takes the limbs without allocating. Nulling other's _mpfr_d is what marks it moved-from, so its
// destructor skips mpfr_clear.
MultiprecisionReal::MultiprecisionReal(MultiprecisionReal&& other) noexcept {
  value_[0] = other.value_[0];
  other.value_->_mpfr_d = nullptr;
}

MultiprecisionReal& MultiprecisionReal::operator=(const MultiprecisionReal& other) {
  if (this == &other) return *this;
  // A moved-from target has no limbs to resize, so it is re-initialised at the source's precision.
  if (!owns_limbs(value_)) {
    mpfr_init2(value_, mpfr_get_prec(other.value_));
  } else if (mpfr_get_prec(value_) != mpfr_get_prec(other.value_)) {
    // mpfr_set_prec discards the old value, which is overwritten next anyway; with the precisions
    // now equal, the following mpfr_set is exact.
    mpfr_set_prec(value_, mpfr_get_prec(other.value_));
  }
  mpfr_set(value_, other.value_, MPFR_RNDN);
  return *this;
}

MultiprecisionReal& MultiprecisionReal::operator=(MultiprecisionReal&& other) noexcept {
  if (this != &other) {
    __mpfr_struct held = value_[0];
    value_[0] = other.value_[0];
    other.value_[0] = held;  // the old limbs, freed by other's destructor
  }
  return *this;
}

MultiprecisionReal::~MultiprecisionReal() {
  if (owns_limbs(value_)) mpfr_clear(value_);
}

std::string MultiprecisionReal::to_string() const {
  if (mpfr_nan_p(value_)) return "nan";
  if (mpfr_inf_p(value_)) return mpfr_signbit(value_) ? "-inf" : "inf";
  // Digits that identify the value uniquely at its precision.
  const auto digits = mpfr_get_str_ndigits(10, mpfr_get_prec(value_));
  char* text = nullptr;
  // mpfr_get_str_ndigits gives the digit count that round-trips, 17 for 53 bits. One digit stands
  // before the point, so the format asks for 16 after it.
  mpfr_asprintf(&text, "%.*Re", static_cast<int>(digits) - 1, value_);
  std::string result(text);
  mpfr_free_str(text);
  return result;
}

// Each operator gets four overloads and a compound form. An rvalue operand lends its limbs only
// when its precision is at least the other's, so the result keeps the larger precision. A 128-bit
// temporary plus a 53-bit value computes in place at 128 bits. A 53-bit temporary plus a 128-bit
// value falls back to the const overload, which allocates 128 bits. A narrower left side of a
// compound assignment is widened by assigning the wider result, since assignment takes the
// source's precision.
#define LINDHARD_MP_BINARY(op, assign_op, mpfr_fn)                                                            \
  MultiprecisionReal operator op(const MultiprecisionReal& a, const MultiprecisionReal& b) {                   \
    MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, MultiprecisionReal::result_precision(a, b));     \
    mpfr_fn(r.value_, a.value_, b.value_, MPFR_RNDN);                                                          \
    return r;                                                                                                   \
  }                                                                                                             \
  MultiprecisionReal operator op(MultiprecisionReal&& a, const MultiprecisionReal& b) {                        \
    if (mpfr_get_prec(a.value_) < mpfr_get_prec(b.value_)) return static_cast<const MultiprecisionReal&>(a) op b; \
    mpfr_fn(a.value_, a.value_, b.value_, MPFR_RNDN);                                                          \
    return std::move(a);                                                                                        \
  }                                                                                                             \
  MultiprecisionReal operator op(const MultiprecisionReal& a, MultiprecisionReal&& b) {                        \
    if (mpfr_get_prec(b.value_) < mpfr_get_prec(a.value_)) return a op static_cast<const MultiprecisionReal&>(b); \
    mpfr_fn(b.value_, a.value_, b.value_, MPFR_RNDN);                                                          \
    return std::move(b);                                                                                        \
  }                                                                                                             \
  MultiprecisionReal operator op(MultiprecisionReal&& a, MultiprecisionReal&& b) {                             \
    return std::move(a) op static_cast<const MultiprecisionReal&>(b);                                           \
  }                                                                                                             \
  MultiprecisionReal& MultiprecisionReal::operator assign_op(const MultiprecisionReal& b) {                    \
    if (mpfr_get_prec(value_) < mpfr_get_prec(b.value_)) return *this = *this op b;                            \
    mpfr_fn(value_, value_, b.value_, MPFR_RNDN);                                                              \
    return *this;                                                                                               \
  }

LINDHARD_MP_BINARY(+, +=, mpfr_add)
LINDHARD_MP_BINARY(-, -=, mpfr_sub)
LINDHARD_MP_BINARY(*, *=, mpfr_mul)
LINDHARD_MP_BINARY(/, /=, mpfr_div)
#undef LINDHARD_MP_BINARY

MultiprecisionReal operator-(MultiprecisionReal&& a) {
  mpfr_neg(a.value_, a.value_, MPFR_RNDN);
  return std::move(a);
}

MultiprecisionReal operator-(const MultiprecisionReal& a) {
  MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, mpfr_get_prec(a.value_));
  mpfr_neg(r.value_, a.value_, MPFR_RNDN);
  return r;
}

#define LINDHARD_MP_UNARY(name, mpfr_fn)                                         \
  MultiprecisionReal name(const MultiprecisionReal& a) {                         \
    MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, mpfr_get_prec(a.value_)); \
    mpfr_fn(r.value_, a.value_, MPFR_RNDN);                                      \
    return r;                                                                    \
  }

LINDHARD_MP_UNARY(abs, mpfr_abs)
LINDHARD_MP_UNARY(sqrt, mpfr_sqrt)
LINDHARD_MP_UNARY(exp, mpfr_exp)
LINDHARD_MP_UNARY(cos, mpfr_cos)
LINDHARD_MP_UNARY(sin, mpfr_sin)
#undef LINDHARD_MP_UNARY

MultiprecisionReal atan2(const MultiprecisionReal& y, const MultiprecisionReal& x) {
  MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, MultiprecisionReal::result_precision(y, x));
  mpfr_atan2(r.value_, y.value_, x.value_, MPFR_RNDN);
  return r;
}

MultiprecisionReal hypot(const MultiprecisionReal& a, const MultiprecisionReal& b) {
  MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, MultiprecisionReal::result_precision(a, b));
  mpfr_hypot(r.value_, a.value_, b.value_, MPFR_RNDN);
  return r;
}

MultiprecisionReal ldexp(const MultiprecisionReal& a, int e) {
  MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, mpfr_get_prec(a.value_));
  // Multiplying by 2^e changes only the exponent, so the result is exact unless it overflows or
  // underflows.
  mpfr_mul_2si(r.value_, a.value_, e, MPFR_RNDN);
  return r;
}

MultiprecisionReal MultiprecisionReal::pi() {
  // Made at the working precision, not at any value's, so pi follows the current scope.
  MultiprecisionReal r(Uninitialised{}, working_bits);
  mpfr_const_pi(r.value_, MPFR_RNDN);
  return r;
}

MultiprecisionReal MultiprecisionReal::epsilon() {
  MultiprecisionReal r(Uninitialised{}, working_bits);
  // Sets 1 times 2^(1 - bits); at 53 bits this is 2^-52, double's epsilon.
  mpfr_set_ui_2exp(r.value_, 1, 1 - working_bits, MPFR_RNDN);
  return r;
}

MultiprecisionReal epsilon_like(const MultiprecisionReal& x) {
  MultiprecisionReal r(MultiprecisionReal::Uninitialised{}, mpfr_get_prec(x.value_));
  mpfr_set_ui_2exp(r.value_, 1, 1 - mpfr_get_prec(x.value_), MPFR_RNDN);
  return r;
}

int MultiprecisionReal::working_precision() { return working_bits; }

// previous_ is saved first, but working_bits changes only after the range check. A rejected
// precision therefore leaves the thread's setting untouched, and no destructor runs for the object
// whose constructor threw.
WorkingPrecision::WorkingPrecision(int bits) : previous_(working_bits) {
  if (bits < MultiprecisionReal::min_precision || bits > MultiprecisionReal::max_precision) {
    throw std::invalid_argument("lindhard::WorkingPrecision: precision " + std::to_string(bits) +
                                " bits is outside [" + std::to_string(MultiprecisionReal::min_precision) + ", " +
                                std::to_string(MultiprecisionReal::max_precision) + "]");
  }
  working_bits = bits;
}

// Restoring the saved value makes nested scopes unwind in the reverse order of their creation.
WorkingPrecision::~WorkingPrecision() { working_bits = previous_; }

}  // namespace lindhard
