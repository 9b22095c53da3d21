// TPSC's internals, for its own sources and tests only.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <lindhard/dlr/dlr.hpp>

namespace lindhard::tpsc_internal {

// A complex r x r matrix factorised once (LU with partial pivoting, scalar
// code in a fixed order) to fit many functions at the same nodes: fitting
// each function is backward stable, where a precomputed inverse applied to
// the values is not (the Matsubara interpolation's inverse has entries far
// larger than the coefficients of any physical function).
class NodeFit {
 public:
  NodeFit(const Dlr& basis, Statistics statistics, std::span<const long long> nodes);
  [[nodiscard]] std::size_t rank() const { return rank_; }
  // Values (dimensionless: the physical value over beta) in, coefficients out, in place.
  void solve(std::span<std::complex<double>> x) const;

 private:
  std::size_t rank_ = 0;
  std::vector<std::complex<double>> lu_;
  std::vector<std::size_t> pivots_;
};

// The root of f between low and high, where f changes sign once, to a few
// units in the last place: Brent's method (inverse quadratic interpolation
// guarded by bisection), which keeps the bracket; f(high) may be +inf.
[[nodiscard]] double find_root(const std::function<double(double)>& f, double low, double high);

// sum over pieces [b, e) of `count` items of piece(b, e), the pieces of 256
// items fixed whatever the thread count and added in their order, so the
// result has the same bits on any number of threads (0: the machine's).
[[nodiscard]] double chunked_sum(std::size_t count, int threads, const std::function<double(std::size_t, std::size_t)>& piece);

[[noreturn]] void fail(const std::string& what);

}  // namespace lindhard::tpsc_internal
