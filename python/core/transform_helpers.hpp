// The copies and checks the transforms of lindhard._core share with the
// test-only module's raw routines (python/testing/), so that both refuse a
// shape or a sign alike.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>
#include <lindhard/transforms/typed.hpp>

#include "common.hpp"

namespace lindhard::python {

inline Direction direction_of(const char* function, int sign) {
  return checked_sign(function, sign) < 0 ? Direction::forward : Direction::backward;
}

inline array<complex> copy_of(const array<complex>& a) {
  array<complex> out(shape_of(a));
  std::copy_n(a.data(), a.size(), out.mutable_data());
  return out;
}

inline void require_power_of_two_axis(const char* function, const array<complex>& a, py::ssize_t axis) {
  const py::ssize_t n = a.shape(axis);
  if (n < 1 || (n & (n - 1)) != 0 || static_cast<std::size_t>(n) > FftPlan::max_length) {
    value_error(std::string(function) + ": a has shape " + shape_text(a) + "; the length of axis " +
                std::to_string(axis - a.ndim()) + " must be a power of two from 1 to " +
                std::to_string(FftPlan::max_length) + ", not " + std::to_string(n));
  }
}

inline void require_shape(const char* function, const array<complex>& a, const std::vector<py::ssize_t>& shape,
                           const char* wanted) {
  if (shape_of(a) != shape) {
    value_error(std::string(function) + ": a must have shape " + wanted + ", not " + shape_text(a));
  }
}

// A fixed-size transform on a new copy of a.
template <std::size_t n, class Transform>
array<complex> fixed(const char* function, const array<complex>& a, const std::vector<py::ssize_t>& shape,
                     const char* wanted, Transform transform) {
  require_shape(function, a, shape, wanted);
  array<complex> out = copy_of(a);
  std::span<complex, n> values(out.mutable_data(), n);
  {
    py::gil_scoped_release unlocked;
    transform(values);
  }
  return out;
}

}  // namespace lindhard::python
