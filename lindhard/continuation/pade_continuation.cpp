/*
 * Forwards every call to one model object chosen at construction. The data constructor picks
 * FittedPade over double or long double by the precision in bits, and the other constructor adopts
 * a model that a library built itself. Every accessor dereferences model_, so the object must hold
 * a model: it must not be moved from or built from a null pointer.
 */
#include <lindhard/continuation/pade_continuation.hpp>

#include <stdexcept>
#include <string>

#include <lindhard/continuation/pade_continuation_model.hpp>

namespace lindhard {

PadeContinuation::PadeContinuation(std::span<const std::complex<double>> points,
                                   std::span<const std::complex<double>> values, int precision_bits) {
  // The range check comes first so its message differs from the one for an in-range precision. For
  // example, 40 bits is out of range, while 100 bits is in range but not built in.
  if (precision_bits < min_precision || precision_bits > max_precision) {
    throw std::invalid_argument("lindhard::PadeContinuation: precision " + std::to_string(precision_bits) +
                                " bits is outside [" + std::to_string(min_precision) + ", " +
                                std::to_string(max_precision) + "]");
  }
  // Only exactly 53 or 64 selects a built-in type; 54 through 63 throw below.
  if (precision_bits == 53) {
    model_ = std::make_unique<FittedPade<double>>(points, values, precision_bits);
  } else if (precision_bits == 64) {
    model_ = std::make_unique<FittedPade<long double>>(points, values, precision_bits);
  } else {
    throw std::invalid_argument(
        "lindhard::PadeContinuation: precision " + std::to_string(precision_bits) +
        " bits needs MPFR: 53 (double) and 64 (long double) are built in; more comes with lindhard::multiprecision "
        "(install MPFR, Debian: libmpfr-dev, configure with -DLINDHARD_MULTIPRECISION=ON, and make the fraction "
        "with pade_continuation() of <lindhard/multiprecision/pade.hpp>)");
  }
}

PadeContinuation::PadeContinuation(std::unique_ptr<Model> model) : model_(std::move(model)) {}

PadeContinuation::~PadeContinuation() = default;
PadeContinuation::PadeContinuation(PadeContinuation&&) noexcept = default;
PadeContinuation& PadeContinuation::operator=(PadeContinuation&&) noexcept = default;

int PadeContinuation::precision() const { return model_->precision(); }
std::size_t PadeContinuation::size() const { return model_->size(); }
std::vector<std::complex<double>> PadeContinuation::coefficients() const { return model_->coefficients(); }
std::string PadeContinuation::coefficient_text(std::size_t k) const { return model_->coefficient_text(k); }
std::complex<double> PadeContinuation::operator()(std::complex<double> w) const { return model_->at(w); }

void PadeContinuation::evaluate(std::span<const std::complex<double>> w, std::span<std::complex<double>> out) const {
  if (w.size() != out.size()) {
    throw std::invalid_argument("lindhard::PadeContinuation::evaluate: " + std::to_string(w.size()) +
                                " frequencies but room for " + std::to_string(out.size()) + " values");
  }
  // The sizes are checked before any write, so on a mismatch out is left untouched. Each w[i] is
  // evaluated and rounded to double on its own.
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = model_->at(w[i]);
}

std::vector<std::complex<double>> PadeContinuation::poles() const { return model_->poles(); }
std::vector<std::complex<double>> PadeContinuation::residues() const { return model_->residues(); }

}  // namespace lindhard
