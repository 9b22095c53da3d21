#include <lindhard/multiprecision/pade.hpp>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace lindhard {

template class PadeFraction<MultiprecisionReal>;

namespace {

template <class Real>
std::complex<double> to_double(const std::complex<Real>& v) {
  return {static_cast<double>(v.real()), static_cast<double>(v.imag())};
}

std::string text(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", x);
  return buffer;
}
std::string text(long double x) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", x);
  return buffer;
}
std::string text(const MultiprecisionReal& x) { return x.to_string(); }

}  // namespace

struct PadeContinuation::Model {
  virtual ~Model() = default;
  virtual int precision() const = 0;
  virtual std::size_t size() const = 0;
  virtual std::vector<std::complex<double>> coefficients() const = 0;
  virtual std::string coefficient_text(std::size_t k) const = 0;
  virtual std::complex<double> at(std::complex<double> w) const = 0;
  virtual std::vector<std::complex<double>> poles() const = 0;
  virtual std::vector<std::complex<double>> residues() const = 0;
};

namespace {

// The working precision is set around every step that makes numbers, so that
// data and w convert at it and constants are made at it.
template <class Real>
class Fitted final : public PadeContinuation::Model {
 public:
  using complex = std::complex<Real>;
  Fitted(std::span<const std::complex<double>> points, std::span<const std::complex<double>> values, int bits)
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
    const Precision scope(bits_);
    return to_double(fraction_(complex(Real(w.real()), Real(w.imag()))));
  }

  std::vector<std::complex<double>> poles() const override {
    const Precision scope(bits_);
    std::vector<std::complex<double>> out;
    for (const complex& p : fraction_.poles()) out.push_back(to_double(p));
    return out;
  }

  std::vector<std::complex<double>> residues() const override {
    const Precision scope(bits_);
    const auto poles = fraction_.poles();
    std::vector<std::complex<double>> out;
    for (const complex& r : fraction_.residues(poles)) out.push_back(to_double(r));
    return out;
  }

 private:
  // WorkingPrecision for the multiprecision type, nothing for the others.
  struct Precision {
    explicit Precision(int bits) {
      if constexpr (std::is_same_v<Real, MultiprecisionReal>) scope.emplace(bits);
    }
    std::optional<WorkingPrecision> scope;
  };

  static PadeFraction<Real> make(std::span<const std::complex<double>> points,
                                 std::span<const std::complex<double>> values, int bits) {
    const Precision scope(bits);
    std::vector<complex> z, u;
    for (const auto& p : points) z.emplace_back(Real(p.real()), Real(p.imag()));
    for (const auto& v : values) u.emplace_back(Real(v.real()), Real(v.imag()));
    return PadeFraction<Real>(z, u);
  }

  int bits_;
  PadeFraction<Real> fraction_;
};

}  // namespace

PadeContinuation::PadeContinuation(std::span<const std::complex<double>> points,
                                   std::span<const std::complex<double>> values, int precision_bits) {
  if (precision_bits < min_precision || precision_bits > max_precision) {
    throw std::invalid_argument("lindhard::PadeContinuation: precision " + std::to_string(precision_bits) +
                                " bits is outside [" + std::to_string(min_precision) + ", " +
                                std::to_string(max_precision) + "]");
  }
  if (precision_bits == 53) {
    model_ = std::make_unique<Fitted<double>>(points, values, precision_bits);
  } else if (precision_bits == 64) {
    model_ = std::make_unique<Fitted<long double>>(points, values, precision_bits);
  } else {
    model_ = std::make_unique<Fitted<MultiprecisionReal>>(points, values, precision_bits);
  }
}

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
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = model_->at(w[i]);
}

std::vector<std::complex<double>> PadeContinuation::poles() const { return model_->poles(); }
std::vector<std::complex<double>> PadeContinuation::residues() const { return model_->residues(); }

}  // namespace lindhard
