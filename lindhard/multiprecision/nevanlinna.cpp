/*
 * NevanlinnaContinuation hides the number type behind the abstract Model. The constructor checks
 * the precision and picks Interpolated over double at 53 bits, long double at 64 and
 * MultiprecisionReal otherwise. Interpolated converts the double data to that type and builds a
 * NevanlinnaInterpolation. It answers each point by evaluating a Weyl disk and rounding it back to
 * double. For MultiprecisionReal both steps run under a WorkingPrecision of the chosen bits, so
 * conversions and constants use it.
 */
#include <lindhard/multiprecision/nevanlinna.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace lindhard {

template class NevanlinnaInterpolation<MultiprecisionReal>;

// The interface the front end calls through; each concrete instance fixes one number type.
struct NevanlinnaContinuation::Model {
  virtual ~Model() = default;
  virtual int precision() const = 0;
  virtual std::size_t size() const = 0;
  virtual std::size_t levels() const = 0;
  virtual void at(std::complex<double> w, std::complex<double>& value, std::complex<double>& centre,
                  double& radius) const = 0;
};

namespace {

// The working precision is set around every step that makes numbers, so that
// data and w convert at it and constants are made at it.
template <class Real>
class Interpolated final : public NevanlinnaContinuation::Model {
 public:
  using complex = std::complex<Real>;
  // The interpolation is built in the initialiser list, inside make's own precision scope, so the
  // member is constructed from values already at the chosen precision.
  Interpolated(std::span<const std::complex<double>> points, std::span<const std::complex<double>> values,
               NevanlinnaStatistics statistics, int bits, std::span<const double> errors)
      : bits_(bits), interpolation_(make(points, values, statistics, bits, errors)) {}

  int precision() const override { return bits_; }
  std::size_t size() const override { return interpolation_.size(); }
  std::size_t levels() const override { return interpolation_.levels(); }

  void at(std::complex<double> w, std::complex<double>& value, std::complex<double>& centre,
          double& radius) const override {
    // Opened on each call, so w converts at bits_ even if the calling thread holds another working
    // precision.
    const Precision scope(bits_);
    const WeylDisk<Real> d = interpolation_.disk(complex(Real(w.real()), Real(w.imag())));
    value = {static_cast<double>(d.value.real()), static_cast<double>(d.value.imag())};
    centre = {static_cast<double>(d.centre.real()), static_cast<double>(d.centre.imag())};
    // A non-finite radius, NaN included, becomes infinity. Example: r = 1e-10 and |centre| = 1
    // give (1e-10 + 2^-53)(1 + 2^-51), about 1e-10 + 1.1e-16.
    const double r = static_cast<double>(d.radius);
    // Up by two ulps for the radius's own rounding, plus the centre's.
    radius = std::isfinite(r) ? (r + 0x1p-53 * std::abs(centre)) * (1 + 0x1p-51)
                              : std::numeric_limits<double>::infinity();
  }

 private:
  struct Precision {
    explicit Precision(int bits) {
      // WorkingPrecision matters only for MultiprecisionReal. For double and long double the
      // optional stays empty and the thread's setting is left alone.
      if constexpr (std::is_same_v<Real, MultiprecisionReal>) scope.emplace(bits);
    }
    std::optional<WorkingPrecision> scope;
  };

  static NevanlinnaInterpolation<Real> make(std::span<const std::complex<double>> points,
                                            std::span<const std::complex<double>> values,
                                            NevanlinnaStatistics statistics, int bits,
                                            std::span<const double> errors) {
    const Precision scope(bits);
    std::vector<complex> z, u;
    std::vector<Real> e;
    for (const auto& p : points) z.emplace_back(Real(p.real()), Real(p.imag()));
    for (const auto& v : values) {
      u.emplace_back(Real(v.real()), Real(v.imag()));
      // Without given bounds, each value gets 2^-53 |v|, computed in double and then converted;
      // |v| = 2 gives 2^-52.
      if (errors.empty()) e.push_back(Real(0x1p-53 * std::abs(v)));
    }
    for (const double x : errors) e.push_back(Real(x));
    // Given bounds must pair one to one with the values. The check follows conversion but comes
    // before any interpolation is built.
    if (!errors.empty() && errors.size() != values.size()) {
      throw std::invalid_argument("lindhard::NevanlinnaContinuation: got " + std::to_string(values.size()) +
                                  " values but " + std::to_string(errors.size()) + " error bounds");
    }
    return NevanlinnaInterpolation<Real>(z, u, e, statistics);
  }

  int bits_;
  NevanlinnaInterpolation<Real> interpolation_;
};

}  // namespace

NevanlinnaContinuation::NevanlinnaContinuation(std::span<const std::complex<double>> points,
                                               std::span<const std::complex<double>> values,
                                               NevanlinnaStatistics statistics, int precision_bits,
                                               std::span<const double> errors) {
  // Checked against 53 to 4096, so a precision below double's is rejected here even though
  // WorkingPrecision would accept it.
  if (precision_bits < min_precision || precision_bits > max_precision) {
    throw std::invalid_argument("lindhard::NevanlinnaContinuation: precision " + std::to_string(precision_bits) +
                                " bits is outside [" + std::to_string(min_precision) + ", " +
                                std::to_string(max_precision) + "]");
  }
  if (precision_bits == 53) {
    model_ = std::make_unique<Interpolated<double>>(points, values, statistics, precision_bits, errors);
  } else if (precision_bits == 64) {
    model_ = std::make_unique<Interpolated<long double>>(points, values, statistics, precision_bits, errors);
  } else {
    model_ = std::make_unique<Interpolated<MultiprecisionReal>>(points, values, statistics, precision_bits, errors);
  }
}

// Defaulted here, where Model is complete, because unique_ptr<Model> needs the complete type to
// destroy and move-assign it.
NevanlinnaContinuation::~NevanlinnaContinuation() = default;
NevanlinnaContinuation::NevanlinnaContinuation(NevanlinnaContinuation&&) noexcept = default;
NevanlinnaContinuation& NevanlinnaContinuation::operator=(NevanlinnaContinuation&&) noexcept = default;

int NevanlinnaContinuation::precision() const { return model_->precision(); }
std::size_t NevanlinnaContinuation::size() const { return model_->size(); }
std::size_t NevanlinnaContinuation::levels() const { return model_->levels(); }

void NevanlinnaContinuation::evaluate(std::span<const std::complex<double>> w, std::span<std::complex<double>> value,
                                      std::span<std::complex<double>> centre, std::span<double> radius) const {
  // All three outputs must match w in length; the check happens before any element is written.
  if (value.size() != w.size() || centre.size() != w.size() || radius.size() != w.size()) {
    throw std::invalid_argument("lindhard::NevanlinnaContinuation::evaluate: " + std::to_string(w.size()) +
                                " frequencies but room for " + std::to_string(value.size()) + ", " +
                                std::to_string(centre.size()) + " and " + std::to_string(radius.size()) +
                                " results");
  }
  // Points are evaluated one at a time, each under its own precision scope.
  for (std::size_t i = 0; i < w.size(); ++i) model_->at(w[i], value[i], centre[i], radius[i]);
}

}  // namespace lindhard
